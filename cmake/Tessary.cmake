# tq_subsystem(name [LIBS ...] [OBJECTS ...] [DIRS ...] [EXCLUDE_DIRS ...]): a
# static library of every .cpp below the calling folder, or only of those
# below the subfolders DIRS, leaving out those below EXCLUDE_DIRS (a layer
# whose modules live in the folders of their topic). Headers sit beside their
# sources and are included from src/. OBJECTS (paths relative to the folder)
# stay out of the archive and form tq_<name>_objects, linked whole into every
# engine program: files that act only through static constructors, which
# nothing names.
function(tq_subsystem name)
  cmake_parse_arguments(ARG "" "" "LIBS;OBJECTS;DIRS;EXCLUDE_DIRS" ${ARGN})
  if(ARG_DIRS)
    set(sources "")
    foreach(dir ${ARG_DIRS})
      file(GLOB_RECURSE part CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
      list(APPEND sources ${part})
    endforeach()
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(dir ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(ARG_OBJECTS)
    list(TRANSFORM ARG_OBJECTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(REMOVE_ITEM sources ${ARG_OBJECTS})
    add_library(tq_${name}_objects OBJECT ${ARG_OBJECTS})
    target_include_directories(tq_${name}_objects PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(tq_${name}_objects PUBLIC TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(tq_${name} STATIC ${sources})
  target_include_directories(tq_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(tq_${name} PUBLIC TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(tq_${name} PRIVATE ${ARG_LIBS} Threads::Threads)
endfunction()

# tq_test_folder(label dir [LIBS ...] [SOURCES ...] [COST n] [APART]): one
# GoogleTest program of every .cpp in a tests/ folder (and SOURCES from
# others), each test carrying the folder's CTest label. APART compiles each
# file alone instead of in batches.
function(tq_test_folder label dir)
  cmake_parse_arguments(ARG "APART" "COST" "LIBS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(APPEND sources ${ARG_SOURCES})
  if(NOT sources)
    return()
  endif()
  set(target tests_${label})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tessary_engine tq_testsupport GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
  # The tests' own code is optimised for debugging: at -O2 the expanded test
  # macros took most of a clean build's compile time. The engine they test
  # keeps the build type's flags.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
  # GoogleTest's assertions are built to sit under an unbraced if; GCC's
  # dangling-else warning on them says nothing.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-else>)
  # Test files compile in batches of TQ_TEST_BATCH: GoogleTest and the
  # standard headers were parsed, and their templates made, once per file.
  # A file whose file-local names clash with a neighbour's is listed in
  # TQ_TEST_APART (tests/CMakeLists.txt) and compiles alone.
  if(TQ_TEST_BATCH GREATER 1 AND NOT ARG_APART)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TQ_TEST_BATCH})
    # A batch includes its files as if they were headers; a fixture deriving
    # from a file-local helper is not the header fault GCC warns about.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # COST starts a folder of long tests (the X sessions) early, before a
  # first run has measured them: started last, they alone kept ctest going.
  set(cost "")
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} ${cost}
    DISCOVERY_TIMEOUT 60)
  # The same program run whole as one process: every test must pass after
  # the ones before it, not only alone.
  add_test(NAME whole.${target} COMMAND ${target} --gtest_brief=1)
  # The longest tests of all: started first. A sanitizer build runs the X
  # sessions several times slower.
  set(whole_timeout 1500)
  if(SANITIZE)
    set(whole_timeout 4500)
  endif()
  set_tests_properties(whole.${target} PROPERTIES LABELS "whole;${label}" TIMEOUT ${whole_timeout} COST 1000)
endfunction()

# tq_bench(file): one Google Benchmark program per file in bench/.
function(tq_bench file)
  get_filename_component(stem ${file} NAME_WE)
  add_executable(bench_${stem} ${file})
  target_link_libraries(bench_${stem} PRIVATE tessary_engine benchmark::benchmark benchmark::benchmark_main)
endfunction()
