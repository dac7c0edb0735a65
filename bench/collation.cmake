# The engine's international collation: 50,000 generated wine names sorted by intlCompare (as
# QString and as UTF-8, the form SQLite hands over), and folded one by one.
dv_benchmark(bench_collation SOURCES ${CMAKE_CURRENT_LIST_DIR}/collation_bench.cpp
             DEPS dv_platform_db Qt6::Core)
