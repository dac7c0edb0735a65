# The data module over the large test cellar: its creation (all tables opened), the stock sum of
# a wine and every statistics statement.
dv_benchmark(bench_damo SOURCES ${CMAKE_CURRENT_LIST_DIR}/damo_bench.cpp
             DEPS dv_data dv_bench_module Qt6::Core)
