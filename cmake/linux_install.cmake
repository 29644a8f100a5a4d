# What `cmake --install` puts on a Linux system, in three components so that each can be
# installed alone with --component:
#   program   bin/quorvel
#   desktop   the desktop entry, the hicolor icons 16 to 256 px and scalable, the tray icon at
#             16, 22, 24, 32 and 48 px and scalable, the AppStream metainfo
#   doc       the manual page, the README, the copyright file and the changelog
# The 16 and 32 px icons are the pixmaps themselves; the larger ones are rendered at build time
# from the drawing of the same picture (assets/icons/app.svg) with rsvg-convert.
include_guard(GLOBAL)
include(GNUInstallDirs)

find_program(QUORVEL_RSVG_CONVERT rsvg-convert)
if(NOT QUORVEL_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin): the icons above "
                      "32 px are rendered with it")
endif()
find_program(QUORVEL_GZIP gzip REQUIRED)

set(quorvel_svg ${QUORVEL_ICON_SOURCE_DIR}/app.svg)
set(quorvel_linux_dir ${PROJECT_SOURCE_DIR}/assets/linux)
set(quorvel_rendered_sizes 22 24 48 64 128 256)
set(quorvel_hicolor_sizes 16 22 24 32 48 64 128 256)
set(quorvel_install_outputs)
foreach(size IN LISTS quorvel_rendered_sizes)
  add_custom_command(
    OUTPUT ${QUORVEL_ICON_DIR}/app-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_ICON_DIR}
    COMMAND ${QUORVEL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${QUORVEL_ICON_DIR}/app-${size}.png ${quorvel_svg}
    DEPENDS ${quorvel_svg}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND quorvel_install_outputs ${QUORVEL_ICON_DIR}/app-${size}.png)
endforeach()

# Debian wants the manual page and the changelog compressed, with no name or time stamp inside.
set(quorvel_doc_build_dir ${CMAKE_BINARY_DIR}/doc)
foreach(pair IN ITEMS "quorvel.1|quorvel.1.gz" "changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(
    OUTPUT ${quorvel_doc_build_dir}/${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${quorvel_doc_build_dir}
    COMMAND ${QUORVEL_GZIP} -9 -n -c ${quorvel_linux_dir}/${from} > ${quorvel_doc_build_dir}/${to}
    DEPENDS ${quorvel_linux_dir}/${from}
    COMMENT "Compressing ${from}"
    VERBATIM)
  list(APPEND quorvel_install_outputs ${quorvel_doc_build_dir}/${to})
endforeach()
# The tray picture as the themed icon quorvel-tray, which a StatusNotifierItem host looks up by
# name, at each size a panel draws it (a 22 px slot takes the 22 px picture, not a 32 px one
# scaled down): laid out as installed under the build tree's icons/, so a program run from the
# build finds it beside itself too. The 16 and 32 px pictures are the pixmaps themselves, the
# others are rendered from the drawing of the same picture (assets/icons/tray.svg).
set(quorvel_tray_svg ${QUORVEL_ICON_SOURCE_DIR}/tray.svg)
set(quorvel_tray_pixmap_sizes 16 32)
set(quorvel_tray_rendered_sizes 22 24 48)
set(quorvel_tray_sizes 16 22 24 32 48)
foreach(size IN LISTS quorvel_tray_sizes)
  set(themed ${QUORVEL_ICON_DIR}/hicolor/${size}x${size}/apps/quorvel-tray.png)
  if(size IN_LIST quorvel_tray_pixmap_sizes)
    add_custom_command(
      OUTPUT ${themed}
      COMMAND ${CMAKE_COMMAND} -E copy ${QUORVEL_ICON_DIR}/tray-${size}.png ${themed}
      DEPENDS ${QUORVEL_ICON_DIR}/tray-${size}.png
      COMMENT "Placing the ${size} px tray icon"
      VERBATIM)
  else()
    add_custom_command(
      OUTPUT ${themed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_ICON_DIR}/hicolor/${size}x${size}/apps
      COMMAND ${QUORVEL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
              --output=${themed} ${quorvel_tray_svg}
      DEPENDS ${quorvel_tray_svg}
      COMMENT "Rendering the ${size} px tray icon"
      VERBATIM)
  endif()
  list(APPEND quorvel_install_outputs ${themed})
endforeach()
set(themed ${QUORVEL_ICON_DIR}/hicolor/scalable/apps/quorvel-tray.svg)
add_custom_command(
  OUTPUT ${themed}
  COMMAND ${CMAKE_COMMAND} -E copy ${quorvel_tray_svg} ${themed}
  DEPENDS ${quorvel_tray_svg}
  COMMENT "Placing the scalable tray icon"
  VERBATIM)
list(APPEND quorvel_install_outputs ${themed})
# The build tree's hicolor/ is a theme of its own for the hosts that read IconThemePath (a GTK
# host finds no icon in a folder without its index.theme). Installed, the system's hicolor theme
# holds them.
set(quorvel_theme_dirs)
set(quorvel_theme_sections)
foreach(size IN LISTS quorvel_tray_sizes)
  list(APPEND quorvel_theme_dirs ${size}x${size}/apps)
  string(APPEND quorvel_theme_sections
         "\n[${size}x${size}/apps]\nSize=${size}\nContext=Applications\nType=Threshold\n")
endforeach()
list(APPEND quorvel_theme_dirs scalable/apps)
list(JOIN quorvel_theme_dirs "," quorvel_theme_dirs)
string(APPEND quorvel_theme_sections
       "\n[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nContext=Applications\nType=Scalable\n")
set(quorvel_theme_index ${QUORVEL_ICON_DIR}/hicolor/index.theme)
file(WRITE ${quorvel_theme_index}
     "[Icon Theme]\nName=Hicolor\nComment=Quorvel's tray icon in its build tree\nHidden=true\n"
     "Directories=${quorvel_theme_dirs}\n${quorvel_theme_sections}")
add_custom_target(quorvel_install_files ALL DEPENDS ${quorvel_install_outputs})

set(QUORVEL_METAINFO_ID org.quorvel.Quorvel)
set(QUORVEL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

install(FILES ${quorvel_linux_dir}/quorvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
install(FILES ${quorvel_linux_dir}/${QUORVEL_METAINFO_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
foreach(size IN LISTS quorvel_hicolor_sizes)
  install(FILES ${QUORVEL_ICON_DIR}/app-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME quorvel.png COMPONENT desktop)
endforeach()
foreach(size IN LISTS quorvel_tray_sizes)
  install(FILES ${QUORVEL_ICON_DIR}/hicolor/${size}x${size}/apps/quorvel-tray.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          COMPONENT desktop)
endforeach()
install(FILES ${quorvel_tray_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME quorvel-tray.svg COMPONENT desktop)
install(FILES ${quorvel_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME quorvel.svg COMPONENT desktop)

install(FILES ${quorvel_doc_build_dir}/quorvel.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT doc)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${quorvel_linux_dir}/copyright
              ${quorvel_doc_build_dir}/changelog.gz
        DESTINATION ${QUORVEL_DOC_DIR} COMPONENT doc)
