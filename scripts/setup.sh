#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine and builds csvmerge.
#   scripts/setup.sh run    packages to build and run the tool
#   scripts/setup.sh test   also the packages that the tests use
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config zlib1g-dev unicode-data)
if [ "${1:-run}" = test ]; then
  packages+=(libgtest-dev libzip-dev libpugixml-dev libreoffice-calc-nogui)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

tests=OFF
[ "${1:-run}" = test ] && tests=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=$tests >/dev/null
cmake --build build -j"$(nproc)"
