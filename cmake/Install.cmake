# cmake --install: the program with its help page, logo and sample pictures in
# <prefix>/lib/lumadeck/ (it finds them beside itself), <prefix>/bin/lumadeck as a link to it,
# the desktop entry of the options dialog, the man page and the XScreenSaver description.
include(GNUInstallDirs)

# Debian keeps architecture-independent program folders under lib/, not lib/<triplet>/.
set(LUMADECK_INSTALL_DIR "lib/lumadeck")

if(TARGET lumadeck)
  install(TARGETS lumadeck RUNTIME DESTINATION "${LUMADECK_INSTALL_DIR}")
  # Everything the build places beside the executable that belongs to it at run time.
  install(DIRECTORY "$<TARGET_FILE_DIR:lumadeck>/"
    DESTINATION "${LUMADECK_INSTALL_DIR}"
    FILES_MATCHING
      PATTERN "*.htm" PATTERN "*.png"
      PATTERN "samples/*"
      PATTERN ".stamp" EXCLUDE
      PATTERN "CMakeFiles" EXCLUDE)
  install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    file(CREATE_LINK \"../${LUMADECK_INSTALL_DIR}/lumadeck\" \"\${bindir}/lumadeck\" SYMBOLIC)
    message(STATUS \"Installing: \${bindir}/lumadeck -> ../${LUMADECK_INSTALL_DIR}/lumadeck\")
  ")
endif()

install(FILES data/lumadeck-settings.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES data/lumadeck.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES data/lumadeck.xml DESTINATION "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")

# MATE's screen saver lists it as a theme (screensavers-lumadeck). MATE and xsecurelock run
# savers only from their own folders under /usr/libexec, so with the prefix /usr the program is
# linked there too; xsecurelock starts its saver_<name> with no argument, in the window named by
# XSCREENSAVER_WINDOW.
install(FILES data/mate/lumadeck.desktop
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications/screensavers")
if(TARGET lumadeck)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      foreach(link xscreensaver/lumadeck xsecurelock/saver_lumadeck)
        set(path \"\$ENV{DESTDIR}/usr/libexec/\${link}\")
        get_filename_component(dir \"\${path}\" DIRECTORY)
        file(MAKE_DIRECTORY \"\${dir}\")
        file(CREATE_LINK \"../../${LUMADECK_INSTALL_DIR}/lumadeck\" \"\${path}\" SYMBOLIC)
        message(STATUS \"Installing: \${path} -> ../../${LUMADECK_INSTALL_DIR}/lumadeck\")
      endforeach()
    endif()
  ")
endif()
