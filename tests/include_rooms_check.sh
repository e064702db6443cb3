#!/usr/bin/env bash
# The tree keeps its order. Every room of src/ includes only itself and rooms
# beneath it (the floors of src/floors.txt, which the build reads too). The
# rooms of app/ go through the door: they include the public headers
# <qv/...>, rooms of app/ and the libraries the executables add beneath the
# door (the rooms src/floors.txt marks *), never a room of libqv.so.
# Allowed on purpose: the two scorers (app/scorers/) are linked statically
# from the scoring core for their speed and their exact output; they are
# not checked against the door.
# Usage: tests/include_rooms_check.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: include_rooms_check.sh SOURCE_DIR}
cd "$source_dir" || exit 1

# Each room of src/ with its floor: a room may include rooms of a lower floor
# and include/qv (floor 0). What app/ may include besides its own rooms: the
# public API and the rooms outside libqv.so.
declare -A floor=([qv]=0) beneath_door=([qv]=1)
level=0
while read -r -a rooms; do
  [ ${#rooms[@]} -gt 0 ] && [[ ${rooms[0]} != \#* ]] || continue
  level=$((level + 1))
  for room in "${rooms[@]}"; do
    [[ $room == *'*' ]] && beneath_door[${room%'*'}]=1
    floor[${room%'*'}]=$level
  done
done <src/floors.txt
[ "$level" -gt 0 ] || { echo "no floors in src/floors.txt" >&2; exit 1; }

failures=()
checked=0
# "file:line:#include "room/..."" for every quoted include of the sources.
while IFS= read -r hit; do
  file=${hit%%:*}
  target=$(sed -E 's/.*#include[[:space:]]+"([^"]+)".*/\1/' <<<"$hit")
  target_room=${target%%/*}
  checked=$((checked + 1))
  case "$file" in
    app/scorers/*) continue ;;
    app/*)
      if [ -z "${beneath_door[$target_room]+x}" ] && [ ! -d "app/$target_room" ]; then
        failures+=("$hit (app/ includes a room of libqv.so)")
      fi
      ;;
    src/*)
      room=${file#src/}
      room=${room%%/*}
      [ -n "${floor[$room]+x}" ] || { failures+=("$hit (src/$room has no floor here)"); continue; }
      [ -n "${floor[$target_room]+x}" ] || { failures+=("$hit (src/$room includes $target_room)"); continue; }
      if [ "$target_room" != "$room" ] && [ "${floor[$target_room]}" -ge "${floor[$room]}" ]; then
        failures+=("$hit ($room includes $target_room, which is not beneath it)")
      fi
      ;;
  esac
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' --include='*.cpp' --include='*.hpp' -- src app)

[ "$checked" -gt 0 ] || { echo "no includes found in $source_dir" >&2; exit 1; }
if [ "${#failures[@]}" -gt 0 ]; then
  echo "includes across the rooms' order or around the door (include/qv/qv.hpp):" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "$checked includes keep app/ behind the door and every room of src/ above what it includes"
