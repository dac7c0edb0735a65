# The large test cellar: a library that other benchmarks call, and a program that builds one
# in a folder given on the command line. The tests build the program too (its command line is
# tested), hence the guard.
if(NOT TARGET dv_bench_cellar)
  add_library(dv_bench_cellar STATIC ${CMAKE_CURRENT_LIST_DIR}/generate_cellar.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/generate_cellar.h)
  target_include_directories(dv_bench_cellar PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(dv_bench_cellar PUBLIC dv_data)
  # The reference content is read from the program directory, where the build copies it.
  target_compile_definitions(dv_bench_cellar PRIVATE DV_PROGDIR="${DV_PROGDIR}/")

  add_executable(generate_cellar ${CMAKE_CURRENT_LIST_DIR}/generate_cellar_main.cpp)
  set_target_properties(generate_cellar PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
  target_link_libraries(generate_cellar PRIVATE dv_bench_cellar)
endif()
