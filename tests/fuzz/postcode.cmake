# The reader alone: the dialogs library around it holds nothing it needs.
dv_fuzz_target(fuzz_postcode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_postcode.cpp ${PROJECT_SOURCE_DIR}/dialogs/DVPostcode.cpp
    DEPS dv_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/postcode)
