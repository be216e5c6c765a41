# GoogleTest for a cross build, compiled from Debian's sources (package libgtest-dev) with the
# cross compiler, under the names find_package(GTest) gives on the build machine.
set(LUMADECK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS "${LUMADECK_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest's sources are missing (${LUMADECK_GOOGLETEST_SOURCE}); "
    "install libgtest-dev")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${LUMADECK_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock)
  if(NOT TARGET GTest::${lib}) # newer GoogleTest releases name them so themselves
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
