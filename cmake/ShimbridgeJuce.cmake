# JUCE for Shimbridge: the build switches every translation unit shares, and the JUCE
# modules compiled once per configuration into one static library.

find_package(JUCE 7.0.5 CONFIG REQUIRED)

# Every JUCE switch the plug-in depends on, one per line with what it does. These must be
# identical in the shared JUCE library and in each deliverable's own client units, so they
# live on one interface target that both link publicly.
add_library(shimbridge_juce_config INTERFACE)
target_compile_definitions(shimbridge_juce_config INTERFACE
    # Class ids follow the VST2-replacement rule, and the state is stored in the
    # VST2-compatible "VstW" layout with the plug-in code in its bank header.
    JUCE_VST3_CAN_REPLACE_VST2=1
    # 16 x 130 MIDI-controller parameters and IMidiMapping, although the plug-in takes no
    # MIDI input (JUCE 7 only turns this on by default together with MIDI input).
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=1
    # VST2 and VST3 hosting, in that order in the default formats. VST2 hosting reads our
    # own VST2.4 interface header from source/vst2.
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    # The error boxes are shown synchronously.
    JUCE_MODAL_LOOPS_PERMITTED=1
    # JUCE's splash screen on every editor JUCE creates.
    JUCE_DISPLAY_SPLASH_SCREEN=1
    # The SDK-version field of both class records.
    [[kVstVersionString="VST 3.6.9"]]
    # Nothing of these is used; leaving them out keeps webkit and curl out of the link.
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1)
target_include_directories(shimbridge_juce_config INTERFACE
    "${PROJECT_SOURCE_DIR}/source/vst2")

set(SHIMBRIDGE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_processors)

# The JUCE modules, compiled once. JUCE's module targets are interface libraries whose
# sources compile in whoever links them; linking them here, and only here, makes this
# library the one place they are built.
add_library(shimbridge_juce STATIC)
target_link_libraries(shimbridge_juce
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        shimbridge_juce_config
        juce::juce_recommended_config_flags)
target_compile_definitions(shimbridge_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    PRIVATE
        # The modules are built for a plug-in, not a standalone application; the
        # deliverables' own client units get these from juce_add_plugin.
        JUCE_STANDALONE_APPLICATION=0
        JucePlugin_Build_VST3=1
        JucePlugin_Build_Standalone=0)
foreach(module IN LISTS SHIMBRIDGE_JUCE_MODULES)
    target_compile_definitions(shimbridge_juce PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
# Whoever links the library sees the module headers, but does not compile the modules again.
target_include_directories(shimbridge_juce PUBLIC
    $<TARGET_PROPERTY:juce::juce_audio_processors,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(shimbridge_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# The system's libpng and libjpeg for JUCE's image loaders (Debian's JUCE bundles neither).
if(WIN32)
    target_link_libraries(shimbridge_juce PRIVATE shimbridge_windows_image_libraries)
else()
    target_link_libraries(shimbridge_juce PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
if(UNIX AND NOT APPLE)
    # JUCE's Linux code needs these, normally brought in by the module targets.
    find_package(Threads REQUIRED)
    target_link_libraries(shimbridge_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS} rt)
endif()
