dv_fuzz_target(fuzz_websearch
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_websearch.cpp
    DEPS dv_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/websearch)
