#!/usr/bin/env bash
# Installs the Debian packages the build needs; without root, prints the one apt-get line to run.
# openbox: the desktop tests run the program under a small reparenting window manager too (it frames its
# windows, restacks and activates them through the usual requests and keeps maximise in _NET_WM_STATE).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libboost-dev clang libclang-rt-14-dev
  libcairo2-dev libfontconfig-dev fonts-dejavu-core libpng-dev zlib1g-dev libosmesa6-dev libglu1-mesa-dev poppler-utils
  libx11-dev xvfb xdotool xclip x11-apps netpbm libxfixes-dev openbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
