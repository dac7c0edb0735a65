dv_fuzz_target(fuzz_package
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_package.cpp
    DEPS dv_update
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/package)
