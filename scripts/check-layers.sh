#!/usr/bin/env bash
# Checks the layers by what each source file includes, the way the build's link check does by
# what each library links (that one misses a widget header used only inline, and a header of a
# higher layer that links nothing):
#   - a folder includes headers only of the folders below it (platform <- core <- data <- app,
#     dialogs, exchange; ui beside data; the libraries and update over platform, core and data);
#   - core/ and data/ include no header of a widget module (QtWidgets, QtPrintSupport, QtCharts,
#     QtSvgWidgets, QtOpenGLWidgets), neither directly nor through a header of the tree;
#   - no file includes the headers of the statements (platform/db/Query.h, the engine's statement
#     platform/db/Values.h), names their type or sets their text (setSql, addSql, execSql: a
#     header such as data/DVDBUnit.h brings the type in) but the engine's own (platform/), the
#     data module's (data/) and the print library's data module (export/ExportDaMo.*):
#     statements live there, where they are tested without a window; windows, the import, the
#     handheld export and the other libraries reach the database through them;
#   - only platform/db includes <sqlite3.h> (and its own platform/db/StatementHandle.h): the
#     engine's statement keeps SQLite's handle to itself.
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
# The headers of the statements and where they may be included: a folder (ending in "/") or a file.
statementHeader="platform/db/Query.h platform/db/Values.h"
statementHomes="platform/ data/ export/ExportDaMo.h export/ExportDaMo.cpp"

rules=$(for f in "${!allowed[@]}"; do echo "$f ${allowed[$f]}"; done)
# The headers of the widget modules, less those that QtCore or QtGui have as well (Qt keeps
# forwarding headers such as qaction.h in QtWidgets).
widgetHeaders=$(
  for m in $widgetModules; do [ -d "$qt/$m" ] && echo "$m" && ls "$qt/$m"; done | sort -u |
    comm -23 - <(ls "$qt/QtCore" "$qt/QtGui" 2>/dev/null | sort -u))

mapfile -t files < <(find "${!allowed[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
# The files where no statement lives, and the statements they write all the same.
statementForeign=$(
  for f in "${files[@]}"; do
    home=0
    for h in $statementHomes; do
      if [ "$f" = "$h" ] || { [ "${h%/}" != "$h" ] && [ "${f#"$h"}" != "$f" ]; }; then home=1; fi
    done
    [ $home = 1 ] || echo "$f"
  done)
mapfile -t foreign <<<"$statementForeign"
export DV_STATEMENT_USES
DV_STATEMENT_USES=$(grep -nHE '\bdb::Query\b|\b(setSql|addSql|execSql)[[:space:]]*\(' \
                      "${foreign[@]}" /dev/null || true)
grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${files[@]}" /dev/null |
  awk -v rules="$rules" -v widgetHeaders="$widgetHeaders" -v widgetModules="$widgetModules" \
      -v widgetFree="$widgetFree" -v statementHeader="$statementHeader" \
      -v statementForeign="$statementForeign" -v files="${#files[@]}" '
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
      n = split(statementHeader, w, " ")
      for (i = 1; i <= n; i++) statementHeaders[w[i]] = 1
      n = split(statementForeign, w, "\n")
      for (i = 1; i <= n; i++) noSql[w[i]] = 1
      sqlRule = "a statement outside data/: statements live in data/ (the print library" \
                "'"'"'s in export/ExportDaMo)"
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
      else if ((file in noSql) && (target in statementHeaders))
        bad[count] = sqlRule
      if (!(count in bad) && file !~ /^platform\/db\//) {
        if (target == "sqlite3.h" || target == "platform/db/StatementHandle.h")
          bad[count] = "SQLite outside the engine: only platform/db/ includes it"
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
      n = split(ENVIRON["DV_STATEMENT_USES"], w, "\n")
      for (i = 1; i <= n; i++)
        if (w[i] != "") { out = out sprintf("  %s   (%s)\n", w[i], sqlRule); nbad++ }
      if (nbad) {
        printf "layers: %d lines run against the layers:\n%s", nbad, out > "/dev/stderr"
        exit 1
      }
      printf "layers: %d includes of %d files keep to the layers\n", count, files
    }'
