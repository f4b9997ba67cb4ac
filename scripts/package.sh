#!/usr/bin/env bash
# Builds an installable package with CPack, installing what is missing:
#   scripts/package.sh deb   build-package/csvmerge_VERSION_ARCH.deb, for Debian
#                            (installs with dpkg -i: /usr/bin/csvmerge and its manual page)
#   scripts/package.sh zip   build-windows/csvmerge-VERSION-win64.zip: csvmerge.exe
#                            and a short read-me
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  deb)
    # dpkg-shlibdeps (in dpkg-dev) and file find the libraries the package
    # needs. The codecs' development packages are installed too, and both
    # codecs required: a build takes them where it finds them, and the
    # package's speed and dependencies must not hang on what this machine
    # happened to have.
    bash scripts/install-packages.sh g++ cmake make zlib1g-dev unicode-data locales dpkg-dev file \
      libisal-dev libdeflate-dev
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=OFF \
      -DCSVMERGE_DEFLATE=ISAL >/dev/null
    if ! grep -q '^LIBDEFLATE_LIBRARY:FILEPATH=/' build-package/CMakeCache.txt; then
      echo "package.sh: libdeflate was not found, although libdeflate-dev is installed" >&2
      exit 1
    fi
    # Builds only what changed since the last package; cpack itself builds
    # nothing (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
    cmake --build build-package -j"$(nproc)"
    (cd build-package && cpack -G DEB)
    ;;
  zip)
    bash scripts/build-windows.sh
    (cd build-windows && cpack -G ZIP)
    ;;
  *)
    echo "usage: bash scripts/package.sh deb|zip" >&2
    exit 2
    ;;
esac
