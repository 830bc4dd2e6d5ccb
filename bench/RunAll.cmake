# Runs every benchmark program in turn (called by the run_benchmarks target).
foreach(program IN LISTS BENCHMARKS)
    message(STATUS "== ${program}")
    execute_process(COMMAND ${program} --benchmark_counters_tabular=true RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${program} failed: ${rc}")
    endif()
endforeach()
