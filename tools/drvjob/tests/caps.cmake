# The device drvjob's driver reports for A4 portrait, in a fresh sandbox root, without and with a watermark.
include(${CMAKE_CURRENT_LIST_DIR}/run_in_root.cmake)

run(${DRVJOB} --caps)
foreach(field ulHorzRes=4772 ulVertRes=6828 ulLogPixelsX=577 ulHorzSize=210 ulVertSize=301 ulHTPatternSize=7
              ulDevicePelsDPI=0 flGraphicsCaps=8252)
  if(NOT OUTPUT MATCHES "(^|\n)${field}\n")
    message(FATAL_ERROR "drvjob --caps lacks ${field}:\n${OUTPUT}")
  endif()
endforeach()
run(${DRVJOB} --caps --watermark 1)
if(NOT OUTPUT MATCHES "\nflGraphicsCaps=60\n")
  message(FATAL_ERROR "a watermark should leave flGraphicsCaps=60:\n${OUTPUT}")
endif()

