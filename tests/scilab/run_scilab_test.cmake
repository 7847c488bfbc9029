# Runs one Scilab test driver: cmake -DSCILAB_CLI=... -DSCRIPT=... -P this.
# scilab-cli -quit ends with a non-zero status on any uncaught error (a
# failed assert_check* among them) and on a crash; stdin is empty, so that
# nothing waits for the console.
execute_process(
  COMMAND ${SCILAB_CLI} -nwni -nb -quit -f ${SCRIPT}
  INPUT_FILE /dev/null
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: scilab-cli ended with status ${status}")
endif()
