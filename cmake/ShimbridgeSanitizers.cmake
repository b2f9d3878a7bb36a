# shimbridge_apply_sanitizers(<target>): with SHIMBRIDGE_SANITIZE on, build and link the
# target with AddressSanitizer and UndefinedBehaviorSanitizer; otherwise nothing.
function(shimbridge_apply_sanitizers target)
    if(SHIMBRIDGE_SANITIZE)
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# Our own code builds with warnings on.
function(shimbridge_apply_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
        -Wno-unused-parameter)
endfunction()
