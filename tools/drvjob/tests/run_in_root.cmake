# What the drvjob checks share: a fresh sandbox root under OUT and run(), which fails on a non-zero exit
# and leaves the program's output in OUTPUT.
set(ROOT ${OUT}/root)
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{PRINTSUITE_ROOT} ${ROOT})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${out} ${err}")
  endif()
  set(OUTPUT "${out}" PARENT_SCOPE)
endfunction()
