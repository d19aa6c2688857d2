#!/usr/bin/env bash
# Runs every test: builds the native, sanitizer, fuzzing, x64 and x86 trees,
# runs the native unit tests (plain and under ASan+UBSan), the fuzz targets
# for a bounded time, and the end-to-end tests of the real x64 setup.exe
# under Wine. Ends with one summary line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

bash scripts/install-deps.sh || exit 1

passed=0
failed=0
failures=()
count() { passed=$((passed + $1)); failed=$((failed + $2)); }
fail() { failed=$((failed + 1)); failures+=("$1"); echo "FAILED: $1"; }

build() { # preset
  echo "== build $1"
  if ! { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -- -k 0 >"build/$1.log" 2>&1; }; then
    tail -40 "build/$1.log"
    fail "build $1"
    return 1
  fi
}

# gtest summary of a test binary: adds its passed and failed test counts.
gtest_run() { # name binary
  echo "== $1"
  local out
  out=$("$2" --gtest_color=no 2>&1)
  local rc=$?
  echo "$out" | grep -E '^\[  (FAILED|PASSED)  \]|^\[==========\]' | tail -5
  local p f
  p=$(echo "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p')
  f=$(echo "$out" | sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p')
  count "${p:-0}" "${f:-0}"
  if [[ $rc -ne 0 && -z "$f" ]]; then
    echo "$out" | tail -30
    fail "$1 (crashed)"
  fi
  [[ -n "$f" ]] && failures+=("$1: $f tests")
}

mkdir -p build
build native && gtest_run "native unit tests" build/native/tests/nyx_unit_tests
build native-asan && gtest_run "unit tests under ASan+UBSan" build/native-asan/tests/nyx_unit_tests

# Each fuzz target runs alone on one core for FUZZ_SECONDS: as many at once as
# there are cores (FUZZ_JOBS overrides), so each gets the same time as alone.
fuzz_one() { # binary
  local name corpus work
  name=$(basename "$1")
  corpus=tests/fuzz/corpus/${name#fuzz_}
  work=build/fuzz/corpus-$name
  mkdir -p "$work"
  "$1" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$work" $([[ -d $corpus ]] && echo "$corpus") \
    >"build/fuzz/$name.log" 2>&1
  echo $? >"build/fuzz/$name.rc"
}

if build fuzz; then
  targets=()
  for f in build/fuzz/tests/fuzz_*; do
    [[ -x "$f" ]] && targets+=("$f")
  done
  jobs_max=${FUZZ_JOBS:-$(nproc)}
  echo "== ${#targets[@]} fuzz targets for ${FUZZ_SECONDS}s each, $jobs_max at a time"
  for f in "${targets[@]}"; do
    rm -f "build/fuzz/$(basename "$f").rc"
    while (( $(jobs -rp | wc -l) >= jobs_max )); do wait -n; done
    fuzz_one "$f" &
  done
  wait
  for f in "${targets[@]}"; do
    name=$(basename "$f")
    echo "== $name for ${FUZZ_SECONDS}s"
    if [[ "$(cat "build/fuzz/$name.rc" 2>/dev/null)" == 0 ]]; then
      count 1 0
    else
      tail -40 "build/fuzz/$name.log"
      fail "$name found a fault"
    fi
  done
fi

# Runs a checker that ends with "<prefix>: N passed, N failed", shows the
# last `shown` lines of its output and adds its counts.
#   checked PREFIX SHOWN WHAT UNIT COMMAND...
checked() {
  local prefix=$1 shown=$2 what=$3 unit=$4 out line p f
  shift 4
  out=$("$@" 2>&1)
  echo "$out" | tail -"$shown"
  line=$(echo "$out" | grep -E "^$prefix: [0-9]+ passed, [0-9]+ failed" | tail -1)
  if [[ -z "$line" ]]; then
    fail "$what did not finish"
    return
  fi
  p=$(echo "$line" | sed "s/$prefix: \([0-9]*\) passed.*/\1/")
  f=$(echo "$line" | sed 's/.* \([0-9]*\) failed.*/\1/')
  count "$p" "$f"
  if ((f != 0)); then failures+=("$what: $f $unit"); fi
}

build win32
if build win64; then
  echo "== nyxbuild outputs (pefile, osslsigncode, bad input)"
  # The builder's output read by tools that share none of its code.
  checked tools 10 "nyxbuild outputs" checks python3 tests/tools/nyxbuild_outputs.py build

  echo "== x64 link that drops unused functions (a small program under Wine)"
  checked tools 5 "the x64 link launcher's check" checks python3 tests/tools/pe_gc_link_check.py

  echo "== end-to-end tests under Wine"
  checked e2e 40 "e2e suite" scenarios bash tests/e2e/run.sh build/win64
fi

echo
for f in "${failures[@]}"; do echo "failed: $f"; done
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
