# Runs the canary for one fault kind: it must exit with an error and the
# sanitizer's report, and must not get past a fault that halts.
execute_process(COMMAND ${CANARY} ${KIND} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${KIND}: the canary exited 0; a report would not fail a test\n${out}${err}")
endif()
if(NOT err MATCHES "${REPORT}")
  message(FATAL_ERROR "${KIND}: no report matching '${REPORT}'\n${out}${err}")
endif()
if(HALTS AND out MATCHES "past the fault")
  message(FATAL_ERROR "${KIND}: the program ran on after the report\n${out}${err}")
endif()
