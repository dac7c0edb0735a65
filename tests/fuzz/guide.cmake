dv_fuzz_target(fuzz_guide
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_guide.cpp
    DEPS dv_exchange
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/guide)
