# What every package must hold, for install_test.sh and package_test.sh to
# source: the licence with the notices of packaging/notices/ word for word,
# and a .deb's fields and files.
fail() { echo "FAIL: $*" >&2; exit 1; }

# notice_text FILE: a notice file's notice, the part after its header.
notice_text() { sed '1,/^$/d' "$1"; }

# licence_terms SOURCE: LICENSE less its title and copyright line.
licence_terms() { sed '1,/^Copyright (c) /d' "$1/LICENSE" | sed '1{/^$/d}'; }

# debian_licence COPYRIGHT NAME: the text of the paragraph "License: NAME" of
# a Debian copyright file, with the continuation lines' format undone.
debian_licence() {
  awk -v RS= -v name="$2" 'index($0, "License: " name "\n") == 1 { sub(/^[^\n]*\n/, ""); print; exit }' "$1" |
    sed 's/^ //; s/^\.$//'
}

# check_debian_copyright COPYRIGHT SOURCE NOTICE...: the machine-readable
# format, csvmerge's terms as Expat and each notice under its licence name.
check_debian_copyright() {
  local copyright=$1 source=$2 name
  shift 2
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not in the machine-readable format"
  grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
    fail "$copyright: not the copyright line of LICENSE"
  cmp -s <(debian_licence "$copyright" Expat) <(licence_terms "$source") ||
    fail "$copyright: the Expat terms differ from LICENSE"
  for name in "$@"; do
    local file=$source/packaging/notices/$name.txt short
    short=$(sed -n '1s/^License: //p' "$file")
    cmp -s <(debian_licence "$copyright" "$short") <(notice_text "$file") ||
      fail "$copyright: the licence $short differs from packaging/notices/$name.txt"
  done
}

# check_plain_licence LICENCE SOURCE PROGRAM NOTICE...: LICENSE word for word,
# then exactly the notices named, each word for word after what PROGRAM holds.
check_plain_licence() {
  local licence=$1 source=$2 program=$3 name text
  shift 3
  text=$(<"$licence")
  [[ "$text" == *"$(<"$source/LICENSE")"* ]] || fail "$licence does not hold LICENSE word for word"
  for name in "$@"; do
    [[ "$text" == *"$(notice_text "$source/packaging/notices/$name.txt")"* ]] ||
      fail "$licence does not hold packaging/notices/$name.txt word for word"
  done
  [ "$(grep -c "^$program holds " "$licence")" -eq $# ] ||
    fail "$licence names other than $# works of others that $program holds: $(grep "^$program holds " "$licence")"
}

# check_deb DEB BUILD_DIR SOURCE VERSION: the fields of a .deb made from
# BUILD_DIR, its files under /usr, and an executable that runs.
check_deb() {
  local deb=$1 build=$2 source=$3 version=$4 scratch depends files library
  [ "$(dpkg-deb -f "$deb" Package)" = csvmerge ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libstdc++6 zlib1g; do
    [[ "$depends" == *"$library "* ]] || fail "Depends lacks $library: $depends"
  done
  files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort | tr '\n' ' ')
  [ "$files" = "./usr/bin/csvmerge ./usr/share/doc/csvmerge/changelog.gz ./usr/share/doc/csvmerge/copyright ./usr/share/man/man1/csvmerge.1.gz " ] ||
    fail "package files: $files"
  scratch=$(mktemp -d)
  dpkg-deb -x "$deb" "$scratch"
  [ "$("$scratch/usr/bin/csvmerge" --version)" = "csvmerge $version" ] || fail "packaged --version"
  cmp "$scratch/usr/share/doc/csvmerge/copyright" "$build/copyright" || fail "the packaged copyright file differs"
  cmp "$scratch/usr/share/doc/csvmerge/changelog.gz" "$build/changelog.gz" || fail "the packaged changelog differs"
  gzip -dc "$scratch/usr/share/man/man1/csvmerge.1.gz" | cmp - "$source/doc/csvmerge.1" ||
    fail "the packaged manual page differs"
  # Stripped as Debian strips: no symbols, nor the compiler's name and version.
  if readelf -S -W "$scratch/usr/bin/csvmerge" | grep -qE ' \.(symtab|comment) '; then
    fail "the packaged executable keeps its symbols or the compiler's .comment"
  fi
  rm -rf "$scratch"
}
