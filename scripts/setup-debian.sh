#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (as root), only when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev lld ccache pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libpng-dev libfreetype-dev
      fonts-ipafont-gothic xvfb xauth ffmpeg
      libavformat-dev libavcodec-dev libavutil-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
