#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, with sudo
# when not root. With --lean first, without their recommended packages.
set -euo pipefail
options=()
if [ "${1:-}" = --lean ]; then
  options=(--no-install-recommends)
  shift
fi
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
[ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
echo "Installing: ${missing[*]}"
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
