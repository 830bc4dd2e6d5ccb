# Runs every benchmark program listed in LIST_FILE in turn (called by the run_benchmarks target).
file(STRINGS "${LIST_FILE}" programs)
foreach(program IN LISTS programs)
    message(STATUS "== ${program}")
    execute_process(COMMAND ${program} --benchmark_counters_tabular=true RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${program} failed: ${rc}")
    endif()
endforeach()
