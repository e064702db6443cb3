#!/usr/bin/env bash
# The qv tool goes through the door: its sources (programs/qv/, tool/)
# include the public headers <qv/...> and the executables' own rooms
# (tool/, training/, programs/), never a library room. And every library
# room includes only itself and rooms beneath it in the order of the
# top-level CMakeLists.txt.
# Allowed on purpose: the two scorers (programs/calQV.cpp, calQVSCB4.cpp,
# programs/front.*) are linked statically from the core for their speed and
# their exact output, and training/ (qv train), a room of the executables
# only, builds on scoring/ and reference/: neither is checked against the door.
# Usage: tests/include_rooms_check.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: include_rooms_check.sh SOURCE_DIR}
cd "$source_dir" || exit 1

# Each library room with its floor: a room may include rooms of a lower floor
# (threads stands beside base, beneath scoring) and include/qv (floor 0).
declare -A floor=([qv]=0 [base]=1 [threads]=1 [structure]=2 [distance]=3 [orientation]=4
  [scoring]=5 [reference]=6 [api]=7)

failures=()
checked=0
# "file:line:#include "room/..."" for every quoted include of the sources.
while IFS= read -r hit; do
  file=${hit%%:*}
  target=$(sed -E 's/.*#include[[:space:]]+"([^"]+)".*/\1/' <<<"$hit")
  target_room=${target%%/*}
  room=${file%%/*}
  checked=$((checked + 1))
  case "$room" in
    programs | tool)
      case "$file" in programs/qv/* | tool/*) ;; *) continue ;; esac
      case "$target_room" in qv | tool | training | programs) ;; *) failures+=("$hit (the tool includes a library room)") ;; esac
      ;;
    *)
      [ -n "${floor[$room]+x}" ] || continue
      [ -n "${floor[$target_room]+x}" ] || { failures+=("$hit (a library room includes $target_room)"); continue; }
      if [ "$target_room" != "$room" ] && [ "${floor[$target_room]}" -ge "${floor[$room]}" ]; then
        failures+=("$hit ($room includes $target_room, which is not beneath it)")
      fi
      ;;
  esac
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' -- \
  programs/qv/*.cpp programs/qv/*.hpp tool/*.cpp tool/*.hpp \
  base/* structure/* threads/* distance/* orientation/* scoring/* reference/* api/* 2>/dev/null)

[ "$checked" -gt 0 ] || { echo "no includes found in $source_dir" >&2; exit 1; }
if [ "${#failures[@]}" -gt 0 ]; then
  echo "includes across the rooms' order or around the door (include/qv/qv.hpp):" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "$checked includes keep the tool behind the door and every room above what it includes"
