#!/usr/bin/env bash
# Builds libdeflate for the MinGW-w64 cross build, into a folder of that
# build's own and never into the system:
#   FOLDER/include/libdeflate.h and FOLDER/lib/libdeflate.a, and its licence,
#   FOLDER/COPYING, which a package of an executable that links it must hold
# Usage: scripts/mingw-libdeflate.sh FOLDER [JOBS]
#
# Debian has libdeflate for Linux only. This builds the same version as the
# libdeflate-dev installed here, the one the Linux build links, from its
# Debian source package: two versions may compress the same data into other
# bytes, and the Windows executable must write the Linux build's workbook.
# The library's own Makefile builds its static library for Windows as it
# stands; it is installed under the usual MinGW name of an archive.
#
# How the source is obtained, and why it can be trusted: apt downloads it, in
# a configuration of this script's own (FOLDER/apt: a sources list of one
# deb-src entry for this machine's Debian release and mirror, its own lists
# and cache) that trusts the Debian archive's keys from the system's keyring
# alone. apt checks the signature of the release's InRelease file with those
# keys, the Sources index against the hash that InRelease lists, and each
# file of the source package against the hashes of the Sources index, and
# refuses what fails. dpkg-source then checks the files against the .dsc's
# own checksums before it unpacks them (the .dsc's signature it cannot
# check without Debian's keyring of developers: the .dsc is vouched for by
# the signed index instead). Nothing is run that was not so checked.
#
# Run again, it does nothing while FOLDER holds a library built from the
# same source package by the same compiler and the same version of this
# script (FOLDER/built-from says which); it fetches only when FOLDER holds
# no source package of the version wanted.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: scripts/mingw-libdeflate.sh FOLDER [JOBS]" >&2; exit 2; }
folder=$(realpath -m "$1")
jobs=${2:-1}
say() { echo "mingw-libdeflate: $*" >&2; }
fail() { say "$*"; exit 1; }

# The posix compiler, as cmake/mingw-w64-x86_64.cmake takes; the library
# makes no threads, but one compiler for the whole executable is simpler.
cc=$(command -v x86_64-w64-mingw32-gcc-posix || command -v x86_64-w64-mingw32-gcc) ||
  fail "x86_64-w64-mingw32-gcc not found: apt-get install gcc-mingw-w64-x86-64-posix"
ar=$(command -v x86_64-w64-mingw32-ar) || fail "x86_64-w64-mingw32-ar not found: apt-get install binutils-mingw-w64-x86-64"
for tool in apt-get dpkg-source make; do
  command -v "$tool" >/dev/null || fail "$tool not found: apt-get install dpkg-dev make"
done
source_version=$(dpkg-query -W -f='${db:Status-Status} ${source:Package} ${source:Version}' libdeflate-dev 2>/dev/null) ||
  source_version=
[[ "$source_version" == "installed "* ]] ||
  fail "libdeflate-dev is not installed: the Linux build's libdeflate names the version to build (apt-get install libdeflate-dev)"
read -r _ package version <<<"$source_version"

# The static library alone: the Makefile names it libdeflatestatic.lib for
# Windows. MAKEFLAGS and MAKELEVEL are emptied, so that a make that runs this
# script (the test's build) lends it neither its jobs nor its settings.
make_command=(make CC="$cc" AR="$ar" libdeflatestatic.lib)
built_from="source: ${package}_${version}
compiler: $("$cc" --version | head -n1)
make: ${make_command[*]}
script: $(sha256sum <"${BASH_SOURCE[0]}" | cut -d' ' -f1)"
if [ -f "$folder/lib/libdeflate.a" ] && [ -f "$folder/include/libdeflate.h" ] && [ -f "$folder/COPYING" ] &&
  [ "$(cat "$folder/built-from" 2>/dev/null)" = "$built_from" ]; then
  exit 0
fi
rm -f "$folder/built-from"

# The source package's files (.dsc and tar files) are kept in FOLDER/source.
download=$folder/source
dsc=$download/${package}_${version#*:}.dsc
if [ ! -f "$dsc" ]; then
  . /etc/os-release
  [ -n "${VERSION_CODENAME:-}" ] || fail "no VERSION_CODENAME in /etc/os-release: this is not Debian"
  # The mirror that the system's own apt sources name for this release.
  mirror=$(apt-get indextargets --format '$(SITE)' "Release: $VERSION_CODENAME" "Origin: Debian" | head -n1)
  [ -n "$mirror" ] || fail "the apt sources name no Debian mirror for $VERSION_CODENAME"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$keyring" ] || fail "$keyring is missing: apt-get install debian-archive-keyring"

  apt_dir=$folder/apt
  rm -rf "$apt_dir" "$download"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache" "$apt_dir/sources.list.d" "$download"
  echo "deb-src [signed-by=$keyring] $mirror $VERSION_CODENAME main" >"$apt_dir/sources.list"
  # The defaults that refuse what is not signed, stated so that no apt.conf
  # of the system can relax them; no translations, which a source needs not.
  apt_options=(-qq
    -o Dir::Etc::SourceList="$apt_dir/sources.list"
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache"
    -o Acquire::Languages=none
    -o Acquire::AllowInsecureRepositories=false
    -o Acquire::AllowDowngradeToInsecureRepositories=false
    -o APT::Get::AllowUnauthenticated=false)
  # As root, apt downloads as its user _apt, which must be able to write
  # where the files go.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown _apt "$download"
  fi
  say "fetching the source package $package $version from $mirror ($VERSION_CODENAME)"
  apt-get "${apt_options[@]}" update
  (cd "$download" && apt-get "${apt_options[@]}" source --download-only "$package=$version")
  rm -rf "$apt_dir"  # its index is some 20 MB, and no longer needed
  [ -f "$dsc" ] || fail "apt fetched no $dsc"
fi

# Unpacked afresh every time it is built: dpkg-source refuses files whose
# size or checksums are not the .dsc's, and a strong checksum (SHA-256) must
# be among them.
rm -rf "$folder/build"
if ! dpkg-source --require-strong-checksums --no-copy -x "$dsc" "$folder/build" >"$folder/unpack.log" 2>&1; then
  cat "$folder/unpack.log" >&2
  fail "dpkg-source refused $dsc"
fi
say "building $package $version with $cc"
MAKEFLAGS= MAKELEVEL= "${make_command[@]}" -C "$folder/build" -j"$jobs" >"$folder/build.log" 2>&1 || {
  cat "$folder/build.log" >&2
  fail "make failed in $folder/build"
}
mkdir -p "$folder/include" "$folder/lib"
cp "$folder/build/libdeflate.h" "$folder/include/"
cp "$folder/build/libdeflatestatic.lib" "$folder/lib/libdeflate.a"
cp "$folder/build/COPYING" "$folder/COPYING"
echo "$built_from" >"$folder/built-from"
say "built $folder/lib/libdeflate.a"
