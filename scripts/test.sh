#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds csvmerge with its tests and runs
# every test, then runs them again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and last runs each fuzz target for a short
# while. Exits non-zero when any test fails or a fuzz target finds anything.
#
# Its build folders are its own, so that build/ stays as its developer
# configured it: build-test/ (the full build: libdeflate, every test, the
# Windows smoke test too), build-sanitize/ (zlib only) and build-fuzz/
# (fuzz/run.sh's).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test

# The full build: libdeflate is asked for, so that a machine without it
# fails here instead of testing less.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=ON -DCSVMERGE_WINDOWS_TEST=ON \
  -DCSVMERGE_LIBDEFLATE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)")

# The same tests under the sanitizers; LibreOffice's read-back is the same
# there and only slow, and the Windows executable is not built with them,
# so both run once above. This build compresses with zlib alone, the fallback
# where libdeflate is missing, so that every test also runs through it.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCSVMERGE_SANITIZE=ON -DCSVMERGE_WINDOWS_TEST=OFF \
  -DCSVMERGE_LIBDEFLATE=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
(cd build-sanitize && ctest --output-on-failure -j"$(nproc)" -E LibreOffice)

# Each fuzz target briefly (fuzz/run.sh SECONDS runs a longer campaign).
bash fuzz/run.sh 45
