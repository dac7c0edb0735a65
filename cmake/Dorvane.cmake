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

# dv_library(<target> [DEPS <libs...>] [INCLUDES <dirs...>] [EXCLUDE <file names...>])
# Static library of every .cpp/.h below the current source folder, except main.cpp,
# library.cpp and the names given in EXCLUDE.
function(dv_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;INCLUDES" ${ARGN})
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

# dv_fuzz_target(<name> SOURCES <files> DEPS <libs> CORPUS <dir> [MAX_SECONDS <n>])
# A fuzz entry point LLVMFuzzerTestOneInput. With DV_FUZZ and clang it is a libFuzzer binary;
# otherwise it is linked with a driver that replays every file of the corpus, and CTest runs
# that replay under the sanitizers, each input within MAX_SECONDS (default 10).
function(dv_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;MAX_SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MAX_SECONDS)
    set(ARG_MAX_SECONDS 10)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(DV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME ${name}.replay COMMAND ${name} --max-seconds=${ARG_MAX_SECONDS} ${ARG_CORPUS})
    set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${DV_TEST_ENV}")
  endif()
endfunction()
