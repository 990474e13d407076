# Run by ctest as includes/EachFileAlone in the batched (sanitized) build: checks that every
# source and test file compiled there in a batch, after the batch's first, also compiles on its
# own. In a batch, a file that lacks an include is carried by an earlier file's; the optimised
# build compiles each file alone and stops on it. Each file is compiled here syntax only, with
# its unit's own command (flags, definitions, precompiled header) from compile_commands.json,
# by a ninja file of its own.
#
# cmake/CompiledAlone.txt, kept in the checkout, records each file that last compiled alone by a
# digest of everything that compile read: the compiler's version, the command (the checkout's
# and build's folders left out), the file and every project header it reaches through its
# includes, each by its path and contents; and the system headers any of those compiles read,
# with one digest of their contents. A file whose digest is recorded, while the system headers
# are as recorded, would compile exactly as it did then, and is not compiled again; any other
# file is. A clean clone of a checkout whose record is current therefore compiles alone only
# what changed since. After a run in which every file compiled, the record is written anew: a
# change to it belongs in the same commit as the change to the sources. The project headers are
# found from the #include lines the way the compiler searches (the including file's folder for
# "...", then each -I folder), every #include counted, also those a condition leaves out: the
# digest covers all the compiler could read, so a new header that would be found first changes
# it too. The system folders are not searched again: a system header newly installed where it
# would be found before one the compiles read goes unnoticed until that one changes.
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

set(record "${ZQ_SOURCE}/cmake/CompiledAlone.txt")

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

# The values a compile command gives one flag, in order ("-I dir" and "-Idir" alike).
function(zq_flag_values out flag command)
  string(REGEX MATCHALL " ${flag} *[^ ]+" found " ${command}")
  list(TRANSFORM found REPLACE "^ ${flag} *" "")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# How a file is named in the record: relative to the checkout, a generated one relative to the
# build folder, so the record holds in every clone.
function(zq_record_name path out)
  string(FIND "${path}/" "${ZQ_BUILD}/" at_build)
  string(FIND "${path}/" "${ZQ_SOURCE}/" at_source)
  if(at_build EQUAL 0)
    file(RELATIVE_PATH name "${ZQ_BUILD}" "${path}")
    set(name "<build>/${name}")
  elseif(at_source EQUAL 0)
    file(RELATIVE_PATH name "${ZQ_SOURCE}" "${path}")
  else()
    set(name "${path}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(zq_contents_digest path out)
  if(NOT DEFINED "sha_${path}")
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      file(SHA256 "${path}" sha)
    else()
      set(sha missing)
    endif()
    set("sha_${path}" "${sha}" PARENT_SCOPE)
    set(${out} "${sha}" PARENT_SCOPE)
  else()
    set(${out} "${sha_${path}}" PARENT_SCOPE)
  endif()
endfunction()

# The project files a file's #include lines name, as the compiler would find them with the -I
# folders of list `dirs`; a name found in none of them is a system header.
function(zq_direct_includes path dirs out)
  set(key "includes_${dirs}|${path}")
  if(DEFINED "${key}")
    set(${out} "${${key}}" PARENT_SCOPE)
    return()
  endif()
  cmake_path(GET path PARENT_PATH here)
  file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(found "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    set(search ${dirs_${dirs}})
    if(CMAKE_MATCH_1 STREQUAL "\"")
      list(PREPEND search "${here}")
    endif()
    foreach(dir IN LISTS search)
      set(candidate "${dir}/${name}")
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        cmake_path(NORMAL_PATH candidate)
        list(APPEND found "${candidate}")
        break()
      endif()
    endforeach()
  endforeach()
  set("${key}" "${found}" PARENT_SCOPE)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(STRINGS "${ZQ_LIST}" pairs)
set(compilers "")
set(dir_lists 0)
set(sources "")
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
  list(APPEND sources "${source}")
  set("command_of_${source}" "${command}")
  string(REGEX MATCH "^[^ ]+" compiler "${command}")
  list(APPEND compilers "${compiler}")
  # The folders its quoted and bracketed includes are searched in, and the files it includes
  # first (the precompiled header's list).
  zq_flag_values(dirs "-I" "${command}")
  list(JOIN dirs "|" dirs_key)
  if(NOT DEFINED "dirs_key_${dirs_key}")
    set("dirs_key_${dirs_key}" ${dir_lists})
    set("dirs_${dir_lists}" "${dirs}")
    math(EXPR dir_lists "${dir_lists} + 1")
  endif()
  set("dirs_of_${source}" "${dirs_key_${dirs_key}}")
  zq_flag_values("first_of_${source}" "-include" "${command}")
endforeach()
list(REMOVE_DUPLICATES compilers)

foreach(compiler IN LISTS compilers)
  execute_process(COMMAND "${compiler}" --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "\n.*" "" version "${version}")
  set("version_${compiler}" "${version}")
endforeach()

# The record as last written.
set(recorded_system_digest "")
set(recorded_system "")
if(EXISTS "${record}")
  file(STRINGS "${record}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^file ([0-9a-f]+) (.+)$")
      set("recorded_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^system-header (.+)$")
      list(APPEND recorded_system "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^system-digest ([0-9a-f]+)$")
      set(recorded_system_digest "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

function(zq_system_digest headers out)
  set(text "")
  foreach(header IN LISTS headers)
    zq_contents_digest("${header}" sha)
    string(APPEND text "${header} ${sha}\n")
  endforeach()
  string(SHA256 digest "${text}")
  set(${out} "${digest}" PARENT_SCOPE)
endfunction()

set(system_as_recorded FALSE)
if(recorded_system)
  zq_system_digest("${recorded_system}" digest)
  if(digest STREQUAL recorded_system_digest)
    set(system_as_recorded TRUE)
  endif()
endif()

# Each file's digest, and the ninja file of those not known to compile alone.
set(visit 0)
string(CONCAT ninja "builddir = compile-alone\n"
                     "rule alone\n"
                     "  command = $compile -fsyntax-only -MD -MF $out.d -MT $out -fpch-deps \"$in\" && touch $out\n"
                     "  depfile = $out.d\n"
                     "  deps = gcc\n"
                     "  description = Compiling alone $in\n")
set(to_check 0)
set(known 0)
set(stamps "")
set(new_record "")
foreach(source IN LISTS sources)
  set(command "${command_of_${source}}")
  string(REGEX MATCH "^[^ ]+" compiler "${command}")
  set(normal "${command}")
  string(REPLACE "${ZQ_BUILD}" "<build>" normal "${normal}")
  string(REPLACE "${ZQ_SOURCE}" "<source>" normal "${normal}")
  # Every file the compile can read from the project: the forced includes, the file, and what
  # their includes reach.
  math(EXPR visit "${visit} + 1")
  set(queue ${first_of_${source}} "${source}")
  set(reached "")
  while(queue)
    list(POP_FRONT queue path)
    if(DEFINED "seen_${visit}_${path}")
      continue()
    endif()
    set("seen_${visit}_${path}" TRUE)
    list(APPEND reached "${path}")
    zq_direct_includes("${path}" "${dirs_of_${source}}" more)
    list(APPEND queue ${more})
  endwhile()
  set(lines "")
  foreach(path IN LISTS reached)
    zq_record_name("${path}" name)
    zq_contents_digest("${path}" sha)
    list(APPEND lines "${name} ${sha}")
  endforeach()
  list(SORT lines)
  list(JOIN lines "\n" lines)
  string(SHA256 digest "${version_${compiler}}\n${normal}\n${lines}\n")
  zq_record_name("${source}" name)
  string(APPEND new_record "file ${digest} ${name}\n")
  if(system_as_recorded AND "${recorded_${name}}" STREQUAL digest)
    math(EXPR known "${known} + 1")
    continue()
  endif()

  string(REPLACE "$" "$$" compile "${command}")
  string(REPLACE "$" "$$" source_escaped "${source}")
  string(REPLACE " " "$ " source_escaped "${source_escaped}")
  string(REPLACE ":" "$:" source_escaped "${source_escaped}")
  file(RELATIVE_PATH stamp "${ZQ_SOURCE}" "${source}")
  string(REPLACE " " "_" stamp "${stamp}")
  string(APPEND ninja "build compile-alone/${stamp}.ok: alone ${source_escaped}\n"
                      "  compile = ${compile}\n")
  list(APPEND stamps "compile-alone/${stamp}.ok")
  math(EXPR to_check "${to_check} + 1")
endforeach()

# Written only when it changes, so ninja keeps what it knows of the files already checked.
set(dir "${ZQ_BUILD}/compile-alone")
set(written "")
if(EXISTS "${dir}/build.ninja")
  file(READ "${dir}/build.ninja" written)
endif()
if(NOT written STREQUAL ninja)
  file(WRITE "${dir}/build.ninja" "${ninja}")
endif()

list(LENGTH sources total)
if(total EQUAL 0)
  message("no batched file to compile alone")
  return()
endif()
if(NOT system_as_recorded)
  if(recorded_system)
    message("the system headers differ from those of ${record}: every file is compiled alone")
  else()
    message("${record} records no system headers: every file is compiled alone")
  endif()
endif()

if(to_check GREATER 0)
  if(NOT ZQ_JOBS)
    execute_process(COMMAND nproc OUTPUT_VARIABLE ZQ_JOBS OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  message("compiling ${to_check} of ${total} files alone, ${ZQ_JOBS} at a time; ${known} compiled alone as they are now")
  execute_process(COMMAND "${ZQ_NINJA}" -C "${workdir}" -f "${dir}/build.ninja" -k 0 -j ${ZQ_JOBS}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "a file does not compile alone (see above): it lacks an include that an earlier file of "
                        "its batch supplied")
  endif()
else()
  message("all ${total} files compiled alone as they are now (${record})")
endif()

# Every file compiles alone: the record takes in the system headers the compiles of this run
# read (those of the record still hold, so they stay), then every file's digest.
set(system "")
if(system_as_recorded)
  set(system ${recorded_system})
endif()
foreach(header IN LISTS system)
  set("listed_${header}" TRUE)
endforeach()
if(stamps)
  execute_process(COMMAND "${ZQ_NINJA}" -C "${workdir}" -f "${dir}/build.ninja" -t deps ${stamps}
                  OUTPUT_FILE "${dir}/deps.txt" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ninja could not list the headers the compiles read")
  endif()
  file(STRINGS "${dir}/deps.txt" read REGEX "^    /")
  foreach(path IN LISTS read)
    string(SUBSTRING "${path}" 4 -1 path)
    if(NOT DEFINED "listed_${path}")
      set("listed_${path}" TRUE)
      string(FIND "${path}/" "${ZQ_SOURCE}/" at_source)
      string(FIND "${path}/" "${ZQ_BUILD}/" at_build)
      if(NOT at_source EQUAL 0 AND NOT at_build EQUAL 0)
        list(APPEND system "${path}")
      endif()
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES system)
list(SORT system)
zq_system_digest("${system}" system_digest)
string(CONCAT text "# Files that compiled alone, each by a digest of all the compile read (cmake/CompileAlone.cmake);\n"
         "# written by the test includes/EachFileAlone when every file compiles alone.\n"
         "system-digest ${system_digest}\n")
foreach(header IN LISTS system)
  string(APPEND text "system-header ${header}\n")
endforeach()
string(APPEND text "${new_record}")
set(old "")
if(EXISTS "${record}")
  file(READ "${record}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${record}" "${text}")
  message("${record} written anew")
endif()
