dv_fuzz_target(fuzz_updatelist
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_updatelist.cpp
    DEPS dv_update
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/updatelist)
