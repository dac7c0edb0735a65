# The peak memory of the program after its start over the large test cellar: runs the program of
# this build (an optimised build, as the release's) offscreen and reads the kernel's figure.
dv_benchmark(bench_memory SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp
             DEPS dv_bench_cellar dv_core Qt6::Core)
target_compile_definitions(bench_memory PRIVATE DV_PROGDIR="${DV_PROGDIR}/")
