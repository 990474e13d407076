# Run by ctest (label bench): one benchmark once, small. Its figures mean nothing here; it fails
# when it exits other than with 0 (an abort, a sanitizer's report, a figure that differs) or
# when its output does not end with its last line.
#
# Inputs: ZQ_EXE (the benchmark), ZQ_ARGS (its options, one text), ZQ_LAST (how its last line
# begins), ZQ_CONFIG (a configuration folder of this run, emptied first: nothing it writes goes
# into the configuration of whoever runs it).

separate_arguments(args UNIX_COMMAND "${ZQ_ARGS}")
file(REMOVE_RECURSE "${ZQ_CONFIG}")
file(MAKE_DIRECTORY "${ZQ_CONFIG}")
set(ENV{XDG_CONFIG_HOME} "${ZQ_CONFIG}")
execute_process(COMMAND "${ZQ_EXE}" ${args} RESULT_VARIABLE result OUTPUT_VARIABLE output)
message("${output}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${ZQ_EXE} ${ZQ_ARGS} ended with: ${result}")
endif()
string(STRIP "${output}" output)
string(FIND "${output}" "\n" end REVERSE)
math(EXPR end "${end} + 1")
string(SUBSTRING "${output}" ${end} -1 last)
string(FIND "${last}" "${ZQ_LAST}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "${ZQ_EXE} ${ZQ_ARGS} stopped short: its last line is not \"${ZQ_LAST}...\"")
endif()
