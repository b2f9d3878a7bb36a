# Windows builds, cross-compiled with MinGW-w64 (cmake/MinGW64Toolchain.cmake, `tools/build.sh
# windows`). JUCE's image loaders need libpng and libjpeg: static MinGW builds from Debian's
# sources (tools/build-mingw-libs.sh), and zlib from libz-mingw-w64-dev.

if(DEFINED ENV{SHIMBRIDGE_MINGW_PREFIX})
    set(default_prefix "$ENV{SHIMBRIDGE_MINGW_PREFIX}")
else()
    set(default_prefix "$ENV{HOME}/.cache/shimbridge/mingw64")
endif()
set(SHIMBRIDGE_MINGW_PREFIX "${default_prefix}" CACHE PATH
    "Where tools/build-mingw-libs.sh put the static MinGW libpng and libjpeg")

foreach(library png16 jpeg)
    if(NOT EXISTS "${SHIMBRIDGE_MINGW_PREFIX}/lib/lib${library}.a")
        message(FATAL_ERROR "${SHIMBRIDGE_MINGW_PREFIX}/lib/lib${library}.a is missing: run tools/build-mingw-libs.sh")
    endif()
endforeach()

# Every module and program links the C and C++ runtimes statically, so that it imports
# Windows system DLLs only.
add_link_options(-static -static-libgcc -static-libstdc++)
# Large JUCE units exceed the object format's default section count.
add_compile_options(-Wa,-mbig-obj)

add_library(shimbridge_windows_image_libraries INTERFACE)
target_include_directories(shimbridge_windows_image_libraries SYSTEM INTERFACE
    "${PROJECT_SOURCE_DIR}/cmake/windows-include" "${SHIMBRIDGE_MINGW_PREFIX}/include")
target_link_libraries(shimbridge_windows_image_libraries INTERFACE
    "${SHIMBRIDGE_MINGW_PREFIX}/lib/libpng16.a" "${SHIMBRIDGE_MINGW_PREFIX}/lib/libjpeg.a" z)

# JUCE's helper juceaide is Debian's Linux build of it, run on the build machine.
