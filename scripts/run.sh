#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds csvmerge and starts it: the
# dialogue without arguments, or a command-line run with the arguments given
# (bash scripts/run.sh FOLDER merges FOLDER).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
exec build/csvmerge "$@"
