# What keeps the build cheap: precompiled framework headers and test suites compiled in batches.
# Both are applied by the helpers of GravikTargets.cmake to every target they make.

# ---- Precompiled headers -------------------------------------------------------------------------
# GCC takes a precompiled header only into a compilation with the flags it was made with (-O level,
# -fPIC, sanitizers), so there is one per kind of target: the subsystem libraries, the libraries of
# views, the test code and the benchmarks. Each kind's header is made once, by a small holder target with the kind's settings,
# and every target of the kind reuses it. A header is written in angle brackets so that the generated
# list names no folder of this build and the compiler cache serves it to any clean build.
#
# Loading a precompiled header costs about half of parsing it, so a kind holds the framework modules
# most of its files include, not every module.
set(GRAVIK_PCH_FRAMEWORK
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_processors/juce_audio_processors.h>)
set(GRAVIK_PCH_library ${GRAVIK_PCH_FRAMEWORK})
set(GRAVIK_PCH_views ${GRAVIK_PCH_FRAMEWORK})
set(GRAVIK_PCH_test ${GRAVIK_PCH_FRAMEWORK} <gtest/gtest.h>)
set(GRAVIK_PCH_bench ${GRAVIK_PCH_FRAMEWORK} <benchmark/benchmark.h>)

# What a holder links, for the include folders and definitions of its kind.
set(GRAVIK_PCH_LINKS_library gravik_juce)
set(GRAVIK_PCH_LINKS_views gravik_juce)
set(GRAVIK_PCH_LINKS_test gravik_juce GTest::gtest GTest::gmock)
set(GRAVIK_PCH_LINKS_bench gravik_bench_support)

# gravik_precompiled_headers(<target> <kind>): <target>, made with the settings of <kind> (library,
# views, test or bench), compiles with the kind's precompiled header.
function(gravik_precompiled_headers target kind)
    set(holder gravik_pch_${kind})
    if(NOT TARGET ${holder})
        set(source "${CMAKE_BINARY_DIR}/gravik_pch/${kind}.cpp")
        file(CONFIGURE OUTPUT "${source}" CONTENT "// Holds the precompiled headers of the ${kind} targets.\n")
        add_library(${holder} OBJECT "${source}")
        target_include_directories(${holder} PRIVATE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${holder} PRIVATE ${GRAVIK_PCH_LINKS_${kind}})
        cmake_language(CALL _gravik_${kind}_settings ${holder})
        target_precompile_headers(${holder} PRIVATE ${GRAVIK_PCH_${kind}})
    endif()
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${holder})
endfunction()

# ---- Libraries and test suites in batches --------------------------------------------------------
# A library's or suite's files are compiled a few at a time, each batch one compiler run, so the
# framework's headers are read once per batch rather than once per file (a small file costs a few
# seconds of header reading on its own). A compile error still names the file and line it is in; a
# batch of GRAVIK_UNITY_BATCH_SIZE files recompiles in well under a minute. 1 compiles every file
# alone, which also shows a file that leans on what an earlier file of its batch included.
set(GRAVIK_UNITY_BATCH_SIZE 8 CACHE STRING "Source files compiled together in one batch (1: each alone)")

# gravik_batched_sources(<out-var> <target> <sources>...): the files to compile for <target>, which are
# batch files that include the sources (by paths from the top folder, so that the compiler cache
# serves every clean build of the same code), in batches of even size.
function(gravik_batched_sources out target)
    set(sources ${ARGN})
    list(SORT sources)
    list(LENGTH sources count)
    if(GRAVIK_UNITY_BATCH_SIZE LESS 2 OR count LESS 2)
        set(${out} ${sources} PARENT_SCOPE)
        return()
    endif()
    math(EXPR batches "(${count} + ${GRAVIK_UNITY_BATCH_SIZE} - 1) / ${GRAVIK_UNITY_BATCH_SIZE}")
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
    set(compiled "")
    set(index 0)
    foreach(batch RANGE 1 ${batches})
        # Spread the remaining files over the remaining batches.
        math(EXPR size "(${count} - ${index} + ${batches} - ${batch}) / (${batches} - ${batch} + 1)")
        set(content "// Generated: the ${target} files of batch ${batch}.\n")
        foreach(step RANGE 1 ${size})
            list(GET sources ${index} source)
            file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
            string(APPEND content "#include \"${relative}\"\n")
            math(EXPR index "${index} + 1")
        endforeach()
        file(CONFIGURE OUTPUT "${folder}/batch_${batch}.cpp" CONTENT "${content}")
        list(APPEND compiled "${folder}/batch_${batch}.cpp")
    endforeach()
    # Batch files of a suite that shrank are left out of the build.
    set(${out} ${compiled} PARENT_SCOPE)
endfunction()
