#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; does nothing when all are there.
#
# usage: scripts/install-deps.sh [--bench]
#   --bench  also what bench/run_scaling.sh needs to time the whole program and its
#            side-by-side comparison: python3 with scipy and fastcluster, hyperfine, GNU time.
#            Building and testing (./test.sh) do not need them.
set -euo pipefail
packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev libcsv-dev
          qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libgl-dev
          xvfb xauth fonts-dejavu-core clang libclang-rt-14-dev desktop-file-utils
          lintian clang-format)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(python3 python3-numpy python3-scipy python3-fastcluster hyperfine time) ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
