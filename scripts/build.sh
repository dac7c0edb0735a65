#!/usr/bin/env bash
# Configures and builds one flavour of the tree.
#   scripts/build.sh release   -> build/release  (the program directory is build/release/bin)
#   scripts/build.sh test      -> build/test     (sanitizers on, tests built)
#   scripts/build.sh bench     -> build/bench    (optimised, benchmarks built)
#   scripts/build.sh opt       -> build/opt      (optimised, -O2 with line tables, tests built)
#   scripts/build.sh fuzz      -> build/fuzz     (clang, libFuzzer and sanitizers: only the fuzz
#                                                 targets, in build/fuzz/tests-bin)
# The test, opt and fuzz flavours treat compiler warnings as errors (DV_WERROR=OFF allows them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true
jobs=${DV_JOBS:-$(nproc)}
werror=${DV_WERROR:-ON}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_NOHASHDIR=true
export CCACHE_BASEDIR=$top
targets=()
case "$flavour" in
  release) opts=(-DCMAKE_BUILD_TYPE=Release -DDV_TESTS=OFF) ;;
  test)    opts=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DDV_SANITIZE=ON -DDV_TESTS=ON
                 -DDV_WERROR="$werror") ;;
  bench)   opts=(-DCMAKE_BUILD_TYPE=Release -DDV_TESTS=OFF -DDV_BENCH=ON) ;;
  opt)     opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                 -DDV_SANITIZE=OFF -DDV_TESTS=ON -DDV_WERROR="$werror") ;;
  fuzz)    opts=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
                 "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DDV_SANITIZE=ON -DDV_FUZZ=ON -DDV_TESTS=ON
                 -DDV_WERROR="$werror")
           targets=(--target dv_fuzz_targets) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
bdir=${DV_BUILD_DIR:-$top/build/$flavour}
cmake -S "$top" -B "$bdir" -G Ninja "${opts[@]}" "$@" >/dev/null
cmake --build "$bdir" -j "$jobs" "${targets[@]}"
