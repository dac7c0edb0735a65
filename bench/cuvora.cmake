# Bottle tags on the large test cellar: a quick withdrawal by a scanned code (lookup and the
# withdrawal's transaction) and a new sequence of 250 tags created in the tag assistant.
dv_benchmark(bench_cuvora SOURCES ${CMAKE_CURRENT_LIST_DIR}/cuvora_bench.cpp
             DEPS dv_dialogs dv_bench_module)
