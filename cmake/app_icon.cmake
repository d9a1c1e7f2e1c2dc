# The program's identity on the desktop and its icon.
#
# One reverse-DNS id names the desktop entry, the icon and the AppStream
# metainfo in desktop/, and the program tells the desktop the same id at
# start. The icon is drawn once, as desktop/ID.svg; its PNG sizes are
# rendered from it here with rsvg-convert (Debian's librsvg2-bin), which
# install.cmake installs. The program carries the same sizes in its Qt
# resources as bare pixels, converted from the PNGs by ImageMagick's
# convert: the window shows the icon without Qt's SVG plugin and before
# anything is installed, and the start spends no time decoding PNGs (the
# eight took some 3 ms of it, Qt's image plugins included).

set(BELVORIN_APP_ID io.github.belvorin.Belvorin)
set(BELVORIN_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/desktop/${BELVORIN_APP_ID}.svg)
# The sizes of hicolor/NxN/apps that desktops look for.
set(BELVORIN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(BELVORIN_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)

find_program(RSVG_CONVERT rsvg-convert)
find_program(IMAGEMAGICK_CONVERT convert)
if(NOT IMAGEMAGICK_CONVERT)
  message(FATAL_ERROR "convert not found: it converts the program's icon sizes to the pixels the program "
                      "carries. Install Debian's imagemagick (scripts/install-deps does).")
endif()
# The bytes of QImage::Format_ARGB32 pixels in memory, each one 32-bit AARRGGBB.
if(CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN")
  set(BELVORIN_ICON_PIXEL_ORDER ARGB)
else()
  set(BELVORIN_ICON_PIXEL_ORDER BGRA)
endif()
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: it renders the program's icon sizes from "
                      "desktop/${BELVORIN_APP_ID}.svg. Install Debian's librsvg2-bin (scripts/install-deps does).")
endif()

set(BELVORIN_ICON_PIXELS)
foreach(size ${BELVORIN_ICON_SIZES})
  set(png ${BELVORIN_ICON_DIR}/${size}x${size}.png)
  set(pixels ${BELVORIN_ICON_DIR}/${size}x${size}.argb32)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BELVORIN_ICON_DIR}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${BELVORIN_ICON_SVG}
    DEPENDS ${BELVORIN_ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  add_custom_command(OUTPUT ${pixels}
    COMMAND ${IMAGEMAGICK_CONVERT} ${png} -depth 8 ${BELVORIN_ICON_PIXEL_ORDER}:${pixels}
    DEPENDS ${png}
    COMMENT "Converting the ${size}x${size} icon to pixels"
    VERBATIM)
  list(APPEND BELVORIN_ICON_PIXELS ${pixels})
endforeach()

# In the resources as :/icons/NxN.argb32 (app/application_icon.cpp reads
# them), uncompressed, so that the program reads them where they lie.
qt_add_resources(belvorin_core app_icon
  PREFIX /icons
  BASE ${BELVORIN_ICON_DIR}
  OPTIONS -no-compress
  FILES ${BELVORIN_ICON_PIXELS})
target_compile_definitions(belvorin_core PRIVATE BELVORIN_APP_ID="${BELVORIN_APP_ID}")
