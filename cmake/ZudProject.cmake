# Common settings for every target of the project.

set(CMAKE_AUTOMOC ON)

function(zud_common_properties target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
  if(ZUD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# zud_add_library(name SOURCES ... [LINK ...])
function(zud_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  zud_common_properties(${name})
  if(name MATCHES "_ui$" OR name STREQUAL "zud_app")
    zud_use_pch(${name} ui)
  else()
    zud_use_pch(${name} core)
  endif()
endfunction()

# zud_add_executable(name SOURCES ... [LINK ...])
function(zud_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  zud_common_properties(${name})
endfunction()

# zud_add_test(name [GUI] [SLOW] [MAIN target] [TIMEOUT seconds] [SHARDS n] SOURCES ... [LINK ...]):
# one GoogleTest executable per module. Its cases run in SHARDS processes (1 unless given), each a
# ctest test "name/i" (or "name" alone) that runs its share of the cases in one process, so that a
# test process starts, and copies the run's shared site, once per share rather than once per case.
# GUI suites get a QApplication on the offscreen platform; MAIN names another entry point (a
# library with main) instead. SLOW labels the tests "slow" (`ctest -LE slow` leaves them out).
# Every test has a time limit (TIMEOUT per process, 240 s unless given), so that a hanging test
# fails instead of CI.
function(zud_add_test name)
  cmake_parse_arguments(ARG "GUI;SLOW" "MAIN;TIMEOUT;SHARDS" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 240)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_MAIN)
    set(main ${ARG_MAIN})
  elseif(ARG_GUI)
    set(main zud_testmain_gui)
  else()
    set(main zud_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} ${main} GTest::gtest GTest::gmock)
  zud_common_properties(${name})
  if(ARG_GUI OR ARG_MAIN)
    zud_use_pch(${name} test_ui)
  else()
    zud_use_pch(${name} test_core)
  endif()
  set(labels unit)
  if(ARG_SLOW)
    set(labels slow)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(ARG_SHARDS GREATER 1)
      set(test ${name}/${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZUD_TEST_SITE=${ZUD_TEST_SITE_DIR};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
      FIXTURES_REQUIRED zud_test_site
      TIMEOUT ${ARG_TIMEOUT}
      LABELS ${labels})
  endforeach()
endfunction()

# zud_add_fuzz_target(name SOURCES ... [LINK ...]): a libFuzzer executable, built only with ZUD_FUZZ.
function(zud_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  zud_common_properties(${name})
endfunction()

# zud_version_data(target [FILE_DESCRIPTION text] [FILE_VERSION a.b.c.d] [PRODUCT_NAME text] ...):
# compiles version data into the target's file, in the ELF section "zud_version" that the
# program's version reader finds in any file it is pointed at. The fields are those of a
# version resource: COMPANY_NAME, FILE_DESCRIPTION, FILE_VERSION, INTERNAL_NAME,
# LEGAL_COPYRIGHT, LEGAL_TRADEMARKS, ORIGINAL_FILENAME, PRODUCT_NAME, PRODUCT_VERSION, COMMENTS.
function(zud_version_data target)
  set(fields CompanyName FileDescription FileVersion InternalName LegalCopyright LegalTrademarks
             OriginalFilename ProductName ProductVersion Comments)
  set(keywords COMPANY_NAME FILE_DESCRIPTION FILE_VERSION INTERNAL_NAME LEGAL_COPYRIGHT LEGAL_TRADEMARKS
               ORIGINAL_FILENAME PRODUCT_NAME PRODUCT_VERSION COMMENTS)
  cmake_parse_arguments(ARG "" "${keywords}" "" ${ARGN})
  set(ZUD_VERSION_PAIRS "")
  foreach(field keyword IN ZIP_LISTS fields keywords)
    if(DEFINED ARG_${keyword})
      string(REPLACE "\\" "\\\\" value "${ARG_${keyword}}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(APPEND ZUD_VERSION_PAIRS "    \"${field}\" \"\\0\" \"${value}\" \"\\0\"\n")
    endif()
  endforeach()
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_data.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/VersionData.cpp.in" "${generated}" @ONLY)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
