# Turns the pixmaps in assets/icons into the .ico and .png files the backends use. The converter
# runs on the build host, so this works the same in the native and in the cross build.
#
#   include(${PROJECT_SOURCE_DIR}/cmake/icons.cmake)
#   quorvel_add_icons()
#
# gives the target quorvel_icons, which writes into ${QUORVEL_ICON_DIR} (${CMAKE_BINARY_DIR}/icons):
#   tray.ico            the tray picture, 16 and 32 px, 16 colours
#   app.ico             the application icon, 16 and 32 px, 256 colours
#   {app,tray}-{16,32}.png
# The XPM sources themselves lie in ${QUORVEL_ICON_SOURCE_DIR}, ready to #include as C arrays
# (tray_16_xpm, tray_32_xpm, app_16_xpm, app_32_xpm).

# Set on every include, so each folder that includes this file sees them.
get_filename_component(QUORVEL_ICON_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../assets/icons" ABSOLUTE)
set(QUORVEL_ICON_DIR "${CMAKE_BINARY_DIR}/icons")

include_guard(GLOBAL)

function(quorvel_add_icons)
  # Any backend or test folder may ask for the icons; they are made once, where first asked for.
  if(TARGET quorvel_icons)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)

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
    add_custom_command(
      OUTPUT "${out}/${icon}.ico"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out}"
      COMMAND "${Python3_EXECUTABLE}" "${tool}" ico "${out}/${icon}.ico" --bpp ${bpp}
              "${src}/${icon}-16.xpm" "${src}/${icon}-32.xpm"
      DEPENDS "${tool}" "${src}/${icon}-16.xpm" "${src}/${icon}-32.xpm"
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
endfunction()
