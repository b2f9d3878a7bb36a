# shimbridge_apply_sanitizers(<target>): with SHIMBRIDGE_SANITIZE on, build and link the
# target with AddressSanitizer and UndefinedBehaviorSanitizer; otherwise nothing.
function(shimbridge_apply_sanitizers target)
    if(SHIMBRIDGE_SANITIZE)
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# How the sanitized tests run: every finding stops the test, except the few inside JUCE that
# tests/sanitizers/ubsan.supp names.
set(SHIMBRIDGE_SANITIZER_ENVIRONMENT
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/ubsan.supp"
    "ASAN_OPTIONS=abort_on_error=0:detect_leaks=1")

# Our own code builds with warnings on.
function(shimbridge_apply_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
        -Wno-unused-parameter)
endfunction()
