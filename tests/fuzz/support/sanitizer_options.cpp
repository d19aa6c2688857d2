// The fuzzers' sanitizer defaults (the environment overrides them).
//
// Allocation stacks are not recorded: a fuzzer allocates for every input,
// and recording the stack of each allocation costs more than the input's own
// work. To see where a reported block was allocated, run the crashing input
// again with ASAN_OPTIONS=malloc_context_size=30. New blocks are not filled
// with a pattern either (the fill is a memset of up to 4 KB per allocation).
// Freed blocks wait in a quarantine of 16 MB instead of 256 MB: one input
// frees far less than that, so a use after free within an input is still
// caught, and the blocks stay in the caches instead of costing page faults.
//
// Undefined behaviour stops the run: by default UBSan prints its report and
// goes on, and libFuzzer would neither see nor keep the input.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0:max_malloc_fill_size=0:quarantine_size_mb=16";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
