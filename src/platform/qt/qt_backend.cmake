# The Qt 6 Widgets backend (a library the backend tests link too) and the `quorvel` executable.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
# sd-bus, for the StatusNotifierItem: far lighter per message than QtDBus.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUORVEL_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
# libwayland-client, for the outputs' scale asked before Qt starts and the clipboard's data control.
pkg_check_modules(QUORVEL_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
find_library(QUORVEL_XCB_LIBRARY xcb REQUIRED)

# The compositor's data control, for a copy made without the keyboard focus on Wayland: the
# protocol's description as Debian ships it, in the source of the Rust crate of Wayland's
# protocols (0.29, which carries wlroots' own), compiled by wayland-scanner at build time.
# The code wayland-scanner makes is C.
enable_language(C)
find_program(QUORVEL_WAYLAND_SCANNER wayland-scanner REQUIRED)
file(GLOB QUORVEL_DATA_CONTROL_XML
     /usr/share/wlr-protocols/unstable/wlr-data-control-unstable-v1.xml
     /usr/share/cargo/registry/wayland-protocols*/wlr-protocols/unstable/wlr-data-control-unstable-v1.xml)
if(NOT QUORVEL_DATA_CONTROL_XML)
  message(FATAL_ERROR "wlr-data-control-unstable-v1.xml not found: install librust-wayland-protocols-dev "
                      "(Debian 12) or librust-wayland-protocols-0.29-dev (Debian 13)")
endif()
list(GET QUORVEL_DATA_CONTROL_XML 0 QUORVEL_DATA_CONTROL_XML)
set(quorvel_protocol_dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
file(MAKE_DIRECTORY ${quorvel_protocol_dir})
add_custom_command(
  OUTPUT ${quorvel_protocol_dir}/wlr-data-control-unstable-v1-client-protocol.h
         ${quorvel_protocol_dir}/wlr-data-control-unstable-v1-protocol.c
  COMMAND ${QUORVEL_WAYLAND_SCANNER} client-header ${QUORVEL_DATA_CONTROL_XML}
          ${quorvel_protocol_dir}/wlr-data-control-unstable-v1-client-protocol.h
  COMMAND ${QUORVEL_WAYLAND_SCANNER} private-code ${QUORVEL_DATA_CONTROL_XML}
          ${quorvel_protocol_dir}/wlr-data-control-unstable-v1-protocol.c
  DEPENDS ${QUORVEL_DATA_CONTROL_XML} VERBATIM)
add_library(quorvel_wayland_protocols STATIC
            ${quorvel_protocol_dir}/wlr-data-control-unstable-v1-protocol.c)
target_include_directories(quorvel_wayland_protocols SYSTEM PUBLIC ${quorvel_protocol_dir})
target_link_libraries(quorvel_wayland_protocols PUBLIC PkgConfig::QUORVEL_WAYLAND)
find_path(QUORVEL_XCB_INCLUDE xcb/xcb.h REQUIRED)
# The X-Resource extension, which tells which process owns the XEmbed tray.
find_library(QUORVEL_XCB_RES_LIBRARY xcb-res REQUIRED)
find_path(QUORVEL_XCB_RES_INCLUDE xcb/res.h REQUIRED)

add_library(quorvel_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_about.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_accessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_buttons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_frame_extents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_readout_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_readout_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_readout_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_tray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_twips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_wayland.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_window_place.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_window_title_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_window_x_gone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/retry_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shutdown_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_data_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sni_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sni_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_popup_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_watch.cpp
)
target_include_directories(quorvel_qt SYSTEM PRIVATE ${QUORVEL_XCB_INCLUDE} ${QUORVEL_XCB_RES_INCLUDE})
target_link_libraries(quorvel_qt PUBLIC quorvel_core quorvel_version Qt6::Widgets
                          PRIVATE quorvel_icon_pixmaps ${QUORVEL_XCB_LIBRARY} ${QUORVEL_XCB_RES_LIBRARY}
                                  PkgConfig::QUORVEL_SYSTEMD PkgConfig::QUORVEL_WAYLAND
                                  quorvel_wayland_protocols)
set_target_properties(quorvel_qt PROPERTIES AUTOMOC OFF)
quorvel_warnings(quorvel_qt)

add_executable(quorvel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(quorvel PRIVATE quorvel_qt quorvel_ini_store)
set_target_properties(quorvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
quorvel_warnings(quorvel)

add_dependencies(quorvel quorvel_icons)
# The files `cmake --install` and the package put on the system.
include(${PROJECT_SOURCE_DIR}/cmake/linux_install.cmake)
