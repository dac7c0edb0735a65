# Build helpers shared by every folder.
#
# Sources are picked up by globbing, so adding a file to a folder needs no CMake edit.
# A folder without any .cpp yet becomes an INTERFACE library so that its dependents still link.

include_guard(GLOBAL)

# The fuzz build: libFuzzer steers by the coverage of the code it exercises, so every library
# of the tree is compiled with coverage instrumentation, not only the fuzz entry points (which
# dv_fuzz_target links with the fuzzer itself). Included before any folder is added, so that
# the option reaches every target.
if(DV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# dv_library(<target> [DEPS <libs...>] [INCLUDES <dirs...>] [EXCLUDE <file names...>]
#            [ONLY <file names...>])
# Static library of every .cpp/.h below the current source folder, except main.cpp,
# library.cpp and the names given in EXCLUDE; with ONLY, of the named files alone.
function(dv_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;INCLUDES;ONLY" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(kept)
  set(has_cpp FALSE)
  foreach(f IN LISTS srcs)
    get_filename_component(n ${f} NAME)
    if(n STREQUAL "main.cpp" OR n STREQUAL "library.cpp")
      continue()
    endif()
    list(FIND ARG_EXCLUDE ${n} idx)
    if(NOT idx EQUAL -1)
      continue()
    endif()
    if(ARG_ONLY AND NOT n IN_LIST ARG_ONLY)
      continue()
    endif()
    list(APPEND kept ${f})
    if(n MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${kept})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_INCLUDES})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${ARG_INCLUDES})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# dv_forbid_links(<target> FORBID <libs...>)
# Fails the configuration when the target links one of the libraries, itself or through any
# library it links. Called once every target is defined.
function(dv_forbid_links target)
  cmake_parse_arguments(ARG "" "" "FORBID" ${ARGN})
  set(todo ${target})
  set(seen)
  set(via_${target} "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    set(libs)
    if(aliased)
      list(APPEND libs ${aliased})
    else()
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${t} LINK_LIBRARIES)
        if(direct)
          list(APPEND libs ${direct})
        endif()
      endif()
      get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND libs ${interface})
      endif()
    endif()
    foreach(lib IN LISTS libs)
      # "$<LINK_ONLY:x>" still links x; other expressions name no library of ours.
      if(lib MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        set(lib ${CMAKE_MATCH_1})
      elseif(lib MATCHES "^\\$<")
        continue()
      endif()
      if(NOT lib IN_LIST seen)
        list(APPEND todo ${lib})
        if(NOT DEFINED via_${lib})
          set(via_${lib} "${via_${t}} ${t}")
        endif()
      endif()
    endforeach()
  endwhile()
  foreach(f IN LISTS ARG_FORBID)
    if(f IN_LIST seen)
      message(FATAL_ERROR "${target} must not link ${f}; it does through:${via_${f}}")
    endif()
  endforeach()
endfunction()

# dv_program(<target> <output name> DEPS <libs...>)
# An executable of the program directory, built from main.cpp of the current folder
# when that file exists.
function(dv_program target outname)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${outname})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    if(COMMAND dv_version_block)
      dv_version_block(${target} ${outname})
    endif()
  endif()
endfunction()

# dv_shared_library(<target> <output name> DEPS <libs...>)
# A companion library lib<Name>.so in the program directory, built from library.cpp of the
# current folder (its extern "C" entry points) when that file exists.
function(dv_shared_library target outname)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/library.cpp)
    add_library(${target} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/library.cpp)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${outname})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    # The library's own copies of core and the platform layer stay private to it: only its
    # entry points are exported, so that no symbol of the host binds to them or they to it.
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
    if(COMMAND dv_version_block)
      dv_version_block(${target} ${outname})
    endif()
  endif()
endfunction()

# dv_test(<target> DEPS <libs...>)
# One GoogleTest executable of every .cpp in the current test folder; each test case becomes
# a CTest test. Tests run offscreen, with their own registry, config and runtime folders.
function(dv_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h)$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return()
  endif()
  add_executable(${target} ${srcs})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${target} PRIVATE dv_test_support ${ARG_DEPS} GTest::gmock GTest::gtest)
  target_compile_definitions(${target} PRIVATE
      DV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      DV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
      DV_PROGDIR="${DV_PROGDIR}/")
  # The test environment is set up by the test executable itself (tests/support/TestMain.cpp):
  # a list-valued ENVIRONMENT does not survive test discovery.
  gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# dv_fuzz_target(<name> SOURCES <files> DEPS <libs> CORPUS <dir> [REPLAY <dir>]
#                [MAX_SECONDS <n>])
# A fuzz entry point LLVMFuzzerTestOneInput. With DV_FUZZ and clang it is a libFuzzer binary;
# otherwise it is linked with a driver that replays every file of the corpus and of REPLAY, and
# CTest runs that replay under the sanitizers, each input within MAX_SECONDS (default 10).
# REPLAY holds inputs that are no seeds for the fuzzer (large reproducers of slow inputs).
function(dv_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;REPLAY;MAX_SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MAX_SECONDS)
    set(ARG_MAX_SECONDS 10)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  add_dependencies(dv_fuzz_targets ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(DV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME ${name}.replay
             COMMAND ${name} --max-seconds=${ARG_MAX_SECONDS} ${ARG_CORPUS} ${ARG_REPLAY})
    set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${DV_TEST_ENV}")
  endif()
endfunction()
