# The workbook writer against python3-xlwt: 50,000 rows x 24 text cells in a 97/2000 workbook,
# each side written several times in the same run; prints the ratio of the medians and of the
# minima, and the throughput.
dv_benchmark(bench_xlswrite SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlswrite_bench.cpp
             DEPS dv_export Qt6::Core)
