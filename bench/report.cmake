# The band report engine: the stock list of a cellar of 1,200 wines (100 pages) to PDF.
dv_benchmark(bench_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp
             DEPS dv_export dv_bench_cellar Qt6::Widgets)
