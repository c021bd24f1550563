# Compiles mingw_records.c with MinGW-w64 (syntax only) against the platform's winddi.h, with the layouts
# our headers pin as definitions: any record that differs fails the static assertions.
execute_process(COMMAND ${LAYOUTS} OUTPUT_VARIABLE defines RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "record_layouts failed (${rc})")
endif()
string(REPLACE "\n" ";" defines "${defines}")
execute_process(COMMAND ${MINGW_CC} -fsyntax-only -I${STAND_IN} ${defines} ${SOURCE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "our record layouts differ from MinGW-w64's:\n${out}${err}")
endif()
message(STATUS "GDIINFO, DEVINFO, COLORINFO, LOGFONTW and DRVFN match MinGW-w64's winddi.h")
