dv_fuzz_target(fuzz_folio
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_folio.cpp
    DEPS dv_palm
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/folio)
