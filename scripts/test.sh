#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds csvmerge with its tests and
# runs them, in one of two tiers:
#   scripts/test.sh        every test, CI's command: in the full build every
#                          test, the Windows smoke test too; the packages that
#                          scripts/package.sh makes, checked as a user gets
#                          them (lintian included); every test again in a
#                          build with AddressSanitizer and
#                          UndefinedBehaviorSanitizer; each fuzz target for a
#                          short while
#   scripts/test.sh quick  the everyday loop: in the full build, only the unit
#                          tests of every module (label "unit") and the guards
#                          of the source tree (label "guard")
# Exits non-zero when any test fails or a fuzz target finds anything.
#
# Its build folders are its own, so that build/ stays as its developer
# configured it: build-test/ (the full build: libdeflate, every test, the
# Windows smoke test too), build-sanitize/ (zlib only) and build-fuzz/
# (fuzz/run.sh's); build-package/ and build-windows/ are scripts/package.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
tier=${1:-full}
if [ "$tier" != full ] && [ "$tier" != quick ]; then
  echo "usage: bash scripts/test.sh [quick]" >&2
  exit 2
fi
bash scripts/setup.sh test

# The full build: libdeflate is asked for, so that a machine without it
# fails here instead of testing less.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=ON -DCSVMERGE_WINDOWS_TEST=ON \
  -DCSVMERGE_LIBDEFLATE=ON >/dev/null
if [ "$tier" = quick ]; then
  # The target unit_tests builds the module test executables alone.
  cmake --build build-test --target unit_tests -j"$(nproc)"
  (cd build-test && ctest --output-on-failure -j"$(nproc)" -L '^(unit|guard)$')
  exit 0
fi
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)")

# The packages, made by the documented commands themselves, so that those
# cannot break unseen.
bash scripts/package.sh deb
bash scripts/package.sh zip
bash tests/install/package_test.sh .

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
