# What the end-to-end checks share: a fresh sandbox root under OUT, run() that fails on a non-zero exit,
# and the steps of the road: a job printed on the sandbox printer, its references, its decoded pages.
# PRINTSAMPLE, PRNDECODE and OUT come from the test's command line.
set(ROOT ${OUT}/root)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{PRINTSUITE_ROOT} ${ROOT})
set(QUEUE "Printsuite Colour Laser")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${out} ${err}")
  endif()
  set(OUTPUT "${out}" PARENT_SCOPE)
endfunction()

# print_job(NAME ARGS...): prints with printsample on a freshly installed queue; the stream is OUT/NAME.prn,
# the modules' debug output OUT/NAME.log.
function(print_job name)
  set(ENV{PRINTSUITE_DEBUG_OUT} ${OUT}/${name}.log)
  run(${PRINTSAMPLE} --printer ${QUEUE} --install --output "C:\\${name}.prn" ${ARGN})
  unset(ENV{PRINTSUITE_DEBUG_OUT})
  file(COPY_FILE ${ROOT}/c/${name}.prn ${OUT}/${name}.prn)
endfunction()

# reference(NAME ARGS...): the job's pages drawn on the printer's pixel grid, in OUT/NAME-ref/.
function(reference name)
  run(${PRINTSAMPLE} --printer ${QUEUE} --png ${OUT}/${name}-ref ${ARGN})
endfunction()

# decode(NAME [COMPARE]): checks and decodes OUT/NAME.prn into OUT/NAME/page-NNN.png, compared with
# OUT/NAME-ref when COMPARE is given; OUTPUT holds prndecode's report, PAGES the page count.
function(decode name)
  set(compare "")
  if(ARGN)
    set(compare --compare ${OUT}/${name}-ref)
  endif()
  run(${PRNDECODE} --check --png ${OUT}/${name} ${compare} ${OUT}/${name}.prn)
  string(REGEX MATCH "ok: ([0-9]+) pages" _ "${OUTPUT}")
  set(PAGES ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(OUTPUT "${OUTPUT}" PARENT_SCOPE)
endfunction()

# The stream's raster format records ("colour N" in prndecode --dump).
function(colour_flags name)
  run(${PRNDECODE} --dump ${OUT}/${name}.prn)
  string(REGEX MATCHALL "colour [0-9]+" flags "${OUTPUT}")
  set(COLOURS "${flags}" PARENT_SCOPE)
endfunction()

# Every job cleans up after itself: nothing is left in the sandbox's temporary folders.
function(expect_clean_temp)
  file(GLOB_RECURSE left ${ROOT}/c/Users/*/AppData/Local/Temp/* ${ROOT}/c/ProgramData/*/temp/* ${ROOT}/c/Windows/Temp/*)
  if(left)
    message(FATAL_ERROR "files left in the sandbox's temporary folders: ${left}")
  endif()
endfunction()
