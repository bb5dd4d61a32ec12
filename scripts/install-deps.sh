#!/usr/bin/env bash
# Installs every Debian package needed to build, run, test and package DrovaExt.
# Idempotent: packages already present are left alone, and the package lists
# are refreshed only when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-serialport-dev qt6-translations-l10n libgl-dev
  libmodbus-dev
  libsqlcipher-dev sqlcipher
  libgtest-dev googletest libbenchmark-dev
  libqcustomplot-dev
  socat mbpoll tshark
  fonts-noto-cjk fonts-dejavu-core
  xvfb xauth
  qt6-svg-dev
  dpkg-dev file lintian help2man desktop-file-utils appstream bash-completion udev
)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# tshark reads the bus monitor's pcapng files in the tests. Its package asks whether ordinary users may
# capture network traffic; the answer is given here (no), so that the installation asks nothing.
echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
