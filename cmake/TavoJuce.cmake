# SPDX-License-Identifier: GPL-3.0-or-later
#
# How JUCE enters this project.
#
# JUCE modules are CMake interface libraries that compile their sources into whoever links them.
# Our own libraries (tavo_engine, tavo_processor) must be linkable by the plug-in and by
# the test programs alike, so they see JUCE's headers only (tavo_juce_headers_*) and never compile
# a module themselves. Each final program brings exactly one compiled copy of the modules:
#   - the plug-in through juce_add_plugin's shared-code target,
#   - tests, benchmarks and fuzzers through the static tavo_juce_runtime below.
# Both copies are compiled with the same tavo_juce_config definitions, so the headers our code was
# compiled against agree with the objects it is linked with.

# Settings shared by every compiled copy of JUCE and by every file that includes a JUCE header.
add_library(tavo_juce_config INTERFACE)
target_compile_definitions(tavo_juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    # Debian's JUCE ships without the bundled codec and image libraries: use the system's.
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    # Tests pump the message loop with runDispatchLoopUntil.
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_link_libraries(tavo_juce_config INTERFACE PkgConfig::TAVO_CODECS PkgConfig::TAVO_IMAGE_LIBS)

# Headers of the modules that need no window: what the engine may include.
add_library(tavo_juce_headers_nogui INTERFACE)
target_include_directories(tavo_juce_headers_nogui SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(tavo_juce_headers_nogui INTERFACE
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1)
target_link_libraries(tavo_juce_headers_nogui INTERFACE tavo_juce_config)

# Headers of every module the processor and the editor use.
add_library(tavo_juce_headers INTERFACE)
target_compile_definitions(tavo_juce_headers INTERFACE
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    JUCE_MODULE_AVAILABLE_juce_gui_extra=1
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1)
target_link_libraries(tavo_juce_headers INTERFACE tavo_juce_headers_nogui)

# The modules every deliverable compiles.
set(TAVO_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_processors)

# One compiled copy of those modules for programs that are not the plug-in (tests, benchmarks,
# fuzzers). VST3 hosting is switched on here so that a test can load the built plug-in as a host
# would; it changes only what this copy compiles.
if(TAVO_BUILD_TESTS OR TAVO_BUILD_BENCHMARKS OR TAVO_BUILD_FUZZERS)
    add_library(tavo_juce_runtime STATIC)
    target_link_libraries(tavo_juce_runtime
        PRIVATE ${TAVO_JUCE_MODULES}
        PUBLIC tavo_juce_headers juce::juce_recommended_config_flags)
    target_compile_definitions(tavo_juce_runtime PRIVATE JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=0)
endif()

# Warning flags for the project's own code.
add_library(tavo_warnings INTERFACE)
target_compile_options(tavo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wno-missing-field-initializers
    $<$<BOOL:${TAVO_WARNINGS_AS_ERRORS}>:-Werror>)
