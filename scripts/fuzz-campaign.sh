#!/usr/bin/env bash
# A long fuzzing campaign: every fuzz target (or those named) runs RUNS
# inputs (10 million unless FUZZ_RUNS says otherwise), as many targets at once
# as there are cores (FUZZ_JOBS overrides). The corpus of each target grows in
# build/fuzz/campaign/<target> and is kept for the next campaign; a finding
# is kept there as crash-*, leak-* or timeout-* with the target's log.
# Prints per target the inputs run, the executions per second and the result.
#
#   bash scripts/fuzz-campaign.sh                 # every target, 10M inputs each
#   FUZZ_RUNS=100000 bash scripts/fuzz-campaign.sh fuzz_links fuzz_settings
set -uo pipefail
cd "$(dirname "$0")/.."
RUNS=${FUZZ_RUNS:-10000000}
JOBS=${FUZZ_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >build/fuzz-campaign-build.log 2>&1 || {
  tail -30 build/fuzz-campaign-build.log
  exit 1
}

targets=()
if (($#)); then
  for t in "$@"; do targets+=("build/fuzz/tests/$t"); done
else
  for f in build/fuzz/tests/fuzz_*; do [[ -x $f ]] && targets+=("$f"); done
fi

run_one() { # binary
  local name work seeds
  name=$(basename "$1")
  work=build/fuzz/campaign/$name
  seeds=tests/fuzz/corpus/${name#fuzz_}
  mkdir -p "$work/corpus"
  (cd "$work" && "$OLDPWD/$1" -runs="$RUNS" -print_final_stats=1 -artifact_prefix=./ \
    corpus $([[ -d $seeds ]] && echo "$OLDPWD/$seeds") >log.txt 2>&1)
  echo $? >"$work/rc"
}

echo "fuzz campaign: ${#targets[@]} targets, $RUNS inputs each, $JOBS at a time"
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= JOBS)); do wait -n; done
  run_one "$t" &
done
wait

status=0
printf "%-22s %12s %10s %8s  %s\n" target inputs exec/s rss-MB result
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work=build/fuzz/campaign/$name
  stat() { sed -n "s/^stat::$1: *//p" "$work/log.txt" | tail -1; }
  rc=$(cat "$work/rc")
  result=clean
  if [[ $rc != 0 ]]; then
    result="FINDING (exit $rc): see $work/log.txt"
    status=1
  fi
  printf '%-22s %12s %10s %8s  %s\n' "$name" "$(stat number_of_executed_units)" \
    "$(stat average_exec_per_sec)" "$(stat peak_rss_mb)" "$result"
done
exit $status
