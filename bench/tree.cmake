# The result tree in each of its fifteen views over generated cellars of several sizes.
dv_benchmark(bench_tree SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree_bench.cpp
             DEPS dv_app dv_bench_cellar Qt6::Widgets)
