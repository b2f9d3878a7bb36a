# shimbridge_add_deliverable(<target> <plug-in name> <plug-in code>)
#
# One VST3 module "Shimbridge" with the given build settings. Everything but JUCE's own
# per-plug-in client units comes from shimbridge_bridge and shimbridge_juce, compiled once.
# JUCE's VST3 client unit is compiled by source/GuardedVst3Client.cpp instead, which puts the
# state guard in front of JUCE's component.

set(SHIMBRIDGE_VENDOR "Mirav")
set(SHIMBRIDGE_VENDOR_WEBSITE "https://www.mirav.audio")
set(SHIMBRIDGE_VENDOR_EMAIL "support@mirav.audio")
set(SHIMBRIDGE_MAKER_CODE "MRVX")
set(SHIMBRIDGE_VERSION "1.0.0")

function(shimbridge_add_deliverable target plugin_name plugin_code)
    juce_add_plugin(${target}
        PRODUCT_NAME "Shimbridge"
        PLUGIN_NAME "${plugin_name}"
        DESCRIPTION "Shimbridge"
        VERSION ${SHIMBRIDGE_VERSION}
        COMPANY_NAME "${SHIMBRIDGE_VENDOR}"
        COMPANY_WEBSITE "${SHIMBRIDGE_VENDOR_WEBSITE}"
        COMPANY_EMAIL "${SHIMBRIDGE_VENDOR_EMAIL}"
        PLUGIN_MANUFACTURER_CODE ${SHIMBRIDGE_MAKER_CODE}
        PLUGIN_CODE ${plugin_code}
        FORMATS VST3
        IS_SYNTH TRUE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES Instrument Synth
        COPY_PLUGIN_AFTER_BUILD FALSE)

    # The shared-code target gets the module availability flags JUCE's client units look
    # for, and the module headers, without compiling any module itself.
    foreach(module IN LISTS SHIMBRIDGE_JUCE_MODULES)
        target_compile_definitions(${target} PRIVATE JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_compile_definitions(${target} PRIVATE JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
    target_link_libraries(${target} PRIVATE shimbridge_bridge PUBLIC shimbridge_juce_config)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:juce::juce_audio_processors,INTERFACE_INCLUDE_DIRECTORIES>)

    get_target_property(client_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set_source_files_properties(
        "${client_module_path}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
        TARGET_DIRECTORY ${target}_VST3 PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target}_VST3 PRIVATE "${PROJECT_SOURCE_DIR}/source/GuardedVst3Client.cpp")
    target_include_directories(${target}_VST3 PRIVATE "${PROJECT_SOURCE_DIR}/source")

    if(WIN32)
        target_sources(${target}_VST3 PRIVATE "${PROJECT_SOURCE_DIR}/builds/version.rc")
    endif()
    if(UNIX AND NOT APPLE)
        # Export only the VST3 entry points.
        target_link_options(${target}_VST3 PRIVATE "-Wl,--exclude-libs,ALL")
        # Runs when a host loads the module, which nothing in the shared library would.
        target_sources(${target}_VST3 PRIVATE "${PROJECT_SOURCE_DIR}/source/platform/ModuleLoad_linux.cpp")
    endif()
    shimbridge_apply_sanitizers(${target})
    shimbridge_apply_sanitizers(${target}_VST3)
endfunction()
