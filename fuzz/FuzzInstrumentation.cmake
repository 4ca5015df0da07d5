# SPDX-License-Identifier: GPL-3.0-or-later
#
# Instrumentation of a fuzzing build. Every file (JUCE's modules, our libraries, the tests and the
# fuzz targets) gets libFuzzer's coverage counters on top of the TAVO_SANITIZE sanitizers, so that
# a fault deep inside a decoder is found as well as one in our own code; the same objects then
# serve the sanitizer run of the tests.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVO_BUILD_FUZZERS needs clang for libFuzzer: configure with "
                        "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
if(NOT TAVO_SANITIZE MATCHES "address")
    message(FATAL_ERROR "TAVO_BUILD_FUZZERS needs AddressSanitizer: configure with -DTAVO_SANITIZE=address,undefined")
endif()

add_compile_options(-fsanitize=fuzzer-no-link)
