#!/usr/bin/env bash
# Tries `python3 -c "import qv"` as the user would run it after an install
# under PREFIX: the first python3 on PATH, from an empty folder, with the
# PYTHONPATH a prefix of one's own needs. Says which interpreter imported it;
# otherwise why not and exactly what to do, and exits 1. The module is built
# for one interpreter (the build's, Debian's /usr/bin/python3 by default) and
# needs numpy: another interpreter (pyenv's, a virtual environment that hides
# the system's packages) does not see it.
# Usage: scripts/python_import.sh PREFIX BUILD_DIR
set -uo pipefail
prefix=$(realpath -m "$1")
build=$(cd "$2" && pwd)
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
built_for=$(cached QV_PYTHON_FOR_MODULE)
python_dir=$(cached QV_PYTHON_INSTALL_DIR)
if [ -z "$built_for" ] || [ -z "$python_dir" ]; then
  echo "python3: $build has no Python module (pybind11-dev and python3-dev missing at its configure)"
  exit 1
fi
module_dir=$prefix/$python_dir
built_version=$("$built_for" -c 'import platform; print(platform.python_version())')
pythonpath=${PYTHONPATH:-}
extra=""
if [ "$prefix" != /usr/local ] && [ "$prefix" != /usr ]; then
  extra="PYTHONPATH=\"$module_dir\" "
  pythonpath=$module_dir${pythonpath:+:$pythonpath}
fi
user_python=$(command -v python3 || true)
if [ -z "$user_python" ]; then
  echo "python3: none on PATH; qv is built for $built_for (Python $built_version): run ${extra}$built_for -c \"import qv\""
  exit 1
fi
# What the user's python3 is and what importing qv gives there, a field a line.
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
report=$(cd "$empty" && PYTHONPATH=$pythonpath python3 -c '
import platform, sys
print(sys.executable)
print(platform.python_version())
print("venv" if sys.prefix != sys.base_prefix else "")
print(sys.prefix)
try:
    import qv
    print("ok " + qv.__file__)
except Exception as error:
    error = error.__cause__ or error  # "initialization failed" for want of numpy
    print("failed " + type(error).__name__ + ": " + str(error).replace("\n", " "))
' 2>&1)
mapfile -t field <<<"$report"
executable=${field[0]:-$user_python} version=${field[1]:-?} venv=${field[2]:-} venv_dir=${field[3]:-}
result=${field[4]:-failed $report}
if [[ $result == ok* ]]; then
  echo "python3 ($executable, Python $version) imports qv from ${result#ok }"
  exit 0
fi
echo "python3 on PATH ($user_python: $executable, Python $version) cannot import qv (${result#failed })."
echo "qv is built for $built_for (Python $built_version), in $module_dir, and needs numpy (Debian: python3-numpy)."
same=""
[ "$version" = "$built_version" ] && [ "$(realpath "$executable")" = "$(realpath "$built_for")" ] && same=yes
if [ -n "$venv" ] && [ -n "$same" ]; then
  echo "It is a virtual environment of that interpreter that hides the system's packages: in $venv_dir/pyvenv.cfg"
  echo "set the line"
  echo "  include-system-site-packages = true"
  echo "(or make one that sees them: $built_for -m venv --system-site-packages DIR; Debian: python3-venv)."
else
  echo "It is another interpreter: run ${extra}$built_for -c \"import qv\","
  case "$user_python" in
    */.pyenv/*) echo "with pyenv: pyenv shell system (this shell) or pyenv global system," ;;
  esac
  echo "or in a virtual environment made from it: $built_for -m venv --system-site-packages DIR (Debian: python3-venv)."
fi
[ -z "$extra" ] || echo "A prefix of your own needs: export ${extra% }"
exit 1
