// SPDX-License-Identifier: GPL-3.0-or-later
// Built into every fuzzer: undefined behaviour stops the run (so libFuzzer keeps the input, also
// when a finding is replayed by hand), and the JUCE-internal and system-library reports listed in
// the project's suppressions files are not findings. UBSAN_OPTIONS and LSAN_OPTIONS in the
// environment still override these.

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" TAVO_UBSAN_SUPPRESSIONS;
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" TAVO_LSAN_SUPPRESSIONS;
}
