# `cpack -G DEB` (`make package`) builds a Debian package of what
# cmake/install.cmake installs, under /usr. Its dependencies are the
# packages of the libraries the program and its modules (FFmpeg's
# decoder, SDL2's output) link, found by dpkg-shlibdeps
# (dpkg-dev); Debian's libqt6gui6 brings the X11 and offscreen platform
# plugins with it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME belvorin)
set(CPACK_PACKAGE_VENDOR "The Belvorin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player of WAV files in order with an exact pause between them")
# The extended description, in lines of Debian's width.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Belvorin plays a list of sound files in a fixed order with an exact pause"
  "between them: for listening exams, dance and theatre cues, ear training."
  "One window: browse folders for WAV files, preview one, build, edit, save"
  "and open an ordered song list, measure the songs' lengths and the total,"
  "and play the list with a fixed gap of 0 to 10000 ms.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(BELVORIN_PACKAGE_MAINTAINER "The Belvorin developers <belvorin@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BELVORIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
