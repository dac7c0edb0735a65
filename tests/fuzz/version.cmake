dv_fuzz_target(fuzz_version
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_version.cpp
    DEPS dv_platform_version
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/version)
