#!/usr/bin/env bash
# Builds DrovaExt with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Installs what it needs first (Debian packages, through scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DROVAEXT_TEST_BUILD:-$root/build-test}
jobs=$(nproc)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DDROVAEXT_SANITIZE=ON -DDROVAEXT_WERROR=ON -DDROVAEXT_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs"
