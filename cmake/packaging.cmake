# What the project ships. On Linux: a .deb made by CPack (`cmake --build --preset linux --target
# package`) from the install rules of cmake/linux_install.cmake. On Windows: the targets of
# cmake/win32_dist.cmake, a portable zip and an installer.
include_guard(GLOBAL)

include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
# Who answers for the package; set this to a real address when publishing.
set(QUORVEL_MAINTAINER "Quorvel developers <quorvel@example.org>"
    CACHE STRING "Maintainer named in the .deb")
set(QUORVEL_HOMEPAGE "https://quorvel.org/" CACHE STRING "Homepage named in the .deb")

if(QUORVEL_BACKEND STREQUAL "win32")
  include(${CMAKE_CURRENT_LIST_DIR}/win32_dist.cmake)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${QUORVEL_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "the Quorvel developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show how long the computer has been running")
# The extended description, in lines short enough for an 80-column terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel shows how long the computer has been running since it last
started, as days, hours, minutes and seconds, in a narrow window that
refreshes every second and in the tip of an icon in the notification area.
Its menu copies the line to the clipboard and keeps the window on top;
minimising hides the window in the notification area.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# One package with every component in it; --component still picks parts for `cmake --install`.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The labels are laid out for Arial; Liberation 2 has its metrics, and the program asks for it by
# name after Arial. Debian 13 ships it as fonts-liberation (fonts-liberation2 is an empty
# transitional package there), Debian 12 as fonts-liberation2 (its fonts-liberation is the older
# 1.07). The font test draws the labels with what this names. The libraries come from
# dpkg-shlibdeps, after this.
set(QUORVEL_FONT_DEPENDS "fonts-liberation (>= 1:2.1) | fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUORVEL_FONT_DEPENDS}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Dated from the last commit, so two builds of one commit make the same package.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_QUORVEL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
