# Writes the help page of one system. help/Lumadeck.htm holds the text of both: what only Linux
# shows stands between <!--linux--> and <!--/linux-->, what only Windows shows inside a comment
# opened by "<!--windows" and closed by "windows-->", so that the page read as it is in a
# browser is the Linux page. Run as a script:
#   cmake -DINPUT=<Lumadeck.htm> -DOUTPUT=<page to write> -DSYSTEM=linux|windows
#         -P HelpForSystem.cmake
# The output is only rewritten when it changes (the compiled help depends on it).
cmake_minimum_required(VERSION 3.25)
foreach(var INPUT OUTPUT SYSTEM)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "HelpForSystem.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT SYSTEM MATCHES "^(linux|windows)$")
  message(FATAL_ERROR "HelpForSystem.cmake: SYSTEM must be linux or windows, not '${SYSTEM}'")
endif()

file(READ "${INPUT}" page)

# Takes every part from open to close out of text; keep_inside keeps what stands between the
# markers, otherwise the part goes whole. A marker without its partner is an error of the page.
function(take_parts out text open close keep_inside)
  set(result "")
  while(TRUE)
    string(FIND "${text}" "${open}" start)
    if(start EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${start} before)
    string(LENGTH "${open}" open_length)
    math(EXPR inside_start "${start} + ${open_length}")
    string(SUBSTRING "${text}" ${inside_start} -1 rest)
    string(FIND "${rest}" "${close}" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${INPUT}: '${open}' without '${close}'")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} inside)
    string(FIND "${inside}" "${open}" nested)
    if(NOT nested EQUAL -1)
      message(FATAL_ERROR "${INPUT}: '${open}' opened again before '${close}'")
    endif()
    string(LENGTH "${close}" close_length)
    math(EXPR after_start "${end} + ${close_length}")
    string(SUBSTRING "${rest}" ${after_start} -1 text)
    string(APPEND result "${before}")
    if(keep_inside)
      string(APPEND result "${inside}")
    endif()
  endwhile()
  string(FIND "${text}" "${close}" stray)
  if(NOT stray EQUAL -1)
    message(FATAL_ERROR "${INPUT}: '${close}' without '${open}'")
  endif()
  string(APPEND result "${text}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# A Windows part starts with a line break after its marker and ends with one before it; those
# belong to the markers.
if(SYSTEM STREQUAL "windows")
  take_parts(page "${page}" "<!--linux-->" "<!--/linux-->" FALSE)
  take_parts(page "${page}" "<!--windows\n" "\nwindows-->" TRUE)
else()
  take_parts(page "${page}" "<!--linux-->" "<!--/linux-->" TRUE)
  take_parts(page "${page}" "<!--windows\n" "\nwindows-->" FALSE)
endif()

set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL page)
  file(WRITE "${OUTPUT}" "${page}")
endif()
