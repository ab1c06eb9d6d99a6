# The program's icon at every size a desktop or Windows shows it, drawn from one drawing:
# ui/unwrap.svg from 48 pixels up, and below that its versions in ui/icon/, each drawn for its own
# pixel grid (22 pixels is the 20-pixel drawing with a pixel of room around it). Makes, in
# ${UNWRAP_ICON_DIR}, unwrap-SIZE.png for each of UNWRAP_ICON_SIZES; on Windows unwrap.ico
# (UNWRAP_ICON_FILE), the sizes Windows asks for, 256 as PNG; and, where ImageMagick is there,
# icons.png, the sheet of them all, which the target icon_sheet copies to docs/icons.png.
# Target unwrap_icons makes them all.
set(UNWRAP_ICON_SIZES 16 20 22 24 32 40 48 64 128 256)
set(UNWRAP_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(icon_sources ${PROJECT_SOURCE_DIR}/ui)

set(icon_required)
if(WIN32 OR UNWRAP_PACKAGE)
  set(icon_required REQUIRED)
endif()
find_program(UNWRAP_RSVG_CONVERT rsvg-convert ${icon_required})
find_program(UNWRAP_IMAGEMAGICK convert)

set(UNWRAP_ICON_PNGS)
if(UNWRAP_RSVG_CONVERT)
  foreach(size ${UNWRAP_ICON_SIZES})
    set(page)
    if(size LESS 48)
      set(drawn ${size})
      if(size EQUAL 22)
        set(drawn 20)
        set(page --page-width 22 --page-height 22 --left 1 --top 1)
      endif()
      set(svg ${icon_sources}/icon/unwrap-${drawn}.svg)
    else()
      set(drawn ${size})
      set(svg ${icon_sources}/unwrap.svg)
    endif()
    set(png ${UNWRAP_ICON_DIR}/unwrap-${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${UNWRAP_ICON_DIR}
      COMMAND ${UNWRAP_RSVG_CONVERT} -w ${drawn} -h ${drawn} ${page} -o ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND UNWRAP_ICON_PNGS ${png})
  endforeach()
else()
  message(STATUS "rsvg-convert not found (librsvg2-bin): the icon's sizes are not drawn")
endif()
set(icon_outputs ${UNWRAP_ICON_PNGS})

if(WIN32)
  find_program(UNWRAP_ICOTOOL icotool REQUIRED)
  set(UNWRAP_ICON_FILE ${UNWRAP_ICON_DIR}/unwrap.ico)
  set(ico_images)
  foreach(size 16 20 24 32 40 48 64)
    list(APPEND ico_images ${UNWRAP_ICON_DIR}/unwrap-${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${UNWRAP_ICON_FILE}
    COMMAND ${UNWRAP_ICOTOOL} -c -o ${UNWRAP_ICON_FILE} ${ico_images}
            --raw=${UNWRAP_ICON_DIR}/unwrap-256.png
    DEPENDS ${UNWRAP_ICON_PNGS} VERBATIM)
  list(APPEND icon_outputs ${UNWRAP_ICON_FILE})
endif()

if(UNWRAP_RSVG_CONVERT AND UNWRAP_IMAGEMAGICK)
  set(sheet ${UNWRAP_ICON_DIR}/icons.png)
  add_custom_command(
    OUTPUT ${sheet}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/icon-sheet.sh ${sheet} ${UNWRAP_ICON_PNGS}
    DEPENDS ${UNWRAP_ICON_PNGS} ${PROJECT_SOURCE_DIR}/cmake/icon-sheet.sh VERBATIM)
  list(APPEND icon_outputs ${sheet})
  add_custom_target(icon_sheet
    COMMAND ${CMAKE_COMMAND} -E copy ${sheet} ${PROJECT_SOURCE_DIR}/docs/icons.png
    DEPENDS ${sheet} VERBATIM)
endif()
add_custom_target(unwrap_icons ALL DEPENDS ${icon_outputs})
