dv_fuzz_target(fuzz_postcode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_postcode.cpp
    DEPS dv_dialogs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/postcode)
