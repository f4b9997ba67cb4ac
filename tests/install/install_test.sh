#!/usr/bin/env bash
# What `cmake --install` and `cpack` make of a build: the executable in bin,
# the manual page in share/man/man1, the licence (Debian's machine-readable
# copyright file, with the notices of packaging/notices/) and the changelog
# in share/doc/csvmerge, and a .deb that holds them under /usr and names the
# libraries it needs. scripts/package.sh's own packages are package_test.sh's.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/package_checks.sh"

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/csvmerge" ] || fail "no executable in bin"
[ "$("$scratch/prefix/bin/csvmerge" --version)" = "csvmerge $version" ] || fail "installed --version"
page=$scratch/prefix/share/man/man1/csvmerge.1.gz
[ -f "$page" ] || fail "no manual page in share/man/man1"
gzip -dc "$page" | cmp - "$source/doc/csvmerge.1" || fail "the installed manual page differs"
docs=$scratch/prefix/share/doc/csvmerge
cmp "$docs/copyright" "$build/copyright" || fail "the installed copyright file differs from the build's"
check_debian_copyright "$docs/copyright" "$source" unicode-data
changelog=$docs/changelog.gz
gzip -dc "$changelog" | cmp - "$source/packaging/debian/changelog" || fail "the installed changelog differs"
# Made with -n: no name or time stamp in the gzip header (bytes 4 to 7 are the time).
[ "$(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' ')" = 0000000000 ] || fail "the changelog's gzip header holds a name or time"
# The package's version is the one of the newest changelog entry.
[ "$(gzip -dc "$changelog" | head -n 1)" = "csvmerge ($version) unstable; urgency=medium" ] ||
  fail "the changelog's newest entry is not version $version: $(gzip -dc "$changelog" | head -n 1)"
[ "$(find "$scratch/prefix" -type f | wc -l)" -eq 4 ] || fail "other than four files installed: $(find "$scratch/prefix" -type f)"

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$scratch/package/csvmerge_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb: $(ls "$scratch/package")"
check_deb "$deb" "$build" "$source" "$version"
echo "install and package: ok"
