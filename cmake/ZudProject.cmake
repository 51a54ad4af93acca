# Common settings for every target of the project.

set(CMAKE_AUTOMOC ON)

function(zud_common_properties target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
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
endfunction()

# zud_add_executable(name SOURCES ... [LINK ...])
function(zud_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  zud_common_properties(${name})
endfunction()

# zud_add_test(name [GUI] SOURCES ... [LINK ...]): one GoogleTest executable per module,
# each test registered with ctest; GUI suites get a QApplication on the offscreen platform.
function(zud_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(main zud_testmain_gui)
  else()
    set(main zud_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} ${main} GTest::gtest GTest::gmock)
  zud_common_properties(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
