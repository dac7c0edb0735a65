# The data module over the large test cellar and the main() of benchmarks that show windows
# offscreen.
add_library(dv_bench_module STATIC ${CMAKE_CURRENT_LIST_DIR}/cellar_module.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/cellar_module.h)
target_link_libraries(dv_bench_module PUBLIC dv_bench_cellar dv_data Qt6::Widgets
                                             benchmark::benchmark)
