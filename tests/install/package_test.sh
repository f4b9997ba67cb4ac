#!/usr/bin/env bash
# The packages that scripts/package.sh makes, as a user gets them. The .deb
# of build-package/: lintian finds no error and no warning in it, its
# executable is hardened (position-independent, relocations read-only and
# bound at start, a stack protector, fortified libc calls), and it holds what
# every .deb must (package_checks.sh). The zip of build-windows/: csvmerge.exe,
# the read-me, and the licence with the notice of every work of others that
# the executable links in.
#   package_test.sh SOURCE_DIR   (after bash scripts/package.sh deb and zip)
set -euo pipefail
root=$(cd "$1" && pwd)
source "$(dirname "$0")/package_checks.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

build=$root/build-package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/csvmerge_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: bash scripts/package.sh deb makes it"
check_deb "$deb" "$build" "$root" "$version"
check_debian_copyright "$build/copyright" "$root" unicode-data

# Informational tags (I:) are no fault; lintian says so when run as root.
report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
if grep -E '^[EW]: ' <<<"$report"; then
  fail "lintian reports an error or a warning on $deb"
fi

# What Debian's hardening-check looks for, read from the ELF headers.
dpkg-deb -x "$deb" "$scratch/deb"
exe=$scratch/deb/usr/bin/csvmerge
dynamic=$(readelf -d -W "$exe")
grep -qE '\(FLAGS_1\).* PIE' <<<"$dynamic" || fail "$exe is not position-independent"
grep -qE '\(FLAGS\).* BIND_NOW' <<<"$dynamic" || fail "$exe is not linked with -z now"
readelf -l -W "$exe" | grep -q ' GNU_RELRO ' || fail "$exe is not linked with -z relro"
symbols=$(readelf --dyn-syms -W "$exe")
grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$exe has no stack protector"
grep -qE ' __[a-z0-9_]+_chk@' <<<"$symbols" || fail "$exe calls no fortified libc function (-D_FORTIFY_SOURCE)"

windows=$root/build-windows
zip=$windows/csvmerge-$version-win64.zip
[ -f "$zip" ] || fail "no $zip: bash scripts/package.sh zip makes it"
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$zip")
folder=$scratch/zip/csvmerge-$version-win64
files=$(cd "$scratch/zip" && find . -type f | sort | tr '\n' ' ')
prefix=./csvmerge-$version-win64
[ "$files" = "$prefix/LICENSE.txt $prefix/README.txt $prefix/csvmerge.exe " ] || fail "zip files: $files"
file -b "$folder/csvmerge.exe" | grep -q '^PE32+ executable (console) x86-64' ||
  fail "the zip's csvmerge.exe is no 64-bit Windows console program: $(file -b "$folder/csvmerge.exe")"
cmp "$folder/README.txt" "$root/packaging/windows/README.txt" || fail "the zip's README.txt differs"
# Every work of others that the link takes in, read from the link line itself.
notices=(unicode-data mingw-w64-runtime winpthreads zlib)
link=$(cat "$windows"/src/app/CMakeFiles/csvmerge.dir/link.txt "$windows"/src/app/CMakeFiles/csvmerge.dir/*.rsp 2>/dev/null)
[[ "$link" == *libz.a* ]] || fail "the link of csvmerge.exe names no libz.a: $link"
if [[ "$link" == *libdeflate* || "$link" == *-ldeflate* ]]; then notices+=(libdeflate); fi
check_plain_licence "$folder/LICENSE.txt" "$root" csvmerge.exe "${notices[@]}"
echo "packages: ok ($(basename "$deb"), $(basename "$zip"))"
