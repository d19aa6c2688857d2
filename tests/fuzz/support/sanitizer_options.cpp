// The fuzzers' sanitizer defaults. Allocation stacks are not recorded: a
// fuzzer allocates for every input, and recording the stack of each
// allocation costs more than the input's own work. To see where a reported
// block was allocated, run the crashing input again with
// ASAN_OPTIONS=malloc_context_size=30 (the environment overrides these).
extern "C" const char* __asan_default_options() { return "malloc_context_size=0"; }
