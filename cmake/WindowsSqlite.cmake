# SQLite for the Windows build (the picture index), which Debian does not ship for MinGW: its
# single-file source, made by scripts/fetch-sqlite.sh from Debian's source package of the same
# version as the build machine's libsqlite3-dev, compiled here as a static library under the
# name find_package(SQLite3) gives on Linux. The source lives in a cache folder outside the tree
# and is fetched when it is missing.
set(LUMADECK_SQLITE_SOURCE "" CACHE PATH
  "Folder with sqlite3.c and sqlite3.h (empty: made by scripts/fetch-sqlite.sh)")
set(sqlite_dir "${LUMADECK_SQLITE_SOURCE}")
if(NOT sqlite_dir OR NOT EXISTS "${sqlite_dir}/sqlite3.c")
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-sqlite.sh"
    OUTPUT_VARIABLE fetched RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "SQLite's source for the Windows build could not be made "
      "(scripts/fetch-sqlite.sh)")
  endif()
  string(REGEX REPLACE ".*\n" "" sqlite_dir "${fetched}")
endif()
if(NOT EXISTS "${sqlite_dir}/sqlite3.c" OR NOT EXISTS "${sqlite_dir}/sqlite3.h")
  message(FATAL_ERROR "No sqlite3.c and sqlite3.h in ${sqlite_dir}")
endif()
message(STATUS "SQLite for Windows from ${sqlite_dir}")

add_library(lumadeck_sqlite STATIC "${sqlite_dir}/sqlite3.c")
target_include_directories(lumadeck_sqlite SYSTEM PUBLIC "${sqlite_dir}")
# Serialized threading as Debian builds it; no loadable extensions (the index loads none).
target_compile_definitions(lumadeck_sqlite PRIVATE SQLITE_THREADSAFE=1
  SQLITE_OMIT_LOAD_EXTENSION=1 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_DQS=0)
# Third-party code: its warnings are not ours to mend.
target_compile_options(lumadeck_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS lumadeck_sqlite)
