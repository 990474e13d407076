# Run by ctest as includes/EachFileAlone in the batched (sanitized) build: checks that every
# source and test file compiled there in a batch, after the batch's first, also compiles on its
# own. In a batch, a file that lacks an include is carried by an earlier file's; the optimised
# build compiles each file alone and stops on it. Each file is compiled here syntax only, with
# its unit's own command (flags, definitions, precompiled header) from compile_commands.json,
# by a ninja file of its own: a second run checks again only the files whose text, includes or
# flags changed.
#
# The compiler is called directly, not through the build's compiler cache: the cache hashes the
# precompiled header (over 100 MB) and preprocesses the file on every call, so a miss took about
# 1.6 times the processor time of the compile itself, and a fresh clone with a cold cache misses
# on every file. The precompiled header is the one the optimised build uses too, so it hides
# nothing that build would stop on.
#
# Inputs: ZQ_SOURCE (the checkout), ZQ_BUILD (the build folder), ZQ_LIST (lines "unit|source"
# written at configure time), ZQ_NINJA (the ninja program); ZQ_JOBS (parallel compiles; the
# processors this process may use when not set).

file(READ "${ZQ_BUILD}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  string(JSON directory GET "${commands}" ${i} directory)
  set("command_${file}" "${command}")
  set("directory_${file}" "${directory}")
endforeach()

# Ninja runs in the units' folder, as the build does: the compiler names the headers
# in the dependency files relative to it. Its log and stamps stay in compile-alone/.
set(dir "${ZQ_BUILD}/compile-alone")
string(CONCAT ninja "builddir = compile-alone\n"
                     "rule alone\n"
                     "  command = $compile -fsyntax-only -MD -MF $out.d -MT $out \"$in\" && touch $out\n"
                     "  depfile = $out.d\n"
                     "  deps = gcc\n"
                     "  description = Compiling alone $in\n")
file(STRINGS "${ZQ_LIST}" pairs)
set(checked 0)
set(workdir "")
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 unit)
  list(GET pair 1 source)
  if(NOT DEFINED "command_${unit}")
    message(FATAL_ERROR "${unit} is not in ${ZQ_BUILD}/compile_commands.json: configure the build again")
  endif()
  if(NOT workdir)
    set(workdir "${directory_${unit}}")
  elseif(NOT workdir STREQUAL directory_${unit})
    message(FATAL_ERROR "the units compile in more than one folder: ${workdir}, ${directory_${unit}}")
  endif()
  # The unit's command less its output and input: "... -o obj -c unit".
  string(REGEX REPLACE " -o [^ ]+ -c [^ ]+$" "" command "${command_${unit}}")
  if(command STREQUAL command_${unit})
    message(FATAL_ERROR "unexpected compile command of ${unit}: ${command}")
  endif()
  string(REPLACE "$" "$$" command "${command}")
  string(REPLACE "$" "$$" source_escaped "${source}")
  string(REPLACE " " "$ " source_escaped "${source_escaped}")
  string(REPLACE ":" "$:" source_escaped "${source_escaped}")
  file(RELATIVE_PATH stamp "${ZQ_SOURCE}" "${source}")
  string(REPLACE " " "_" stamp "${stamp}")
  string(APPEND ninja "build compile-alone/${stamp}.ok: alone ${source_escaped}\n"
                      "  compile = ${command}\n")
  math(EXPR checked "${checked} + 1")
endforeach()

# Written only when it changes, so ninja keeps what it knows of the files already checked.
set(written "")
if(EXISTS "${dir}/build.ninja")
  file(READ "${dir}/build.ninja" written)
endif()
if(NOT written STREQUAL ninja)
  file(WRITE "${dir}/build.ninja" "${ninja}")
endif()

if(checked EQUAL 0)
  message("no batched file to compile alone")
  return()
endif()

if(NOT ZQ_JOBS)
  execute_process(COMMAND nproc OUTPUT_VARIABLE ZQ_JOBS OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
message("compiling ${checked} files alone, ${ZQ_JOBS} at a time")
execute_process(COMMAND "${ZQ_NINJA}" -C "${workdir}" -f "${dir}/build.ninja" -k 0 -j ${ZQ_JOBS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a file does not compile alone (see above): it lacks an include that an earlier file of "
                      "its batch supplied")
endif()
