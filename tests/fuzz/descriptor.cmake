dv_fuzz_target(fuzz_descriptor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_descriptor.cpp
    DEPS dv_data
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/descriptor)
