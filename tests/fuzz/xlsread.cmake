dv_fuzz_target(fuzz_xlsread
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_xlsread.cpp
    DEPS dv_exchange
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/xlsread)
