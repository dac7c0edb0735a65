dv_fuzz_target(fuzz_language
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_language.cpp
    DEPS dv_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/language)
