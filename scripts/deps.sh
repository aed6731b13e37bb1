#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
PKGS=(
  cmake ninja-build g++ clang make pkg-config
  qt6-base-dev qt6-base-private-dev libgl-dev x11proto-dev libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-res0-dev libxcb-xtest0-dev libxcb-randr0-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils xdotool openbox fonts-wqy-zenhei fonts-liberation
  socat trayer libkf5syntaxhighlighting-tools
  tcl hyperfine groff-base
  dpkg-dev desktop-file-utils shared-mime-info libxml2-utils
  libqscintilla2-qt6-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good sox
  libcurl4-openssl-dev openssl python3 python3-pyftpdlib
  qt6-webengine-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing missing packages: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
