# The framework's VST3 wrapper, compiled from a patched copy of its module.
#
# JUCE 7.0.5's wrapper takes the host's state bytes apart without checking them (see
# cmake/patches/README.md). At configure time the plug-in client module is copied into the build
# folder and our patch applied to the copy; the wrapper library that juce_add_plugin links into the
# VST3 target (juce_audio_plugin_client_VST3) then compiles the copy. The installed modules are never
# touched. A patch that no longer applies exactly stops the configure.
#
# Included by every folder that builds VST3 plug-ins (the deliverables, the test plug-ins); the
# wrapper library is one target, so the first inclusion patches it for all.
include_guard(GLOBAL)

set(_gravik_client_module juce_audio_plugin_client)
set(_gravik_wrapper_patch "${PROJECT_SOURCE_DIR}/cmake/patches/juce_vst3_wrapper_state.patch")
# The wrapper's buffer mapping lives in juce_audio_processors' juce_VST3Common.h: a patched copy of
# it goes beside the wrapper, which includes that copy (only the wrapper uses the patched part).
set(_gravik_common_patch "${PROJECT_SOURCE_DIR}/cmake/patches/juce_vst3_common_input_map.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_gravik_wrapper_patch}" "${_gravik_common_patch}")

get_target_property(_gravik_modules_dir ${_gravik_client_module} INTERFACE_JUCE_MODULE_PATH)
set(_gravik_client_original "${_gravik_modules_dir}/${_gravik_client_module}")
set(_gravik_patched_root "${CMAKE_BINARY_DIR}/patched_juce")
set(_gravik_client_copy "${_gravik_patched_root}/${_gravik_client_module}")

# The copy is made again only when the patch or the installed framework changes, so the wrapper is
# not recompiled at every configure.
file(SHA256 "${_gravik_wrapper_patch}" _gravik_patch_hash)
file(SHA256 "${_gravik_client_original}/VST3/juce_VST3_Wrapper.cpp" _gravik_wrapper_hash)
set(_gravik_common_original "${_gravik_modules_dir}/juce_audio_processors/format_types/juce_VST3Common.h")
file(SHA256 "${_gravik_common_patch}" _gravik_common_patch_hash)
file(SHA256 "${_gravik_common_original}" _gravik_common_hash)
set(_gravik_stamp_file "${_gravik_patched_root}/${_gravik_client_module}.stamp")
set(_gravik_stamp "${_gravik_patch_hash} ${_gravik_wrapper_hash} ${_gravik_common_patch_hash} ${_gravik_common_hash}")
set(_gravik_old_stamp "")
if(EXISTS "${_gravik_stamp_file}")
    file(READ "${_gravik_stamp_file}" _gravik_old_stamp)
endif()

if(NOT _gravik_old_stamp STREQUAL _gravik_stamp OR NOT EXISTS "${_gravik_client_copy}")
    file(REMOVE_RECURSE "${_gravik_client_copy}" "${_gravik_stamp_file}")
    file(COPY "${_gravik_client_original}" DESTINATION "${_gravik_patched_root}")
    file(COPY "${_gravik_common_original}" DESTINATION "${_gravik_client_copy}/VST3")

    find_program(GRAVIK_PATCH_PROGRAM patch)
    if(NOT GRAVIK_PATCH_PROGRAM)
        message(FATAL_ERROR "The 'patch' program is needed to build the VST3 wrapper (Debian: patch).")
    endif()

    # No fuzz: a patch must meet exactly the code it was written against.
    foreach(_gravik_patch IN ITEMS "${_gravik_wrapper_patch}" "${_gravik_common_patch}")
        execute_process(
            COMMAND "${GRAVIK_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch -p1
                    -d "${_gravik_client_copy}" -i "${_gravik_patch}"
            RESULT_VARIABLE _gravik_patch_result
            OUTPUT_VARIABLE _gravik_patch_output
            ERROR_VARIABLE _gravik_patch_output)
        if(NOT _gravik_patch_result EQUAL 0)
            file(REMOVE_RECURSE "${_gravik_client_copy}")
            message(FATAL_ERROR "The VST3 wrapper patch ${_gravik_patch} no longer applies to the framework "
                                "in ${_gravik_modules_dir}:\n${_gravik_patch_output}")
        endif()
    endforeach()

    file(WRITE "${_gravik_stamp_file}" "${_gravik_stamp}")
    message(STATUS "VST3 wrapper: patched copy made in ${_gravik_client_copy}")
endif()

get_target_property(_gravik_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM _gravik_wrapper_sources REPLACE "^${_gravik_client_original}/" "${_gravik_client_copy}/"
     OUTPUT_VARIABLE _gravik_patched_sources)
if(_gravik_patched_sources STREQUAL _gravik_wrapper_sources)
    message(FATAL_ERROR "The VST3 wrapper library does not list ${_gravik_client_original}; "
                        "cmake/GravikPatchedVst3Wrapper.cmake needs updating for this framework.")
endif()
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_gravik_patched_sources}")
