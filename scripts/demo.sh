#!/usr/bin/env bash
# The demo: installs what it needs, builds the x64 setup.exe and runs it
# under Wine on a sample distribution folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 >/dev/null
exec python3 scripts/demo.py
