#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine and builds csvmerge.
#   scripts/setup.sh run    packages to build and run the tool
#   scripts/setup.sh test   also the packages that the tests use
set -euo pipefail
cd "$(dirname "$0")/.."

# libisal-dev: ISA-L's deflate, several times faster than zlib's; the build
# falls back to zlib where it is missing.
packages=(g++ cmake make pkg-config zlib1g-dev libisal-dev unicode-data)
# Installed without their recommended packages: the Windows cross build and
# wine, which runs the Windows executable in a test, need none of them.
lean=()
if [ "${1:-run}" = test ]; then
  packages+=(libgtest-dev libzip-dev libpugixml-dev libreoffice-calc-nogui)
  lean+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)
fi

bash scripts/install-packages.sh "${packages[@]}"
if [ ${#lean[@]} -gt 0 ]; then
  bash scripts/install-packages.sh --lean "${lean[@]}"
fi

tests=OFF
[ "${1:-run}" = test ] && tests=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=$tests >/dev/null
cmake --build build -j"$(nproc)"
