// Any single allocation above this ends the process under the sanitizer: a reader that reserves what
// a damaged count claims must fail the suite, not quietly map gigabytes. The environment's
// ASAN_OPTIONS add to these defaults. Linked into both robustness programs.
#if GRAVIK_SANITIZED
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=1024"; }
#endif
