# The Debian package (cpack -G DEB, see scripts/build-deb.sh): everything cmake --install puts
# under /usr, with the run-time dependencies that dpkg-shlibdeps computes from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumadeck)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Lumadeck-Team <info@lumadeck.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture slideshow screen saver")
set(CPACK_PACKAGE_DESCRIPTION "Lumadeck shows the JPEG, BMP and GIF pictures of a folder tree, framed and
shadowed on a slowly dimming pile or in an album grid, fading them in over a
colour or a tiled texture. It runs on its own (lumadeck /s), under
XScreenSaver, MATE's screen saver and xsecurelock, and on Wayland through an
idle daemon such as swayidle. Its German options dialog is lumadeck /c.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no binary names them: xdg-open for Help and the links, Qt's X11
# platform plugin for every window, the codec libraries opened on their format's first picture.
list(JOIN LUMADECK_CODEC_PACKAGES ", " codec_packages)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, qt6-qpa-plugins, ${codec_packages}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, xscreensaver | mate-screensaver | xsecurelock")
set(CPACK_STRIP_FILES ON)
include(CPack)
