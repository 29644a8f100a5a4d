# The Windows distribution, built with the executable: a portable zip (Quorvel.exe, README,
# licence) and a per-user installer made with NSIS's makensis.
include_guard(GLOBAL)

find_program(QUORVEL_MAKENSIS makensis)
if(NOT QUORVEL_MAKENSIS)
  message(FATAL_ERROR "makensis is missing (Debian package nsis): the Windows installer is built "
                      "with it")
endif()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
set(QUORVEL_ZIP ${CMAKE_BINARY_DIR}/Quorvel-${QUORVEL_VERSION_TEXT}-win32.zip)
set(QUORVEL_INSTALLER ${CMAKE_BINARY_DIR}/Quorvel-${QUORVEL_VERSION_TEXT}-setup.exe)
set(quorvel_stage ${CMAKE_BINARY_DIR}/dist/Quorvel)
set(quorvel_nsi ${PROJECT_SOURCE_DIR}/assets/win32/quorvel.nsi)

add_custom_command(
  OUTPUT ${QUORVEL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${quorvel_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quorvel_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Quorvel> ${quorvel_stage}/Quorvel.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${quorvel_stage}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${quorvel_stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QUORVEL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QUORVEL_ZIP} --format=zip Quorvel
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/dist
  DEPENDS Quorvel ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making the portable zip"
  VERBATIM)

add_custom_command(
  OUTPUT ${QUORVEL_INSTALLER}
  COMMAND ${QUORVEL_MAKENSIS} -V2 -DVERSION=${QUORVEL_VERSION_TEXT}
          -DVIVERSION=${PROJECT_VERSION} -DEXE=$<TARGET_FILE:Quorvel>
          -DREADME=${PROJECT_SOURCE_DIR}/README.md -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
          -DICON=${QUORVEL_ICON_DIR}/app.ico -DOUTFILE=${QUORVEL_INSTALLER} ${quorvel_nsi}
  DEPENDS Quorvel quorvel_icons ${quorvel_nsi} ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making the installer"
  VERBATIM)

add_custom_target(quorvel_dist ALL DEPENDS ${QUORVEL_ZIP} ${QUORVEL_INSTALLER})
