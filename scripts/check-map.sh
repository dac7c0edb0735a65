#!/usr/bin/env bash
# Checks that the map of the tree (docs/ARCHITECTURE.md) names only what exists, so that a
# newcomer who follows it finds the file or the name it points to. Every name in backticks is
# checked:
#   - a path (it holds "/" or names a file): the file or folder exists, also as a source
#     file's stem (`data/DVDBUnit` for data/DVDBUnit.h and .cpp) or as a pattern (`data/*.h`);
#   - a command (`bash scripts/...`): the script it runs exists;
#   - a companion library (`libDVExport.so`): a CMake file names its output;
#   - anything else: every identifier in it occurs as a whole word in the sources.
# A place holder in angle brackets (`tests/<folder>/`) stands for any folder and is skipped.
# Lists every name that is missing and fails when there is one.
#   scripts/check-map.sh [MAP]   (default: docs/ARCHITECTURE.md)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
map=${1:-docs/ARCHITECTURE.md}

sources=(platform core data ui exchange dialogs app export setup palm lexicon update tests bench
  scripts resources CMakeLists.txt)
missing=()
count=0

pathExists() {
  local p=${1%/}
  [ -e "$p" ] && return 0
  case "$p" in *'*'*) compgen -G "$p" >/dev/null && return 0 ;; esac
  local ext
  for ext in .h .cpp .sh; do [ -e "$p$ext" ] && return 0; done
  return 1
}

while IFS= read -r name; do
  count=$((count + 1))
  case "$name" in
  *'<'*) continue ;;
  'bash '*)
    script=$(awk '{print $2}' <<<"$name")
    [ -f "$script" ] || missing+=("$name   (no script $script)")
    ;;
  lib*.so)
    stem=${name#lib}
    stem=${stem%.so}
    grep -rqw --include=CMakeLists.txt --include='*.cmake' -- "$stem" . ||
      missing+=("$name   (no library $stem is built)")
    ;;
  */* | *.h | *.cpp | *.sh | *.txt | *.md)
    pathExists "$name" || missing+=("$name   (no such file or folder)")
    ;;
  *)
    for word in $(grep -oE '[A-Za-z_][A-Za-z0-9_]*' <<<"$name"); do
      grep -rqw -- "$word" "${sources[@]}" || missing+=("$name   ($word occurs nowhere)")
    done
    ;;
  esac
done < <(grep -oE '`[^`]+`' "$map" | tr -d '`' | sort -u)

if [ ${#missing[@]} -gt 0 ]; then
  printf 'map: %d names of %s are not in the tree:\n' "${#missing[@]}" "$map" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
printf 'map: %d names of %s exist\n' "$count" "$map"
