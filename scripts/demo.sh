#!/usr/bin/env bash
# The demo: installs what it needs, builds the x64 setup.exe (the stub) and
# the builder, builds the sample project's setup.exe with the builder on
# Linux and runs it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target nyxbuild >/dev/null
exec python3 scripts/demo.py
