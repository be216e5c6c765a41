# Sources of one system only live in a folder named after it: posix/ or win32/ (and qt/ and
# x11/ for the toolkit and window system of the Linux program). Drops those of the other system
# from a list of sources; without Qt, the toolkit's folders as well.
if(WIN32)
  set(LUMADECK_OTHER_SYSTEM_DIR "(posix|qt|x11)")
elseif(LUMADECK_WITH_QT)
  set(LUMADECK_OTHER_SYSTEM_DIR win32)
else()
  set(LUMADECK_OTHER_SYSTEM_DIR "(win32|qt|x11)")
endif()
macro(lumadeck_keep_own_system_sources var)
  list(FILTER ${var} EXCLUDE REGEX "/${LUMADECK_OTHER_SYSTEM_DIR}/")
endmacro()

# lumadeck_add_test_suite(<name> [FOLDER <folder>] [WITHOUT_TOOLKIT] LIBS <libs...>
#                         [POSIX_ONLY <files...>])
# Builds every *.cpp of the calling folder into one GoogleTest executable <name> and registers
# its tests with CTest. FOLDER and WITHOUT_TOOLKIT split a toolkit's tests into a suite of
# their own, as lumadeck_add_library does with the sources. A folder with its own test_main.cpp (for example one that creates a Qt
# application first; it may live in a system's subfolder) links plain gtest instead of
# gtest_main. POSIX_ONLY names test files of the folder that test the POSIX side only (the
# hive file, libjpeg's options) and are left out of the Windows build.
function(lumadeck_add_test_suite name)
  cmake_parse_arguments(ARG "WITHOUT_TOOLKIT" "FOLDER" "LIBS;POSIX_ONLY" ${ARGN})
  if(ARG_FOLDER)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp")
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/posix/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/qt/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp")
    lumadeck_keep_own_system_sources(sources)
    if(ARG_WITHOUT_TOOLKIT)
      list(FILTER sources EXCLUDE REGEX "/(qt|x11)/")
    endif()
  endif()
  if(WIN32)
    foreach(file IN LISTS ARG_POSIX_ONLY)
      list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set(own_main ${sources})
  list(FILTER own_main INCLUDE REGEX "/test_main\\.cpp$")
  if(own_main)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # Files in posix/ and win32/ include the folder's shared test headers; helpers that several
  # suites share live in tests/support.
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}"
    "${CMAKE_SOURCE_DIR}/tests/support")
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

# lumadeck_add_library(<name> [FOLDER <folder>] [WITHOUT_TOOLKIT] [LIBS <libs...>]
#                      [PRIVATE_LIBS <libs...>])
# One library from every *.cpp of the calling folder and its subfolders (of this system).
# Includes are rooted at src/ ("platform/Bitmap.h"), so a header always names its layer.
# FOLDER builds the library from that subfolder alone: a toolkit's side of a layer (qt, x11)
# is a library of its own, which WITHOUT_TOOLKIT then leaves out of the layer's library.
function(lumadeck_add_library name)
  cmake_parse_arguments(ARG "WITHOUT_TOOLKIT" "FOLDER" "LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_FOLDER)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp")
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*/posix/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/*/qt/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*/win32/*.cpp")
    lumadeck_keep_own_system_sources(sources)
    if(ARG_WITHOUT_TOOLKIT)
      list(FILTER sources EXCLUDE REGEX "/(qt|x11)/")
    endif()
  endif()
  if(NOT sources)
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_LIBS} ${ARG_PRIVATE_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
