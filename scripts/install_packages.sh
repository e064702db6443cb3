#!/usr/bin/env bash
# Installs what a build needs on Debian 12: the Debian packages of
# scripts/packages.txt and the 3D viewer of the report pages (web/, pinned by
# web/package-lock.json); with "tests", also those of scripts/test-packages.txt
# and the browser test's driver. Only what is missing is installed, so that a
# second run reaches no network; as root, or through sudo.
# Usage: scripts/install_packages.sh build|tests
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  build) lists=(scripts/packages.txt) npm_omit=(--omit=dev) npm_needs=web/node_modules/3dmol ;;
  tests) lists=(scripts/packages.txt scripts/test-packages.txt) npm_omit=() npm_needs=web/node_modules/playwright-core ;;
  *) echo "usage: $0 build|tests" >&2; exit 2 ;;
esac
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
# A line: a package, and "without-recommends" when its recommends are not needed.
missing=() bare=()
while read -r package how; do
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" != "ii " ] || continue
  if [ "$how" = without-recommends ]; then bare+=("$package"); else missing+=("$package"); fi
done < <(grep -hv -e '^#' -e '^$' "${lists[@]}")
# npm comes with some nodejs builds, apart in Debian's.
command -v npm >/dev/null || missing+=(npm)
if [ $((${#missing[@]} + ${#bare[@]})) -gt 0 ]; then
  echo "installing Debian packages: ${missing[*]} ${bare[*]}"
  $sudo apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  [ ${#bare[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${bare[@]}" >/dev/null
fi
# Again when the lock file changed since the last npm ci.
if [ ! -d "$npm_needs" ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci "${npm_omit[@]}" --ignore-scripts --no-audit --no-fund >/dev/null)
fi
