dv_fuzz_target(fuzz_registry
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_registry.cpp
    DEPS dv_platform_registry
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/registry
    REPLAY ${CMAKE_CURRENT_LIST_DIR}/replay/registry)
