#!/usr/bin/env bash
# Checks that includes point down the layers: each source folder may include only its own
# headers and those of the folders below it. Prints every include that runs up a layer and fails
# when there is one. Usage: scripts/check-layers.sh [source root]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Folder: the folders it may include (besides itself and system headers).
declare -A allowed=(
  [platform]=""
  [core]="platform"
  [params]="core platform"
  [pack]="core platform"
  [audio]="core params pack platform"
  [engine]="core params pack platform"
  [world]="engine audio core params pack platform"
  [game]="world engine audio core params pack platform"
  [app]="game world engine audio core params pack platform"
  [tools]="game world engine audio core params pack platform"
  [desktop-setup]="platform"
)
# Single headers a folder may reach above its layer: the audio engine keeps its sounds in the
# engine's list type.
declare -A exceptions=(
  [audio]="engine/C3DList.h"
)

bad=0
for dir in "${!allowed[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    num=${rest%%:*}
    inc=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' <<<"${rest#*:}")
    [ -n "$inc" ] || continue
    case $inc in */*) ;; *) continue ;; esac
    top=${inc%%/*}
    [ "$top" = "$dir" ] && continue
    ok=0
    for a in ${allowed[$dir]} ${exceptions[$dir]:-}; do
      if [ "$top" = "$a" ] || [ "$inc" = "$a" ]; then
        ok=1
        break
      fi
    done
    if [ "$ok" -eq 0 ]; then
      echo "$file:$num: $dir/ includes \"$inc\", which lies above it" >&2
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' --include='*.c' "$dir" || true)
done
if [ "$bad" -ne 0 ]; then
  exit 1
fi
echo "Includes follow the layers."
