# Start-up of the program up to its main window shown, over the large test cellar, offscreen.
dv_benchmark(bench_mainwin SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwin_bench.cpp
             DEPS dv_app dv_bench_cellar Qt6::Widgets)
