#!/usr/bin/env bash
# A long fuzzing campaign: every fuzz target (or those named) runs RUNS
# inputs (10 million unless FUZZ_RUNS says otherwise), or FUZZ_SECONDS when
# that is set and comes first, as many targets at once as there are cores
# (FUZZ_JOBS overrides). The corpus of each target grows in
# build/fuzz/campaign/<target> (for both builds) and is kept for the next
# campaign; a finding is kept there as crash-*, leak-* or timeout-* with the
# target's log.
# Prints per target the inputs run, the executions per second and the result.
#
# FUZZ_PRESET picks the build: "fuzz" (ASan and UBSan, the default, as CI
# runs them) or "fuzz-ubsan" (UBSan only: two to three times the inputs per
# second on the parsers, for runs of many millions; it misses what only
# ASan sees, so run the corpus it grew through the ASan build afterwards:
# FUZZ_RUNS=0 with FUZZ_PRESET=fuzz runs every kept input once).
#
#   bash scripts/fuzz-campaign.sh                 # every target, 10M inputs each
#   FUZZ_RUNS=100000 bash scripts/fuzz-campaign.sh fuzz_links fuzz_settings
#   FUZZ_JOBS=1 FUZZ_SECONDS=600 FUZZ_PRESET=fuzz-ubsan bash scripts/fuzz-campaign.sh
set -uo pipefail
cd "$(dirname "$0")/.."
RUNS=${FUZZ_RUNS:-10000000}
JOBS=${FUZZ_JOBS:-$(nproc)}
SECONDS_CAP=${FUZZ_SECONDS:-0}
PRESET=${FUZZ_PRESET:-fuzz}
CORPORA=build/fuzz/campaign

mkdir -p build
cmake --preset "$PRESET" >/dev/null && cmake --build --preset "$PRESET" >build/fuzz-campaign-build.log 2>&1 || {
  tail -30 build/fuzz-campaign-build.log
  exit 1
}

targets=()
if (($#)); then
  for t in "$@"; do targets+=("build/$PRESET/tests/$t"); done
else
  for f in build/"$PRESET"/tests/fuzz_*; do [[ -x $f ]] && targets+=("$f"); done
fi

run_one() { # binary
  local name work seeds=()
  name=$(basename "$1")
  work=$CORPORA/$name
  # The seeds are found from here, before the run changes to its folder.
  [[ -d tests/fuzz/corpus/${name#fuzz_} ]] && seeds=("$PWD/tests/fuzz/corpus/${name#fuzz_}")
  mkdir -p "$work/corpus"
  (cd "$work" && "$OLDPWD/$1" -runs="$RUNS" -max_total_time="$SECONDS_CAP" -print_final_stats=1 \
    -artifact_prefix=./ corpus "${seeds[@]}" >log.txt 2>&1)
  echo $? >"$work/rc"
}

echo "fuzz campaign ($PRESET): ${#targets[@]} targets, $RUNS inputs each" \
  "$( ((SECONDS_CAP)) && echo "or $SECONDS_CAP s")," "$JOBS at a time"
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= JOBS)); do wait -n; done
  run_one "$t" &
done
wait

status=0
printf "%-22s %12s %10s %8s  %s\n" target inputs exec/s rss-MB result
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work=$CORPORA/$name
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
