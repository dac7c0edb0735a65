# Storing and withdrawing a bottle on the large test cellar with bottle tags on.
dv_benchmark(bench_stock SOURCES ${CMAKE_CURRENT_LIST_DIR}/stock_bench.cpp
             DEPS dv_app dv_bench_module)
