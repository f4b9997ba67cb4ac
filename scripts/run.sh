#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds csvmerge and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
exec build/csvmerge
