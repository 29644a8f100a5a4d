# The Windows distribution, built with the executable: a portable zip (Quorvel.exe, README,
# licence) and a per-user installer made with NSIS's makensis.
include_guard(GLOBAL)

find_program(QUORVEL_MAKENSIS makensis)
if(NOT QUORVEL_MAKENSIS)
  message(FATAL_ERROR "makensis is missing (Debian package nsis): the Windows installer is built "
                      "with it")
endif()

find_program(QUORVEL_RSVG_CONVERT rsvg-convert)
if(NOT QUORVEL_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin): the installer's "
                      "large icon is rendered with it")
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# The Start-menu entry and the Apps & features list show icons larger than the program's own two
# designed images; this file holds 48 and 256 px renderings of the same drawing.
set(quorvel_large_icon ${QUORVEL_ICON_DIR}/large.ico)
set(quorvel_large_pngs)
foreach(size IN ITEMS 48 256)
  list(APPEND quorvel_large_pngs ${QUORVEL_ICON_DIR}/large-${size}.png)
  add_custom_command(
    OUTPUT ${QUORVEL_ICON_DIR}/large-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_ICON_DIR}
    COMMAND ${QUORVEL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${QUORVEL_ICON_DIR}/large-${size}.png ${QUORVEL_ICON_SOURCE_DIR}/app.svg
    DEPENDS ${QUORVEL_ICON_SOURCE_DIR}/app.svg
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
endforeach()
# The side picture of the installer's last page: the drawing at 128 px on white.
set(quorvel_wizard_bmp ${QUORVEL_ICON_DIR}/wizard.bmp)
add_custom_command(
  OUTPUT ${quorvel_wizard_bmp}
  COMMAND ${QUORVEL_RSVG_CONVERT} --width=128 --height=128 --format=png
          --output=${QUORVEL_ICON_DIR}/wizard-128.png ${QUORVEL_ICON_SOURCE_DIR}/app.svg
  COMMAND ${Python3_EXECUTABLE} ${QUORVEL_ICON_SOURCE_DIR}/wizard_bmp.py ${quorvel_wizard_bmp}
          ${QUORVEL_ICON_DIR}/wizard-128.png
  DEPENDS ${QUORVEL_ICON_SOURCE_DIR}/app.svg ${QUORVEL_ICON_SOURCE_DIR}/wizard_bmp.py
  BYPRODUCTS ${QUORVEL_ICON_DIR}/wizard-128.png
  COMMENT "Making the installer's side picture"
  VERBATIM)
add_custom_command(
  OUTPUT ${quorvel_large_icon}
  COMMAND ${Python3_EXECUTABLE} ${QUORVEL_ICON_SOURCE_DIR}/png_ico.py ${quorvel_large_icon}
          ${quorvel_large_pngs}
  DEPENDS ${QUORVEL_ICON_SOURCE_DIR}/png_ico.py ${quorvel_large_pngs}
  COMMENT "Making large.ico"
  VERBATIM)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
set(QUORVEL_ZIP ${CMAKE_BINARY_DIR}/Quorvel-${QUORVEL_VERSION_TEXT}-win32.zip)
set(QUORVEL_INSTALLER ${CMAKE_BINARY_DIR}/Quorvel-${QUORVEL_VERSION_TEXT}-setup.exe)
set(quorvel_stage ${CMAKE_BINARY_DIR}/dist/Quorvel)
set(quorvel_nsi ${PROJECT_SOURCE_DIR}/assets/win32/quorvel.nsi)

# The date the zip's files carry, written anew at each build and changed only by a new commit.
set(quorvel_source_date ${CMAKE_BINARY_DIR}/dist/source_date_epoch)
add_custom_target(quorvel_source_date
  COMMAND ${CMAKE_COMMAND} -DOUT=${quorvel_source_date} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/source_date.cmake
  BYPRODUCTS ${quorvel_source_date}
  VERBATIM)

add_custom_command(
  OUTPUT ${QUORVEL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${quorvel_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quorvel_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Quorvel> ${quorvel_stage}/Quorvel.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${quorvel_stage}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${quorvel_stage}/LICENSE.txt
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_zip.py ${QUORVEL_ZIP}
          ${CMAKE_BINARY_DIR}/dist Quorvel ${quorvel_source_date}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/dist
  DEPENDS Quorvel ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${CMAKE_CURRENT_LIST_DIR}/make_zip.py ${quorvel_source_date}
  COMMENT "Making the portable zip"
  VERBATIM)

add_custom_command(
  OUTPUT ${QUORVEL_INSTALLER}
  COMMAND ${QUORVEL_MAKENSIS} -V2 -DVERSION=${QUORVEL_VERSION_TEXT}
          -DVIVERSION=${PROJECT_VERSION} -DEXE=$<TARGET_FILE:Quorvel>
          -DREADME=${PROJECT_SOURCE_DIR}/README.md -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
          -DICON=${QUORVEL_ICON_DIR}/app.ico -DLARGE_ICON=${quorvel_large_icon}
          -DWIZARD_BITMAP=${quorvel_wizard_bmp} -DOUTFILE=${QUORVEL_INSTALLER} ${quorvel_nsi}
  DEPENDS Quorvel quorvel_icons ${quorvel_large_icon} ${quorvel_wizard_bmp} ${quorvel_nsi} ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making the installer"
  VERBATIM)

add_custom_target(quorvel_dist ALL DEPENDS ${QUORVEL_ZIP} ${QUORVEL_INSTALLER})
