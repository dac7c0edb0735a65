#!/usr/bin/env bash
# Installs what is needed and runs every test twice: built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/test), which find memory and undefined-behaviour faults,
# and optimised like the program users run (build/opt), where the optimiser and the different
# timing can bring out faults the sanitizer build hides. Both builds are incremental and share
# the compiler cache. First checks that the sources are laid out as .clang-format wants.
# Last, when clang is installed, compiles the fuzz targets with it and libFuzzer (build/fuzz:
# only what they need, not run), so that clang's own warnings cannot break that build unseen.
# Fails when the layout check, either run or the fuzz build fails; both runs always run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
status=0
bash "$top/scripts/check-format.sh" || status=1
for flavour in test opt; do
  bash "$top/scripts/build.sh" "$flavour"
  echo "== tests of the $flavour build"
  (cd "$top/build/$flavour" && ctest --output-on-failure -j "${DV_JOBS:-$(nproc)}" --timeout 300) ||
    status=1
done
if command -v clang++ >/dev/null; then
  echo "== fuzz targets built with clang (not run)"
  bash "$top/scripts/build.sh" fuzz || status=1
fi
exit "$status"
