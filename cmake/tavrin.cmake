# Helpers shared by the layer folders.

# tavrin_sources(<out-var> <dir> [EXCLUDE <regex>...]): every .cpp under <dir>,
# picked up again whenever a file is added, so new code needs no list edits.
function(tavrin_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A static layer library whose sources are every .cpp under the folder.
# With no sources yet it is an INTERFACE library, so dependants link it the same way.
# BATCH n compiles its sources n to a translation unit (tavrin_unity_sources).
function(tavrin_layer name dir)
  cmake_parse_arguments(ARG "" "BATCH" "EXCLUDE;PUBLIC_LIBS" ${ARGN})
  tavrin_sources(srcs ${dir} EXCLUDE ${ARG_EXCLUDE})
  if(srcs AND ARG_BATCH)
    tavrin_unity_sources(srcs ${name} ${ARG_BATCH} ${srcs})
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# tavrin_unity_sources(<out-var> <name> <batch-size> <file>...): the files
# compiled together, <batch-size> to a translation unit (1: each alone), so
# that what they all include (the standard library, GoogleTest, JSON, gtkmm)
# is parsed, and what it instantiates is compiled, once a batch rather than
# once a file. CMake's
# own UNITY_BUILD names the files by absolute path, which would tie every
# object to one checkout and defeat ccache in another (CI's fresh clone): these
# batch files name them relative to themselves, so their text, and the paths
# the compiler records, are the same in every checkout. A batch file is
# rewritten only when its list changes.
function(tavrin_unity_sources out name batch)
  set(files ${ARGN})
  if(batch LESS_EQUAL 1)
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  list(SORT files)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(result)
  set(text "")
  set(count 0)
  set(index 0)
  list(LENGTH files total)
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel ${dir} ${f})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL batch OR total EQUAL 0)
      set(batch_file ${dir}/${name}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} CONTENT "// Generated: a batch of sources compiled as one.\n${text}" @ONLY)
      list(APPEND result ${batch_file})
      set(text "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  # GCC takes a file it includes for a header, and warns where a definition
  # outside the file's anonymous namespace uses a type inside it (a TEST_F on
  # its fixture, a coroutine's frame): a fault in a header, none in a source
  # compiled in a batch.
  set_source_files_properties(${result} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  # The sources stay in the target as headers only, for editors and for
  # CMake's file dependencies.
  set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${result} ${files} PARENT_SCOPE)
endfunction()
