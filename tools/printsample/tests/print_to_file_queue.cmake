# Installs the recording package on a FILE: queue in a fresh sandbox root, prints a document with
# printsample and checks the output file holds the driver's job as it was logged.
set(ROOT ${OUT}/root)
file(REMOVE_RECURSE ${ROOT})
set(ENV{PRINTSUITE_ROOT} ${ROOT})
unset(ENV{RECDRV_LOG})
foreach(step
    "${WINROOT};init"
    "${SPOOLCTL};add-driver;Recorder;${RECDRV};${RECUI}"
    "${SPOOLCTL};add-printer;REC;Recorder;FILE:"
    "${PROGRAM};--printer;REC;--doc;lines;--output;C:\\lines.prn")
  execute_process(COMMAND ${step} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} failed (${rc}): ${out} ${err}")
  endif()
endforeach()
file(READ ${ROOT}/c/lines.prn job)
file(READ ${ROOT}/c/RECdrv.log log)
string(FIND "${log}" "DrvStartDoc" start)
string(SUBSTRING "${log}" ${start} -1 fromStart)
string(REGEX REPLACE "DrvDocumentEvent [0-9]+\n" "" driverLines "${fromStart}")
string(REGEX REPLACE "DrvDisableSurface.*" "" driverLines "${driverLines}")
if(NOT job STREQUAL driverLines)
  message(FATAL_ERROR "the FILE: output differs from the driver's logged job")
endif()
if(NOT job MATCHES "^DrvStartDoc doc=printsample lines\n.*DrvEndDoc 0\n$")
  message(FATAL_ERROR "unexpected job: ${job}")
endif()
