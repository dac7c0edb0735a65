# The statistics pages and the vintage table of the main window, filled over the large test
# cellar, offscreen.
dv_benchmark(bench_statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/statistics_bench.cpp
             DEPS dv_app dv_bench_module)
