dv_fuzz_target(fuzz_regimport
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_regimport.cpp
    DEPS dv_update
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/regimport)
