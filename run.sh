#!/usr/bin/env bash
# Installs what is needed, builds, and runs the program on the shipped example.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/src/gui/tamix examples/iris.tab
fi
echo "No display is available, so the desktop program cannot start; running the batch demo instead."
mkdir -p out
batch=build/src/batch/tamix-batch
$batch cluster examples/iris.tab --method Wa --transform Sc -o out/iris-ward.txt
$batch pca examples/iris.tab --transform Sc -o out/iris-pca.txt
$batch save examples/iris.tab --transform Sc -o out/iris-standardised.tab
echo "Wrote out/iris-ward.txt (Ward clustering of the standardised iris table),"
echo "      out/iris-pca.txt (its principal-component scores) and"
echo "      out/iris-standardised.tab (the standardised table itself)."
