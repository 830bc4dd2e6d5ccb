# Helpers that make the per-folder libraries, test executables and benchmarks. Every target they make
# gets the precompiled framework headers of its kind, and libraries and test suites compile in batches,
# so new folders get both without asking.

include(${CMAKE_CURRENT_LIST_DIR}/GravikBuildSpeed.cmake)

# gravik_subsystem_library(<name> [VIEWS] [DEPENDS <targets>...])
# Makes a static library of every .cpp in the calling folder (not its subfolders), compiled in batches
# as the test suites are. A folder with headers only makes an interface library. Every library links
# gravik_juce. Symbols are hidden, so a plug-in built from the libraries exports only its entry points.
# VIEWS marks a library of views only (no audio-thread code), which the sanitized build compiles at -O1.
function(gravik_subsystem_library name)
    cmake_parse_arguments(ARG "VIEWS" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(sources)
        gravik_batched_sources(compiled ${name} ${sources})
        add_library(${name} STATIC ${compiled})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC gravik_juce ${ARG_DEPENDS})
        if(ARG_VIEWS)
            _gravik_views_settings(${name})
            gravik_precompiled_headers(${name} views)
        else()
            _gravik_library_settings(${name})
            gravik_precompiled_headers(${name} library)
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE gravik_juce ${ARG_DEPENDS})
    endif()
endfunction()

# The settings every subsystem library compiles with (also those of the precompiled headers it uses).
function(_gravik_library_settings target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    # GCC's -fsanitize=undefined leaves out float-to-integer overflow; our code turns stored and
    # outside numbers into integers in many places, so the sanitized build checks those too.
    if(GRAVIK_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=float-cast-overflow)
    endif()
endfunction()

# The settings of a library of views. Views run no hot loops and are a third of the product's code, so
# the sanitized build compiles them at -O1 (every sanitizer check stays); Release keeps its level.
function(_gravik_views_settings target)
    _gravik_library_settings(${target})
    if(GRAVIK_SANITIZE)
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()

# The settings of test code: the suites and the code they share.
function(_gravik_test_settings target)
    if(GRAVIK_SANITIZE)
        # The suites are half the sanitized build; their own code runs no hot loops, and the code under
        # test keeps the build's optimisation.
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()

# The settings of benchmark programs. Their figures come from the Release build of run-benchmarks.sh;
# the sanitized build only shows that they build, link and keep their floors.
function(_gravik_bench_settings target)
    if(GRAVIK_SANITIZE)
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()

# gravik_test_code(<target>): a target of test code made by hand (support libraries, single-file
# programs) compiles as the suites do, with their precompiled header.
function(gravik_test_code target)
    # The precompiled header holds the test framework, whose settings must match.
    target_link_libraries(${target} PRIVATE GTest::gtest)
    _gravik_test_settings(${target})
    gravik_precompiled_headers(${target} test)
endfunction()

# gravik_test_suite(<name> [NEEDS_DISPLAY] [SOURCE_DIR <dir>] [PATTERN <glob>] LIBS <targets>...)
# One gtest executable of the matching .cpp files of a folder (default: every .cpp of the calling
# folder); each test runs in its own process. NEEDS_DISPLAY labels the tests "display". The files are
# compiled in batches (see GravikBuildSpeed.cmake): each keeps its file-local names in a namespace
# named after the file, and per-file source properties do not apply.
function(gravik_test_suite name)
    cmake_parse_arguments(ARG "NEEDS_DISPLAY" "SOURCE_DIR;PATTERN" "LIBS" ${ARGN})
    _gravik_sources(sources "${ARG_SOURCE_DIR}" "${ARG_PATTERN}")
    if(NOT sources)
        return()
    endif()
    gravik_batched_sources(compiled ${name} ${sources})
    add_executable(${name} ${compiled})
    target_link_libraries(${name} PRIVATE gravik_test_support ${ARG_LIBS})
    _gravik_test_settings(${name})
    gravik_precompiled_headers(${name} test)
    set(labels unit)
    if(ARG_NEEDS_DISPLAY)
        set(labels display)
    endif()
    # The thread checker runs code several times slower; the limit only catches a test that hangs.
    set(timeout 300)
    if(GRAVIK_TSAN)
        set(timeout 1200)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS "${labels}" TIMEOUT ${timeout})
endfunction()

# gravik_bench(<name> [SOURCE_DIR <dir>] [SOURCES <extra>...] LIBS <targets>...)
# One Google Benchmark program of every .cpp of a folder (default: the calling folder), registered
# with the run_benchmarks target.
function(gravik_bench name)
    cmake_parse_arguments(ARG "" "SOURCE_DIR" "SOURCES;LIBS" ${ARGN})
    _gravik_sources(sources "${ARG_SOURCE_DIR}" "")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/support/BenchMain.cpp)
    target_link_libraries(${name} PRIVATE gravik_bench_support ${ARG_LIBS})
    _gravik_bench_settings(${name})
    gravik_precompiled_headers(${name} bench)
    set_property(GLOBAL APPEND PROPERTY GRAVIK_BENCHMARKS ${name})
endfunction()

function(_gravik_sources out dir pattern)
    if(NOT dir)
        set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    if(NOT pattern)
        set(pattern "*.cpp")
    endif()
    file(GLOB found CONFIGURE_DEPENDS "${dir}/${pattern}")
    set(${out} ${found} PARENT_SCOPE)
endfunction()
