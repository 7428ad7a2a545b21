#!/usr/bin/env bash
# Installs what is needed, builds, and runs the program on the shipped example.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
mkdir -p out
build/src/batch/tamix-batch save examples/iris.tab --transform Sc -o out/iris-standardised.tab
echo "Wrote out/iris-standardised.tab (iris, columns standardised)."
