#!/usr/bin/env bash
# Fails when a source file includes a header from a folder above it in the
# dependency direction: models <- collectors <- engine <- menubar <- views <- app,
# with platform beneath all and platform/linux reachable only from app.
set -u
src=${1:?usage: check-layering.sh <src-dir>}
cd "$src" || exit 2
grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"/]+"' --include='*.h' --include='*.cpp' . |
awk '
function rank(f) {
  # The views are one subsystem in several rooms (theme, dashboard, hud, ...).
  if (f ~ /^views\//) f = "views"
  if (f == "platform") return 0; if (f == "models") return 1; if (f == "collectors") return 2
  if (f == "engine") return 3; if (f == "menubar") return 4; if (f == "views") return 5
  if (f == "platform/linux") return 6; if (f == "app") return 7; return -1
}
{
  file = substr($0, 3, index($0, ":") - 3)
  folder = file; sub(/\/[^\/]*$/, "", folder)
  match($0, /"[^"]+"/); inc = substr($0, RSTART + 1, RLENGTH - 2)
  target = inc; sub(/\/[^\/]*$/, "", target)
  own = rank(folder); theirs = rank(target)
  if (own >= 0 && theirs > own) { print file " includes " inc ", which lies above it"; bad = 1 }
}
END { exit bad }'
