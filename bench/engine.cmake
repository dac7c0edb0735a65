# The table engine against raw SQLite on the large test cellar: opening in several indexes, a
# filtered open, scrolling, key search, posts and an aggregate query.
dv_benchmark(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp
             DEPS dv_platform_db dv_bench_cellar SQLite::SQLite3 Qt6::Core)
