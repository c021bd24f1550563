# Prints two blank A4 pages with drvjob in a fresh sandbox root: as the driver's own records (format 1),
# read back by pmdump, and through the fake renderer, whose spool ends in the driver's 38 job-end bytes;
# then a printer that stops taking bytes part-way, and the real renderer read back by prndecode.
include(${CMAKE_CURRENT_LIST_DIR}/run_in_root.cmake)

run(${DRVJOB} --format 1 --pages 2 --out ${OUT}/a.spl)
run(${PMDUMP} ${OUT}/a.spl)
set(dump "${OUTPUT}")
foreach(expected "  dwSize=3482\n" "    wJobInfoSize=3472\n" "    wCompressMode=2\n" "kind=GDIJ\n")
  string(FIND "${dump}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "pmdump a.spl lacks \"${expected}\":\n${dump}")
  endif()
endforeach()
string(REGEX MATCHALL "dwDataSize=739\n" pages "${dump}")
string(REGEX MATCHALL "      wBandCount=27\n" bands "${dump}")
string(REGEX MATCHALL "name=MetaCommand\n *size=671\n" metaBlocks "${dump}")
list(LENGTH pages pageCount)
list(LENGTH bands bandCount)
list(LENGTH metaBlocks metaCount)
if(NOT pageCount EQUAL 2 OR NOT bandCount EQUAL 2 OR NOT metaCount EQUAL 2)
  message(FATAL_ERROR "a.spl should hold two empty 1,011-byte A4 pages of 27 bands:\n${dump}")
endif()

run(${DRVJOB} --pages 2 --out ${OUT}/b.spl)
file(READ ${OUT}/b.spl spool HEX)
string(LENGTH "${spool}" length)
math(EXPR tailAt "${length} - 76")
string(SUBSTRING "${spool}" ${tailAt} 76 tail)
if(NOT tail STREQUAL "0b0417da1b252d31323334355840504a4c0d0a40504a4c20454f4a0d0a1b252d313233343558")
  message(FATAL_ERROR "b.spl does not end in the job-end bytes: ${tail}")
endif()
run(${PMDUMP} ${OUT}/b.spl)

# A printer that takes only half of the first sheet's bytes: the job fails and nothing follows them.
set(ENV{PRINTSUITE_SPOOL_WRITE_FAULT} "2:short")
execute_process(COMMAND ${DRVJOB} --pages 3 --out ${OUT}/c.spl RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
unset(ENV{PRINTSUITE_SPOOL_WRITE_FAULT})
file(SIZE ${OUT}/c.spl size)
if(rc EQUAL 0 OR NOT size EQUAL 3987)
  message(FATAL_ERROR "a short write should fail the job after 3,482 + 505 bytes: exit ${rc}, ${size} bytes")
endif()

# The same two pages through the real renderer make a printer stream the stream decoder reads whole.
run(${DRVJOB} --render real --pages 2 --out ${OUT}/r.spl)
run(${PRNDECODE} --check ${OUT}/r.spl)
if(NOT OUTPUT MATCHES "^ok: 2 pages")
  message(FATAL_ERROR "prndecode --check on the real renderer's stream: ${OUTPUT}")
endif()
