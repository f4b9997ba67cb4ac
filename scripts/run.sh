#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds csvmerge and starts it: the
# dialogue without arguments, or a command-line run with the arguments given
# (bash scripts/run.sh FOLDER merges FOLDER).
set -euo pipefail
# A relative FOLDER or -o FILE means what it means where run.sh was started.
here=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root" && bash scripts/setup.sh run)
cd "$here"
exec "$root/build/csvmerge" "$@"
