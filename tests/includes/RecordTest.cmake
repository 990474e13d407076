# includes/RecordFollowsChanges: the compile-alone check (cmake/CompileAlone.cmake) on a small
# tree of its own. A file recorded as compiling alone is compiled again, and fails, when the file,
# a header it reaches through another, or a header that would now be found first changes; it is
# not compiled again while nothing it reads is other than when it last compiled alone.
#
# Inputs: ZQ_SCRIPT (CompileAlone.cmake), ZQ_NINJA, ZQ_COMPILER, ZQ_WORK (a folder to use).

set(top "${ZQ_WORK}/tree")
file(REMOVE_RECURSE "${top}")
set(build "${top}/build")
file(MAKE_DIRECTORY "${build}")

file(WRITE "${top}/src/Amount.h" "#pragma once\n#include \"Kind.h\"\ninline int amount() { return 1; }\n")
file(WRITE "${top}/src/Kind.h" "#pragma once\nstruct Kind { int code = 0; };\n")
file(WRITE "${top}/src/sub/Use.cpp" "#include \"Amount.h\"\nint use() { Kind k; return k.code + amount(); }\n")
file(WRITE "${top}/src/Other.cpp" "#include <string>\nint other() { return int(std::string(\"x\").size()); }\n")
set(unit "${build}/batch_0.cpp")
file(WRITE "${unit}" "#include \"Other.cpp\"\n#include \"sub/Use.cpp\"\n")
file(WRITE "${build}/compile_commands.json"
     "[{\"directory\": \"${build}\", \"file\": \"${unit}\",\n"
     "  \"command\": \"${ZQ_COMPILER} -I${top}/src -std=c++20 -o batch_0.o -c ${unit}\"}]\n")
file(WRITE "${build}/batched.txt" "${unit}|${top}/src/sub/Use.cpp\n")

# Runs the check; `expect` is the line it must print, and whether it must pass.
function(check what expect passes)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DZQ_SOURCE=${top} -DZQ_BUILD=${build} -DZQ_LIST=${build}/batched.txt
                          -DZQ_NINJA=${ZQ_NINJA} -DZQ_JOBS=1 -P "${ZQ_SCRIPT}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  set(all "${out}${err}")
  string(FIND "${all}" "${expect}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: expected \"${expect}\" in:\n${all}")
  endif()
  if(passes AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what}: the check failed:\n${all}")
  elseif(NOT passes AND result EQUAL 0)
    message(FATAL_ERROR "${what}: the check passed:\n${all}")
  endif()
  message(STATUS "${what}: as expected")
endfunction()

set(compiles "compiling 1 of 1 files alone")
set(known "all 1 files compiled alone as they are now")
set(fails "a file does not compile alone")

check("first run" "${compiles}" TRUE)
if(NOT EXISTS "${top}/cmake/CompiledAlone.txt")
  message(FATAL_ERROR "no record written")
endif()
check("nothing changed" "${known}" TRUE)
# The ninja file and its log go: only the record says the file is known.
file(REMOVE_RECURSE "${build}/compile-alone")
check("a fresh build folder" "${known}" TRUE)

# A header reached through another loses what the file needs.
file(WRITE "${top}/src/Kind.h" "#pragma once\n")
check("a header two includes down changed" "${fails}" FALSE)
file(WRITE "${top}/src/Kind.h" "#pragma once\nstruct Kind { int code = 0; };\n")
check("the header put back" "${known}" TRUE)

# The file itself leans on what only the batch's first file includes.
file(WRITE "${top}/src/sub/Use.cpp"
     "#include \"Amount.h\"\nint use() { Kind k; return k.code + amount() + int(std::string().size()); }\n")
check("the file changed" "${fails}" FALSE)
file(WRITE "${top}/src/sub/Use.cpp" "#include \"Amount.h\"\nint use() { Kind k; return k.code + amount(); }\n")
check("the file put back" "${known}" TRUE)

# A header beside the file now found before the one on the -I path.
file(WRITE "${top}/src/sub/Amount.h" "#pragma once\n")
check("a header found first" "${fails}" FALSE)
file(REMOVE "${top}/src/sub/Amount.h")
check("the new header gone" "${known}" TRUE)

# A system header the compile read differs from the record's.
file(READ "${top}/cmake/CompiledAlone.txt" record)
string(REGEX REPLACE "system-digest [0-9a-f]+" "system-digest 0" record "${record}")
file(WRITE "${top}/cmake/CompiledAlone.txt" "${record}")
check("the system headers changed" "every file is compiled alone" TRUE)
check("and recorded again" "${known}" TRUE)
file(REMOVE_RECURSE "${top}")
