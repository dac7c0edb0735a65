# The print library's exports of the large cellar (50,000 wines): the spreadsheet export to a
# 97/2000 workbook (goal: under 2 s) and the HTML table.
dv_benchmark(bench_exports SOURCES ${CMAKE_CURRENT_LIST_DIR}/exports_bench.cpp
             DEPS dv_export dv_bench_module)
