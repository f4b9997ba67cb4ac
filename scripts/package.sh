#!/usr/bin/env bash
# Builds an installable package with CPack, installing what is missing:
#   scripts/package.sh deb   build-package/csvmerge_VERSION_ARCH.deb, for Debian
#                            (installs with dpkg -i: /usr/bin/csvmerge, its manual
#                            page, the copyright file and the changelog)
#   scripts/package.sh zip   build-windows/csvmerge-VERSION-win64.zip: csvmerge.exe,
#                            a short read-me and the licence with the notices of
#                            what the executable holds of others
# Run again, either builds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

# The deflate library of the Debian package, as OPTION=DEBIAN_PACKAGE:
# CSVMERGE_OPTION is set ON, so that the configure fails without the package
# instead of making a package that writes other bytes, with other
# dependencies.
deb_codecs=(LIBDEFLATE=libdeflate-dev)

case "${1:-}" in
  deb)
    codec_options=() codec_packages=()
    for codec in "${deb_codecs[@]}"; do
      codec_options+=("-DCSVMERGE_${codec%%=*}=ON")
      codec_packages+=("${codec#*=}")
    done
    # dpkg-shlibdeps (in dpkg-dev) and file find the libraries the package
    # needs; dpkg-buildflags (dpkg-dev too) gives Debian's compiler flags.
    bash scripts/install-packages.sh g++ cmake make zlib1g-dev unicode-data locales dpkg-dev file \
      "${codec_packages[@]}"
    # Built as Debian builds its packages: every hardening feature (stack
    # protector, fortified libc calls, read-only relocations bound at start).
    # CMake reads no CPPFLAGS, so they go with the compiler's flags. The
    # release build's -O3 comes after the -O2 of these flags and wins.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=OFF "${codec_options[@]}" \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
    # cpack itself builds nothing (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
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
