// SPDX-License-Identifier: GPL-3.0-or-later
// Built into every fuzzer: undefined behaviour stops the run (so libFuzzer keeps the input, also
// when a finding is replayed by hand), and the JUCE-internal reports listed in the project's
// suppressions file are not findings. UBSAN_OPTIONS in the environment still overrides these.

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" TAVO_UBSAN_SUPPRESSIONS;
}
