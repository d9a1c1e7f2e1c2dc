# `cmake --install` lays the program out as a program of the desktop, under
# the prefix: the program in bin/, its modules (FFmpeg's decoder, SDL2's
# output) in lib/belvorin/, its desktop entry, its icon (the SVG and every rendered
# size) and its AppStream metainfo where desktops and software centres look
# for them. Needs BELVORIN_APP_ID and the icon sizes
# from cmake/app_icon.cmake.
include(GNUInstallDirs)

# Installing builds nothing: `make package` builds the program first, and
# cpack then need not build every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS belvorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The modules install themselves in lib/belvorin/ (cmake/program_modules.cmake).
install(FILES desktop/${BELVORIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${BELVORIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(BELVORIN_ICON_THEME_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${BELVORIN_ICON_SVG} DESTINATION ${BELVORIN_ICON_THEME_DIR}/scalable/apps)
foreach(size ${BELVORIN_ICON_SIZES})
  install(FILES ${BELVORIN_ICON_DIR}/${size}x${size}.png
          DESTINATION ${BELVORIN_ICON_THEME_DIR}/${size}x${size}/apps
          RENAME ${BELVORIN_APP_ID}.png)
endforeach()
