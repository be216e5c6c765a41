# Builds the compiled help file Lumadeck.chm from the help page and its pictures with Free
# Pascal's CHM compiler (chmcmd). Run as a script:
#   cmake -DHELP_DIR=<folder with Lumadeck.htm and pages/> -DWORK_DIR=<scratch folder>
#         -DOUTPUT=<path of the .chm> -DCHMCMD=<chmcmd> -P CompiledHelp.cmake
# The table of contents is made from the page's title and its section headings (<h2 id="...">),
# so it follows the page as it changes.
cmake_minimum_required(VERSION 3.25)
foreach(var HELP_DIR WORK_DIR OUTPUT CHMCMD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompiledHelp.cmake needs -D${var}=...")
  endif()
endforeach()

# HTML Help reads the table of contents in the help's code page (German: Windows-1252); the
# page's own letters beyond ASCII go in as character references.
function(to_html_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REPLACE "ä" "&auml;" text "${text}")
  string(REPLACE "ö" "&ouml;" text "${text}")
  string(REPLACE "ü" "&uuml;" text "${text}")
  string(REPLACE "Ä" "&Auml;" text "${text}")
  string(REPLACE "Ö" "&Ouml;" text "${text}")
  string(REPLACE "Ü" "&Uuml;" text "${text}")
  string(REPLACE "ß" "&szlig;" text "${text}")
  string(REPLACE "–" "&ndash;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/pages")
file(COPY "${HELP_DIR}/Lumadeck.htm" DESTINATION "${WORK_DIR}")
file(GLOB pictures RELATIVE "${HELP_DIR}" "${HELP_DIR}/pages/*.png")
foreach(picture IN LISTS pictures)
  file(COPY "${HELP_DIR}/${picture}" DESTINATION "${WORK_DIR}/pages")
endforeach()

file(READ "${HELP_DIR}/Lumadeck.htm" page)
string(REGEX MATCH "<title>([^<]*)</title>" _ "${page}")
set(page_title "${CMAKE_MATCH_1}")
to_html_text(title "${page_title}")
# The help window's title bar takes plain text.
string(REPLACE "–" "-" window_title "${page_title}")
string(REGEX MATCHALL "<h2 id=\"[^\"]+\">[^<]*</h2>" headings "${page}")

set(toc "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML><HEAD></HEAD><BODY>\n<UL>\n")
string(APPEND toc "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"${title}\">"
                  "<param name=\"Local\" value=\"Lumadeck.htm\"></OBJECT>\n<UL>\n")
foreach(heading IN LISTS headings)
  string(REGEX MATCH "<h2 id=\"([^\"]+)\">([^<]*)</h2>" _ "${heading}")
  set(anchor "${CMAKE_MATCH_1}")
  to_html_text(name "${CMAKE_MATCH_2}")
  string(APPEND toc "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"${name}\">"
                    "<param name=\"Local\" value=\"Lumadeck.htm#${anchor}\"></OBJECT>\n")
endforeach()
string(APPEND toc "</UL>\n</UL>\n</BODY></HTML>\n")
file(WRITE "${WORK_DIR}/Lumadeck.hhc" "${toc}")

set(project "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=Lumadeck.chm\n")
string(APPEND project "Contents file=Lumadeck.hhc\nDefault topic=Lumadeck.htm\n"
                      "Display compile progress=No\nLanguage=0x407 Deutsch (Deutschland)\n"
                      "Title=${window_title}\n\n[FILES]\nLumadeck.htm\n")
foreach(picture IN LISTS pictures)
  string(APPEND project "${picture}\n")
endforeach()
file(WRITE "${WORK_DIR}/Lumadeck.hhp" "${project}")

execute_process(COMMAND "${CHMCMD}" --verbosity 0 Lumadeck.hhp
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK_DIR}/Lumadeck.chm")
  message(FATAL_ERROR "chmcmd could not build Lumadeck.chm:\n${log}")
endif()
file(COPY_FILE "${WORK_DIR}/Lumadeck.chm" "${OUTPUT}" ONLY_IF_DIFFERENT)
