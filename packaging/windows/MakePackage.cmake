# Makes the Windows installer and the portable zip from a build (cmake -P, called by the
# windows_package target). Stages the files of the Lumadeck folder, writes the lists the NSIS
# script installs and removes, and runs makensis.
#
# -DSAVER=<Lumadeck.scr or empty> -DHELP_DIR=<help/> -DCHM=<Lumadeck.chm or empty>
# -DSAMPLES_DIR=<samples of the host build> -DOUT_DIR=<folder> -DVERSION=<x.y>
# -DNSI=<Lumadeck.nsi> -DMAKENSIS=<makensis>
cmake_minimum_required(VERSION 3.25)

foreach(var HELP_DIR SAMPLES_DIR OUT_DIR VERSION NSI MAKENSIS)
  if(NOT ${var})
    message(FATAL_ERROR "MakePackage.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${SAMPLES_DIR}/.stamp")
  message(FATAL_ERROR "MakePackage.cmake: no sample pictures in ${SAMPLES_DIR}; build them "
    "first with the Linux build (scripts/build.sh windows-package does)")
endif()

set(stage "${OUT_DIR}/stage/Lumadeck")
file(REMOVE_RECURSE "${OUT_DIR}/stage")
file(MAKE_DIRECTORY "${stage}/pages" "${stage}/samples")

if(SAVER)
  file(COPY_FILE "${SAVER}" "${stage}/Lumadeck.scr")
else()
  message(WARNING "MakePackage.cmake: this build makes no Lumadeck.scr; packaging the rest")
endif()
file(COPY_FILE "${HELP_DIR}/Lumadeck.htm" "${stage}/Lumadeck.htm")
file(GLOB pages "${HELP_DIR}/pages/*")
file(COPY ${pages} DESTINATION "${stage}/pages")
if(CHM AND EXISTS "${CHM}")
  file(COPY_FILE "${CHM}" "${stage}/Lumadeck.chm")
endif()
# Only the samples of the formats the Windows program reads (its format table: JPEG, GIF, BMP
# and, through the system, PNG and TIFF).
file(GLOB samples "${SAMPLES_DIR}/*")
foreach(sample IN LISTS samples)
  get_filename_component(ext "${sample}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  if(ext MATCHES "^\\.(jpg|jpeg|gif|bmp|png|tif|tiff)$")
    file(COPY "${sample}" DESTINATION "${stage}/samples")
  endif()
endforeach()

# The lists for the NSIS script: every staged file by name, and its folders, deepest first.
file(GLOB_RECURSE staged RELATIVE "${stage}" "${stage}/*")
list(SORT staged)
set(install "")
set(remove "")
set(folders "")
foreach(rel IN LISTS staged)
  string(REPLACE "/" "\\" win "${rel}")
  string(REPLACE "$" "$$" win "${win}")
  get_filename_component(dir "${rel}" DIRECTORY)
  if(dir AND NOT dir IN_LIST folders)
    list(APPEND folders "${dir}")
    string(REPLACE "/" "\\" windir "${dir}")
    string(APPEND install "  CreateDirectory \"$INSTDIR\\${windir}\"\n")
  endif()
  string(APPEND install "  File \"/oname=$INSTDIR\\${win}\" \"${stage}/${rel}\"\n")
  string(APPEND remove "  Delete \"$INSTDIR\\${win}\"\n")
endforeach()
list(SORT folders ORDER DESCENDING)
foreach(dir IN LISTS folders)
  string(REPLACE "/" "\\" windir "${dir}")
  string(APPEND remove "  RMDir \"$INSTDIR\\${windir}\"\n")
endforeach()
file(WRITE "${OUT_DIR}/files.nsh"
  "; Made by MakePackage.cmake from ${stage}\n"
  "!macro InstallFiles\n${install}!macroend\n"
  "!macro RemoveFiles\n${remove}!macroend\n")

set(setup "${OUT_DIR}/Lumadeck-${VERSION}-Setup.exe")
set(defines -DVERSION=${VERSION} "-DFILES=${OUT_DIR}/files.nsh" "-DOUTFILE=${setup}")
if(SAVER)
  list(APPEND defines -DHAVE_SAVER)
endif()
execute_process(COMMAND "${MAKENSIS}" -V2 -NOCD ${defines} "${NSI}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis failed (${status})")
endif()

# The portable zip: the same Lumadeck folder, to unpack anywhere.
set(zip "${OUT_DIR}/Lumadeck-${VERSION}-portable.zip")
file(REMOVE "${zip}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip Lumadeck
  WORKING_DIRECTORY "${OUT_DIR}/stage" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${zip}")
endif()
message(STATUS "Windows package: ${setup}")
message(STATUS "Windows package: ${zip}")
