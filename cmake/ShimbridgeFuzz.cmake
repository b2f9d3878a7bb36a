# The libFuzzer configuration (SHIMBRIDGE_FUZZ, declared in the top CMakeLists.txt), built by
# `tools/build.sh fuzz` into build-fuzz/ with clang. Every target is compiled with libFuzzer's
# coverage instrumentation and with AddressSanitizer and UndefinedBehaviorSanitizer; only the
# fuzz target links libFuzzer itself (tests/fuzz). gcc's sanitizer runtimes, which the
# SHIMBRIDGE_SANITIZE build uses, cannot share a process with clang's, hence a configuration of
# its own.

if(NOT SHIMBRIDGE_FUZZ)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SHIMBRIDGE_FUZZ needs clang (CC=clang CXX=clang++)")
endif()

if(SHIMBRIDGE_SANITIZE)
    message(FATAL_ERROR "SHIMBRIDGE_FUZZ brings its own sanitizers; leave SHIMBRIDGE_SANITIZE off")
endif()

# Line tables are all a sanitizer report needs, and they keep the instrumented objects small.
# clang's "function" check (gcc has none) is left out: a host calls a VST2 instrument's entry
# point and callbacks through its own declaration of their types, which the instrument's own
# interface header declares under other names, and that is how VST2 works.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-omit-frame-pointer -gline-tables-only)
add_link_options(-fsanitize=address,undefined)

# lld links the instrumented module and the fuzz target much faster than ld.bfd.
find_program(SHIMBRIDGE_LLD ld.lld)
if(SHIMBRIDGE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# How the fuzz target runs: every sanitizer finding is a crash, except the few inside JUCE that
# tests/sanitizers/ubsan.supp names.
set(SHIMBRIDGE_FUZZ_ENVIRONMENT
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/ubsan.supp"
    "ASAN_OPTIONS=abort_on_error=0:detect_leaks=1")

# clang leaves the sanitizer runtimes out of shared modules: the fuzz target that loads them
# provides the runtime symbols. JUCE links plug-in modules with --no-undefined, so those are let
# through again, after JUCE's option, once the top directory has made its targets.
function(shimbridge_fuzz_allow_runtime_symbols)
    get_property(targets DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "MODULE_LIBRARY")
            target_link_options(${target} PRIVATE -Wl,-z,undefs)
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL shimbridge_fuzz_allow_runtime_symbols)
