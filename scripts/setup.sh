#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine.
#   scripts/setup.sh run    packages to build and run the tool, and builds
#                           build/csvmerge (scripts/run.sh starts it)
#   scripts/setup.sh test   also the packages that the tests use; builds
#                           nothing (scripts/test.sh builds in its own folders)
set -euo pipefail
cd "$(dirname "$0")/.."

# libdeflate-dev: the workbook's deflate, smaller for the time than zlib's
# and the same bytes on every processor. The build falls back to zlib where
# it is missing. unicode-data and locales: the Unicode data and the
# charmaps that the build makes its tables from.
packages=(g++ cmake make pkg-config zlib1g-dev libdeflate-dev unicode-data locales)
# Installed without their recommended packages: the Windows cross build and
# wine, which runs the Windows executable in a test, and the workbook readers
# gnumeric (ssconvert) and xlsx2csv need none of them.
lean=()
if [ "${1:-run}" = test ]; then
  # groff checks the manual page; dpkg-dev and file let cpack make the .deb;
  # clang-14 and libclang-rt-14-dev build the fuzz targets (libFuzzer);
  # poppler-utils turns LibreOffice's print of a workbook into a picture;
  # bindfs mounts a folder that refuses chmod, as some USB sticks and network
  # shares do, for the save's tests; python3-uno asks LibreOffice's view what
  # a print does not show (frozen rows).
  packages+=(libgtest-dev libzip-dev libpugixml-dev libreoffice-calc-nogui groff-base dpkg-dev file
             clang-14 libclang-rt-14-dev poppler-utils bindfs python3-uno)
  lean+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 gnumeric xlsx2csv)
fi
# lintian checks the .deb that scripts/package.sh makes, in the test command.
if [ "${1:-run}" = test ]; then
  packages+=(lintian)
fi

bash scripts/install-packages.sh "${packages[@]}"
if [ ${#lean[@]} -gt 0 ]; then
  bash scripts/install-packages.sh --lean "${lean[@]}"
fi

if [ "${1:-run}" = test ]; then
  # Node.js runs the JavaScript workbook readers of the reader tests. A
  # machine that already has node and npm (from any source) keeps them.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    bash scripts/install-packages.sh nodejs npm
  fi
  # The readers' exact versions, from the lock file; installed again only
  # when the lock file has changed since.
  readers=tests/readers
  if ! cmp -s "$readers/package-lock.json" "$readers/node_modules/.installed-package-lock.json"; then
    (cd "$readers" && npm ci --no-audit --no-fund)
    cp "$readers/package-lock.json" "$readers/node_modules/.installed-package-lock.json"
  fi
fi

# To run it: build/csvmerge, in the folder that the README names. A build/
# that a developer configured keeps its options (its tests, its deflate back
# ends); a new one is configured without the tests.
if [ "${1:-run}" = run ]; then
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=OFF >/dev/null
  cmake --build build --target csvmerge -j"$(nproc)"
fi
