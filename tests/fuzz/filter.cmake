dv_fuzz_target(fuzz_filter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_filter.cpp
    DEPS dv_platform_db
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/filter)
