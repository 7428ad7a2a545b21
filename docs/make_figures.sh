#!/usr/bin/env bash
# Draws the user guide's figures with tamix-batch draw, the commands the guide's captions name.
#   docs/make_figures.sh [TAMIX-BATCH]     (default: build/src/batch/tamix-batch)
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${1:-build/src/batch/tamix-batch}"
out=docs/figures
mkdir -p "$out"
"$batch" draw table examples/dune.tab --orientation columns --width 160 -o "$out/dune-table.svg"
"$batch" draw cluster examples/dune.tab --orientation columns --transform Pa --coefficient Ja --method Av \
         --cut 0.6 --width 160 -o "$out/dune-cluster.svg"
"$batch" draw pca examples/iris.tab --transform Sc --font "DejaVu Sans,5" --width 160 --height 120 \
         -o "$out/iris-pca.svg"
