#!/usr/bin/env bash
# Builds the Debian package of DrovaExt from a release build with Debian's hardening flags and checks
# it with lintian. Installs what it needs first (scripts/install-deps.sh).
#
#   scripts/package.sh     ->  build-package/drovaext_<version>_<arch>.deb
#
# DROVAEXT_PACKAGE_BUILD names another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DROVAEXT_PACKAGE_BUILD:-$root/build-package}
jobs=${JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DDROVAEXT_SANITIZE=OFF -DDROVAEXT_BUILD_TESTS=OFF -DDROVAEXT_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$build" -j "$jobs" --target package

deb=$(ls -t "$build"/drovaext_*.deb | head -n 1)
echo "package: $deb ($(stat -c %s "$deb") bytes)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
status=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
if [ "$status" -ne 0 ]; then
  echo "lintian: the package has errors or warnings (above)" >&2
  exit 1
fi
echo "lintian: no errors or warnings"
