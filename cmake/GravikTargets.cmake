# Helpers that make the per-folder libraries, test executables and benchmarks.

# gravik_subsystem_library(<name> [DEPENDS <targets>...])
# Makes a static library of every .cpp in the calling folder (not its subfolders). A folder with
# headers only makes an interface library. Every library links gravik_juce.
function(gravik_subsystem_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC gravik_juce ${ARG_DEPENDS})
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE gravik_juce ${ARG_DEPENDS})
    endif()
endfunction()

# gravik_test_suite(<name> LIBS <targets>...)
# One gtest executable of every .cpp in the calling folder; each test runs in its own process.
function(gravik_test_suite name)
    cmake_parse_arguments(ARG "NEEDS_DISPLAY" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE gravik_test_support ${ARG_LIBS})
    set(labels unit)
    if(ARG_NEEDS_DISPLAY)
        set(labels display)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS "${labels}" TIMEOUT 300
                   ENVIRONMENT "GRAVIK_TEST_SUITE=${name}")
endfunction()

# gravik_bench(<name> LIBS <targets>...)
# One Google Benchmark executable of every .cpp in the calling folder.
function(gravik_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE gravik_bench_support ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY GRAVIK_BENCHMARKS ${name})
endfunction()
