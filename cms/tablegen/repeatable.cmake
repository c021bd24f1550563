# Runs the table generator once more and fails when its output differs from the build's tables.
execute_process(COMMAND ${GENERATOR} ${SECOND} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tablegen failed: ${status}")
endif()
execute_process(COMMAND cmp ${FIRST} ${SECOND} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two runs of tablegen made different tables")
endif()
