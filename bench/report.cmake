# The band report engine: the stock list of 1,200 wines and the storage labels of 50,000 wines,
# each to a PDF file.
dv_benchmark(bench_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp
             DEPS dv_export dv_bench_cellar Qt6::Widgets)
