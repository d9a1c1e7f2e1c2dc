# The program's identity on the desktop and its icon.
#
# One reverse-DNS id names the desktop entry, the icon and the AppStream
# metainfo in desktop/, and the program tells the desktop the same id at
# start. The icon is drawn once, as desktop/ID.svg; its PNG sizes are
# rendered from it here with rsvg-convert (Debian's librsvg2-bin) and
# compiled into the program as Qt resources, so that the window shows the
# icon without Qt's SVG plugin and before anything is installed.

set(BELVORIN_APP_ID io.github.belvorin.Belvorin)
set(BELVORIN_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/desktop/${BELVORIN_APP_ID}.svg)
# The sizes of hicolor/NxN/apps that desktops look for.
set(BELVORIN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(BELVORIN_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: it renders the program's icon sizes from "
                      "desktop/${BELVORIN_APP_ID}.svg. Install Debian's librsvg2-bin (scripts/install-deps does).")
endif()

set(BELVORIN_ICON_PNGS)
foreach(size ${BELVORIN_ICON_SIZES})
  set(png ${BELVORIN_ICON_DIR}/${size}x${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BELVORIN_ICON_DIR}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${BELVORIN_ICON_SVG}
    DEPENDS ${BELVORIN_ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND BELVORIN_ICON_PNGS ${png})
endforeach()

# In the resources as :/icons/NxN.png (app/application_icon.cpp reads them).
qt_add_resources(belvorin_core app_icon
  PREFIX /icons
  BASE ${BELVORIN_ICON_DIR}
  FILES ${BELVORIN_ICON_PNGS})
target_compile_definitions(belvorin_core PRIVATE BELVORIN_APP_ID="${BELVORIN_APP_ID}")
