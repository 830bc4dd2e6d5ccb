# Compiler launcher and sanitizer flags shared by every target, JUCE included.

find_program(GRAVIK_CCACHE ccache)
if(GRAVIK_CCACHE)
    # Base dir and no hashed cwd let several build folders (and clean clones) share one cache.
    set(_gravik_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${GRAVIK_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_gravik_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_gravik_launcher})
endif()

# Linking took near a third of a cold sanitized build with the default linker; lld needs about half
# its time (gold about three quarters). The default stays where neither is installed.
option(GRAVIK_FAST_LINKER "Link with lld, or gold, where the toolchain has one" ON)
if(GRAVIK_FAST_LINKER)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" GRAVIK_LINKER_LLD)
    if(GRAVIK_LINKER_LLD)
        add_link_options(-fuse-ld=lld)
    else()
        check_linker_flag(CXX "-fuse-ld=gold" GRAVIK_LINKER_GOLD)
        if(GRAVIK_LINKER_GOLD)
            add_link_options(-fuse-ld=gold)
        endif()
    endif()
endif()

if(GRAVIK_SANITIZE)
    # Line tables are all a sanitizer report needs; full debug information cost a fifth of the build.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(GRAVIK_SANITIZED=1)
endif()

# ThreadSanitizer: a build of its own (build-tsan, scripts/run-tsan.sh) for the suites that run
# threads. It cannot share a process with AddressSanitizer.
option(GRAVIK_TSAN "Build everything with ThreadSanitizer (not together with GRAVIK_SANITIZE)" OFF)
if(GRAVIK_TSAN)
    if(GRAVIK_SANITIZE)
        message(FATAL_ERROR "GRAVIK_TSAN and GRAVIK_SANITIZE exclude each other: "
                            "ThreadSanitizer and AddressSanitizer cannot run in one process. Configure them in separate build folders.")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(GRAVIK_TSAN=1)
endif()
