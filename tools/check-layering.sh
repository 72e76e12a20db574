#!/usr/bin/env bash
# Fails when a source file includes a header from a folder above it in the
# dependency direction: models <- collectors <- engine <- menubar <- views <- app,
# with platform beneath all and platform/linux reachable only from app.
set -u
src=${1:?usage: check-layering.sh <src-dir>}
rank() {
  case "$1" in
    platform) echo 0 ;; models) echo 1 ;; collectors) echo 2 ;; engine) echo 3 ;;
    menubar) echo 4 ;; views) echo 5 ;; platform/linux) echo 6 ;; app) echo 7 ;; *) echo -1 ;;
  esac
}
status=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=${rel%/*}
  own=$(rank "$folder")
  while IFS= read -r inc; do
    target=${inc%/*}
    [ "$target" = "$inc" ] && continue
    theirs=$(rank "$target")
    [ "$theirs" -lt 0 ] && continue
    if [ "$theirs" -gt "$own" ]; then
      echo "$rel includes $inc, which lies above it"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp')
exit $status
