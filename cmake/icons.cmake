# Turns the pixmaps in assets/icons into the .ico and .png files the backends use. Included once,
# from the top-level CMakeLists.txt; the converter runs on the build host, so this works the same
# in the native and in the cross build. It gives:
#   quorvel_icons         the build step writing into ${QUORVEL_ICON_DIR} (${CMAKE_BINARY_DIR}/icons)
#                           tray.ico  the tray picture, 16 and 32 px at 16 colours, and at
#                                     16, 20, 24, 32, 40 and 48 px in 32 bits with alpha
#                           app.ico   the application icon, 16 and 32 px at 256 colours, and the
#                                     same six sizes in 32 bits with alpha
#                           {app,tray}-{16,32}.png
#                         a target that reads them depends on it (add_dependencies)
#   quorvel_icon_pixmaps  linked, the XPM sources in ${QUORVEL_ICON_SOURCE_DIR} #include as C
#                         arrays (tray_16_xpm, tray_32_xpm, app_16_xpm, app_32_xpm)
# The two folder variables are set at the top, so every folder of the build sees them.
include_guard(GLOBAL)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_program(QUORVEL_RSVG_CONVERT rsvg-convert)
if(NOT QUORVEL_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin): the icons' sizes "
                      "between and above the pixmaps are rendered with it")
endif()

set(QUORVEL_ICON_SOURCE_DIR "${PROJECT_SOURCE_DIR}/assets/icons")
set(QUORVEL_ICON_DIR "${CMAKE_BINARY_DIR}/icons")

# The rules' working names stay in the block, out of every folder below.
block(SCOPE_FOR VARIABLES)
  set(src "${QUORVEL_ICON_SOURCE_DIR}")
  set(out "${QUORVEL_ICON_DIR}")
  set(tool "${src}/xpm_icon.py")
  set(outputs)

  foreach(icon IN ITEMS tray app)
    if(icon STREQUAL "tray")
      set(bpp 4)
    else()
      set(bpp 8)
    endif()
    # The 32-bit images for Windows at 100 to 200 %: the pixmaps themselves at 16 and 32 px, the
    # drawing of the same picture rendered at the sizes between and above them.
    set(rgba "${src}/${icon}-16.xpm")
    foreach(size IN ITEMS 20 24 32 40 48)
      if(size EQUAL 32)
        list(APPEND rgba "${src}/${icon}-32.xpm")
        continue()
      endif()
      set(rendered "${out}/win32/${icon}-${size}.png")
      add_custom_command(
        OUTPUT "${rendered}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${out}/win32"
        COMMAND "${QUORVEL_RSVG_CONVERT}" --width=${size} --height=${size} --format=png
                "--output=${rendered}" "${src}/${icon}.svg"
        DEPENDS "${src}/${icon}.svg"
        COMMENT "Rendering the ${size} px ${icon} picture for Windows"
        VERBATIM)
      list(APPEND rgba "${rendered}")
    endforeach()
    add_custom_command(
      OUTPUT "${out}/${icon}.ico"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out}"
      COMMAND "${Python3_EXECUTABLE}" "${tool}" ico "${out}/${icon}.ico" --bpp ${bpp}
              "${src}/${icon}-16.xpm" "${src}/${icon}-32.xpm" --rgba ${rgba}
      DEPENDS "${tool}" "${src}/${icon}-16.xpm" "${src}/${icon}-32.xpm" ${rgba}
      COMMENT "Making ${icon}.ico"
      VERBATIM)
    list(APPEND outputs "${out}/${icon}.ico")
    foreach(size IN ITEMS 16 32)
      add_custom_command(
        OUTPUT "${out}/${icon}-${size}.png"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${out}"
        COMMAND "${Python3_EXECUTABLE}" "${tool}" png "${out}/${icon}-${size}.png"
                "${src}/${icon}-${size}.xpm"
        DEPENDS "${tool}" "${src}/${icon}-${size}.xpm"
        COMMENT "Making ${icon}-${size}.png"
        VERBATIM)
      list(APPEND outputs "${out}/${icon}-${size}.png")
    endforeach()
  endforeach()

  add_custom_target(quorvel_icons ALL DEPENDS ${outputs})
endblock()

add_library(quorvel_icon_pixmaps INTERFACE)
target_include_directories(quorvel_icon_pixmaps INTERFACE "${QUORVEL_ICON_SOURCE_DIR}")
