# Sources of one system only live in a folder named after it: posix/ or win32/. Drops those of
# the other system from a list of sources.
if(WIN32)
  set(LUMADECK_OTHER_SYSTEM_DIR posix)
else()
  set(LUMADECK_OTHER_SYSTEM_DIR win32)
endif()
macro(lumadeck_keep_own_system_sources var)
  list(FILTER ${var} EXCLUDE REGEX "/${LUMADECK_OTHER_SYSTEM_DIR}/")
endmacro()

# lumadeck_add_test_suite(<name> LIBS <libs...>)
# Builds every *.cpp of the calling folder into one GoogleTest executable <name> and registers
# its tests with CTest. A folder with its own test_main.cpp (for example one that creates a Qt
# application first) links plain gtest instead of gtest_main.
function(lumadeck_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/posix/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp")
  lumadeck_keep_own_system_sources(sources)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp")
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # Helpers that several suites share.
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  target_compile_definitions(${name} PRIVATE
    LUMADECK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    LUMADECK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(CMAKE_CROSSCOMPILING)
    # Every start of a Windows program under Wine costs a second or more: the suite runs whole,
    # as one test, through the emulator the toolchain names.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# lumadeck_add_library(<name> [LIBS <libs...>]): one library from every *.cpp of the calling
# folder; the folder is its public include path.
function(lumadeck_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp")
  lumadeck_keep_own_system_sources(sources)
  if(NOT sources)
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LIBS} ${ARG_PRIVATE_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
