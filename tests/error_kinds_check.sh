#!/usr/bin/env bash
# Every failure the sources raise is a qv::Error kind (include/qv/error.hpp):
# a `throw std::...` outside the tests fails, but for the exceptions allowed
# below. Running out of memory stays std::bad_alloc, which the callers
# handle apart from every Error. A foreign exception is translated where it
# is caught (`throw InputError(... + error.what())`), never thrown on.
# Usage: tests/error_kinds_check.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: error_kinds_check.sh SOURCE_DIR}
allowed='throw[[:space:]]+(::)?std::bad_alloc[[:space:]]*(\(\)|\{\})'

# The files of the checkout (built ones, in a build folder there, are not
# sources), or every file but the tests' and build folders' outside one.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git -C "$source_dir" ls-files --cached --others --exclude-standard -- \
    '*.cpp' '*.hpp' '*.h' '*.cc' '*.in' | grep -v '^tests/')
else
  mapfile -t files < <(cd "$source_dir" && find . \( -path ./tests -o -path './build*' -o -name .git \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.cc' -o -name '*.in' \) -print |
    sed 's|^\./||')
fi
[ "${#files[@]}" -gt 0 ] || { echo "no sources found in $source_dir" >&2; exit 1; }

found=$(cd "$source_dir" && grep -nE 'throw[[:space:]]+(::)?std::' -- "${files[@]}" | grep -vE "$allowed")
if [ -n "$found" ]; then
  echo "std:: exceptions thrown where a qv::Error kind belongs (include/qv/error.hpp):" >&2
  echo "$found" >&2
  exit 1
fi
echo "${#files[@]} source files throw only qv::Error kinds (and std::bad_alloc)"
