# Compiles a target's .cpp files in batches: each batch is one generated unit that includes its
# files by their path under `root`, a directory on the include path. The unit's text is then the
# same in every checkout, so the compiler cache serves one clone's objects to another (units
# naming absolute paths, as CMake's own unity build writes them, never hit in a second clone).
function(zq_batch_sources target root size)
  get_target_property(sources ${target} SOURCES)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(count 0)
  set(batch 0)
  set(content "")
  set(units "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${root} OUTPUT_VARIABLE relative)
    string(APPEND content "#include \"${relative}\"\n")
    # Still listed, so editors and the moc scan see it, but compiled only through its unit.
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    # A file after the first of its batch may lean on an include of the files before it: the
    # check that each compiles alone (cmake/CompileAlone.cmake) needs to know which unit compiles
    # it. The first is compiled as if alone already.
    if(count GREATER 0)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE absolute)
      set_property(GLOBAL APPEND PROPERTY ZQ_BATCHED_SOURCES "${dir}/batch_${batch}.cpp|${absolute}")
    endif()
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      file(CONFIGURE OUTPUT ${dir}/batch_${batch}.cpp CONTENT "${content}" @ONLY)
      list(APPEND units ${dir}/batch_${batch}.cpp)
      math(EXPR batch "${batch} + 1")
      set(count 0)
      set(content "")
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/batch_${batch}.cpp CONTENT "${content}" @ONLY)
    list(APPEND units ${dir}/batch_${batch}.cpp)
  endif()
  target_sources(${target} PRIVATE ${units})
endfunction()
