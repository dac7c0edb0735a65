#!/usr/bin/env bash
# Checks the layers by what each source file includes, the way the build's link check does by
# what each library links (that one misses a widget header used only inline, and a header of a
# higher layer that links nothing):
#   - a folder includes headers only of the folders below it (platform <- core <- data <- app,
#     dialogs, exchange; ui beside data; the libraries and update over platform, core and data);
#   - core/ and data/ include no header of a widget module (QtWidgets, QtPrintSupport, QtCharts,
#     QtSvgWidgets, QtOpenGLWidgets), neither directly nor through a header of the tree;
#   - app/ includes no header of the statements (platform/db/Query.h): the window runs no SQL of
#     its own, every statement lives in data/, where it is tested without a window.
#   - only platform/db includes <sqlite3.h> (and its own platform/db/StatementHandle.h): the
#     engine's statement keeps SQLite's handle to itself; the engine's statement header
#     platform/db/Values.h is included only in platform/, data/ and the print library's data
#     module (export/ExportDaMo.*).
# Lists every offending line as file:line and fails when there is one.
#   scripts/check-layers.sh [QT_HEADERS_DIR]   (default: qtpaths6 --query QT_INSTALL_HEADERS)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

qt=${1:-}
if [ -z "$qt" ] && command -v qtpaths6 >/dev/null; then
  qt=$(qtpaths6 --query QT_INSTALL_HEADERS)
fi
if [ -z "$qt" ] || [ ! -d "$qt/QtWidgets" ]; then
  echo "layers: no Qt headers with QtWidgets at '${qt}'" >&2
  exit 2
fi

# The folders each folder may include from (its own included).
declare -A allowed=(
  [platform]="platform"
  [core]="platform core"
  [data]="platform core data"
  [ui]="platform core ui"
  [exchange]="platform core data ui exchange"
  [dialogs]="platform core data ui exchange dialogs"
  [app]="platform core data ui exchange dialogs app"
  [export]="platform core data ui export"
  [setup]="platform core data ui setup"
  [palm]="platform core data ui palm"
  [lexicon]="platform core data ui lexicon"
  [update]="platform core data ui update"
)
widgetFree="core data"
widgetModules="QtWidgets QtPrintSupport QtCharts QtSvgWidgets QtOpenGLWidgets"
noStatements="app"

rules=$(for f in "${!allowed[@]}"; do echo "$f ${allowed[$f]}"; done)
# The headers of the widget modules, less those that QtCore or QtGui have as well (Qt keeps
# forwarding headers such as qaction.h in QtWidgets).
widgetHeaders=$(
  for m in $widgetModules; do [ -d "$qt/$m" ] && echo "$m" && ls "$qt/$m"; done | sort -u |
    comm -23 - <(ls "$qt/QtCore" "$qt/QtGui" 2>/dev/null | sort -u))

mapfile -t files < <(find "${!allowed[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${files[@]}" /dev/null |
  awk -v rules="$rules" -v widgetHeaders="$widgetHeaders" -v widgetModules="$widgetModules" \
      -v widgetFree="$widgetFree" -v noStatements="$noStatements" -v files="${#files[@]}" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        k = split(lines[i], w, " ")
        folder[w[1]] = 1
        for (j = 2; j <= k; j++) ok[w[1] SUBSEP w[j]] = 1
      }
      n = split(widgetHeaders, w, "\n")
      for (i = 1; i <= n; i++) if (w[i] != "") widget[w[i]] = 1
      n = split(widgetModules, w, " ")
      for (i = 1; i <= n; i++) module[w[i]] = 1
      n = split(widgetFree, w, " ")
      for (i = 1; i <= n; i++) free[w[i]] = 1
      n = split(noStatements, w, " ")
      for (i = 1; i <= n; i++) noSql[w[i]] = 1
    }
    {
      # file:line:text
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      target = text; sub(/^[^<"]*[<"]/, "", target); sub(/[>"].*/, "", target)
      layer = file; sub(/\/.*/, "", layer)
      count++
      F[count] = file; L[count] = line; T[count] = text; G[count] = target
      head = target; sub(/\/.*/, "", head)
      if (target ~ /(^|\/)\.\.\//)
        bad[count] = "a relative path that leaves the folder"
      else if ((head in folder) && !((layer SUBSEP head) in ok))
        bad[count] = layer "/ includes nothing of " head "/"
      else if ((layer in noSql) && target == "platform/db/Query.h")
        bad[count] = "a statement in " layer "/: statements live in data/"
      if (!(count in bad) && file !~ /^platform\/db\//) {
        if (target == "sqlite3.h" || target == "platform/db/StatementHandle.h")
          bad[count] = "SQLite outside the engine: only platform/db/ includes it"
        else if (target == "platform/db/Values.h" && layer != "platform" && layer != "data" &&
                 file !~ /^export\/ExportDaMo\.(cpp|h)$/)
          bad[count] = "a statement in " layer "/: statements live in data/"
      }
      if ((target !~ /\// && (target in widget)) || ((head in module) && target ~ /\//) ||
          (target in module))
        direct[count] = 1
      if (head in folder) edges[file] = edges[file] SUBSEP count
      if (direct[count] && !(file in via)) via[file] = "<" target ">"
    }
    END {
      # A header of the tree that brings a widget header in, directly or through others.
      do {
        changed = 0
        for (f in edges) {
          if (f in via) continue
          n = split(substr(edges[f], 2), c, SUBSEP)
          for (i = 1; i <= n; i++)
            if (G[c[i]] in via) { via[f] = via[G[c[i]]] " through " G[c[i]]; changed = 1; break }
        }
      } while (changed)
      for (i = 1; i <= count; i++) {
        layer = F[i]; sub(/\/.*/, "", layer)
        if (!(i in bad) && (layer in free)) {
          if (direct[i]) bad[i] = "a widget header in " layer "/"
          else if (G[i] in via) bad[i] = "brings in " via[G[i]] " through " G[i]
        }
        if (i in bad) { out = out sprintf("  %s:%s: %s   (%s)\n", F[i], L[i], T[i], bad[i]); nbad++ }
      }
      if (nbad) {
        printf "layers: %d includes run against the layers:\n%s", nbad, out > "/dev/stderr"
        exit 1
      }
      printf "layers: %d includes of %d files keep to the layers\n", count, files
    }'
