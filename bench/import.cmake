# Importing a 5,000-row BIFF8 sheet into the large test cellar, and backing that cellar up into
# a ZIP archive.
dv_benchmark(bench_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp
             DEPS dv_exchange dv_dialogs dv_bench_module)
