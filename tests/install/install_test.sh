#!/usr/bin/env bash
# What `cmake --install` and `cpack` make of a build: the executable in bin,
# the manual page in share/man/man1, and a .deb that holds both under /usr
# and names the libraries it needs.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/csvmerge" ] || fail "no executable in bin"
[ "$("$scratch/prefix/bin/csvmerge" --version)" = "csvmerge $version" ] || fail "installed --version"
page=$scratch/prefix/share/man/man1/csvmerge.1.gz
[ -f "$page" ] || fail "no manual page in share/man/man1"
gzip -dc "$page" | cmp - "$source/doc/csvmerge.1" || fail "the installed manual page differs"
[ "$(find "$scratch/prefix" -type f | wc -l)" -eq 2 ] || fail "more than two files installed: $(find "$scratch/prefix" -type f)"

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$scratch/package/csvmerge_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb: $(ls "$scratch/package")"
[ "$(dpkg-deb -f "$deb" Package)" = csvmerge ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 zlib1g; do
  [[ "$depends" == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/csvmerge ./usr/share/man/man1/csvmerge.1.gz " ] || fail "package files: $files"
dpkg-deb -x "$deb" "$scratch/unpacked"
[ "$("$scratch/unpacked/usr/bin/csvmerge" --version)" = "csvmerge $version" ] || fail "packaged --version"
echo "install and package: ok"
