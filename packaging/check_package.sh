#!/usr/bin/env bash
# Makes the Debian package of a finished build (build/, or $TAMIX_BUILD_DIR; scripts/build.sh
# makes it) with cpack and checks it with lintian. Fails on any lintian error or warning; the
# informational tags are shown too.
#   packaging/check_package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${TAMIX_BUILD_DIR:-build}"
rm -f "$dir"/tamix_*.deb
if ! (cd "$dir" && cpack -G DEB >cpack.log 2>&1); then
  cat "$dir/cpack.log" >&2
  exit 1
fi
debs=("$dir"/tamix_*.deb)
[ -f "${debs[0]}" ] || { echo "check_package: cpack made no package in $dir" >&2; exit 1; }
# lintian says once that it runs as root, which the machines here do.
if lintian --display-info --fail-on error,warning "${debs[@]}" 2> >(grep -v 'running with root privileges' >&2); then
  echo "package ${debs[0]##*/}: no lintian error or warning"
else
  echo "package ${debs[0]##*/}: lintian found errors or warnings (above)" >&2
  exit 1
fi
