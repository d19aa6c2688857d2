#!/usr/bin/env bash
# Runs the end-to-end scenarios under Wine64 + Xvfb; arguments go to run.py
# (first: the win64 build tree, default build/win64; --help for the rest).
# Prefers Debian's python3: the runner needs nothing beyond its standard library.
py=/usr/bin/python3
[[ -x $py ]] || py=python3
exec "$py" "$(dirname "$0")/run.py" "$@"
