# Shared compile settings for every target of the project.

if(TARVEK_SANITIZE)
  add_compile_options(-fsanitize=${TARVEK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARVEK_SANITIZE})
endif()

function(tarvek_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TARVEK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tarvek_library(NAME SOURCES... [DEPS libs...]): one static library per source folder.
function(tarvek_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tarvek_warnings(${name})
endfunction()

# tarvek_test(NAME SOURCES... DEPS libs... [LABELS label] [ENVIRONMENT VAR=value]): one
# GoogleTest program per test folder.
function(tarvek_test name)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TARVEK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                              TARVEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  tarvek_warnings(${name})
  if(ARG_LABELS STREQUAL "threaded")
    set_property(GLOBAL APPEND PROPERTY TARVEK_THREADED_TESTS ${name})
  endif()
  # LABELS: "threaded" for programs whose tests run threads (CI runs those under TSan).
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# Fuzz builds instrument every library for coverage and memory errors; the fuzz targets
# themselves link the libFuzzer driver (fuzz/CMakeLists.txt).
if(TARVEK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
