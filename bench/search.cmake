# The search dialog's statements on the large test cellar: each mode and the areas that read the
# most rows.
dv_benchmark(bench_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp
             DEPS dv_dialogs dv_bench_module Qt6::Widgets)
