dv_fuzz_target(fuzz_rtf
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtf.cpp
    DEPS dv_update
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/rtf)
