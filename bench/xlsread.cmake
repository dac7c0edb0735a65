# Reading a 20 MB BIFF8 workbook, timed beside python3-xlrd reading the same file in the same run.
dv_benchmark(bench_xlsread
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsread_bench.cpp
    DEPS dv_exchange)
