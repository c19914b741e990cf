#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# As root the missing ones are installed with apt-get; otherwise the one
# command to run is printed and the script fails.
set -eu

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5opengl5-dev qtmultimedia5-dev
  libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qttools5-dev qttools5-dev-tools qhelpgenerator-qt5 libqt5webkit5-dev libqt5svg5-dev
  libmagick++-dev libgl-dev libgl1-mesa-dri libpng-dev libjpeg-dev zlib1g-dev libx11-dev libxcb1-dev
  xvfb xauth openbox libxtst6
  libgtest-dev libbenchmark-dev
  clang libclang-rt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
