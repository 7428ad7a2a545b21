#!/usr/bin/env bash
# Installs what is needed, builds with every warning an error (TAMIX_WERROR), and runs the whole
# test suite: in the normal build, then the Debian package made of it and checked by lintian
# (packaging/check_package.sh), then a short run of the fuzz targets (fuzz/run.sh), then the
# suite again in the sanitizer build (build-asan/: AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer, see CMakePresets.json), and the threaded core tests in the ThreadSanitizer
# build (build-tsan/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh -DTAMIX_WERROR=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
packaging/check_package.sh
fuzz/run.sh 15
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -j"$(nproc)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$(nproc)"
ctest --preset tsan -j"$(nproc)"
