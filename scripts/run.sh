#!/usr/bin/env bash
# Installs what is needed, builds the program directory and starts the program on its
# default database (created under bin/Data on the first build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" release
exec "$top/build/release/bin/dorvane" "$@"
