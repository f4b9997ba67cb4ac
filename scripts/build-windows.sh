#!/usr/bin/env bash
# Cross-builds the Windows executable on a Debian 12 machine, installing what
# is missing: build-windows/csvmerge.exe, one self-contained file that runs
# where it is double-clicked. The Unicode tables are made at build time by
# generators that run here, so those generators are built natively first.
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev, debian-archive-keyring and libdeflate-dev: the source package of
# the Linux build's libdeflate, fetched, checked and unpacked; locales: the
# charmaps of the code-page tables.
bash scripts/install-packages.sh g++ cmake make zlib1g-dev unicode-data locales dpkg-dev \
  debian-archive-keyring libdeflate-dev
bash scripts/install-packages.sh --lean g++-mingw-w64-x86-64-posix libz-mingw-w64-dev

jobs="$(nproc)"

# The table generators, built for this machine.
host=build-windows/host-tools
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=OFF >/dev/null
cmake --build "$host" --target make_unicode_names make_unicode_tables make_code_pages -j"$jobs"
generator="$PWD/$host/src/unicode/make_unicode_names"
table_generator="$PWD/$host/src/unicode/make_unicode_tables"
code_page_generator="$PWD/$host/src/unicode/make_code_pages"

# libdeflate, which Debian has for Linux only: built from Debian's source
# package of the version the Linux build links, so that both write the same
# bytes, in this build's own folder (the script says how the source is
# fetched and checked; run again, it does nothing). Debian has no ISA-L for
# MinGW either.
libdeflate=$PWD/build-windows/libdeflate
bash scripts/mingw-libdeflate.sh "$libdeflate" "$jobs"
cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=OFF \
  -DCSVMERGE_LIBDEFLATE=ON -DCSVMERGE_LIBDEFLATE_DIR="$libdeflate" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCSVMERGE_NAME_GENERATOR="$generator" \
  -DCSVMERGE_UNICODE_TABLE_GENERATOR="$table_generator" \
  -DCSVMERGE_CODE_PAGE_GENERATOR="$code_page_generator" >/dev/null
cmake --build build-windows --target csvmerge -j"$jobs"
echo "Built build-windows/csvmerge.exe"
