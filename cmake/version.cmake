# The program's version. project(VERSION MAJOR.MINOR.0.BUILD) in CMakeLists.txt is the one place
# it is set; this file makes the other forms of it and stops the configure where a shipped file
# that is not generated names another one.
#
#   QUORVEL_VERSION_TEXT   "1.02.0002": the version record, the package names, --version
#   quorvel_version        an interface target whose include folder holds quorvel_version.h:
#                          QUORVEL_VERSION_TEXT as a string and QUORVEL_VERSION_FIELDS
#                          (1,2,0,2, the version record's four numbers)
#   QUORVEL_VERSION_HEADER that file
include_guard(GLOBAL)

# The text form has a minor of two digits and a build of four, and no place for a third number.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9][0-9]?\\.0\\.[0-9][0-9]?[0-9]?[0-9]?$")
  message(FATAL_ERROR "project(VERSION ${PROJECT_VERSION}) must be MAJOR.MINOR.0.BUILD with "
                      "MINOR below 100 and BUILD below 10000")
endif()
string(LENGTH "${PROJECT_VERSION_MINOR}" quorvel_digits)
math(EXPR quorvel_digits "2 - ${quorvel_digits}")
string(REPEAT 0 ${quorvel_digits} quorvel_minor_pad)
string(LENGTH "${PROJECT_VERSION_TWEAK}" quorvel_digits)
math(EXPR quorvel_digits "4 - ${quorvel_digits}")
string(REPEAT 0 ${quorvel_digits} quorvel_build_pad)
string(JOIN . QUORVEL_VERSION_TEXT ${PROJECT_VERSION_MAJOR}
       ${quorvel_minor_pad}${PROJECT_VERSION_MINOR} ${quorvel_build_pad}${PROJECT_VERSION_TWEAK})

string(REPLACE . , quorvel_version_fields ${PROJECT_VERSION})
set(QUORVEL_VERSION_HEADER ${PROJECT_BINARY_DIR}/version/quorvel_version.h)
file(CONFIGURE OUTPUT ${QUORVEL_VERSION_HEADER} CONTENT
     "// Made by cmake/version.cmake from project(VERSION) in CMakeLists.txt; set the version there.
#pragma once
#define QUORVEL_VERSION_TEXT \"${QUORVEL_VERSION_TEXT}\"
#define QUORVEL_VERSION_FIELDS ${quorvel_version_fields}
")
add_library(quorvel_version INTERFACE)
target_include_directories(quorvel_version INTERFACE ${PROJECT_BINARY_DIR}/version)

# Stops the configure unless `file` (from the source folder) names the version `expected` where
# `regex`'s first group matches: at its first match, or with ALL at every one.
function(quorvel_check_version file regex expected)
  set(path ${PROJECT_SOURCE_DIR}/${file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(READ ${path} text)
  string(REGEX MATCHALL "${regex}" found "${text}")
  if(NOT found)
    message(FATAL_ERROR "${file} names no version (looked for: ${regex})")
  endif()
  if(NOT ARGV3 STREQUAL "ALL")
    list(GET found 0 found)
  endif()
  foreach(match IN LISTS found)
    string(REGEX MATCH "${regex}" ignored "${match}")
    if(NOT CMAKE_MATCH_1 STREQUAL expected)
      message(FATAL_ERROR "${file} names version ${CMAKE_MATCH_1}, but project(VERSION "
                          "${PROJECT_VERSION}) in CMakeLists.txt makes it ${expected}")
    endif()
  endforeach()
endfunction()

# The About box shows a fixed "Version MAJOR.MINORletter"; its letter is not checked.
quorvel_check_version(src/about/layout.h "kAboutVersionText = \"Version ([0-9]+\\.[0-9]+)"
                      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
quorvel_check_version(src/platform/win32/quorvel.manifest
                      "assemblyIdentity[^>]* version=\"([0-9.]+)\"" "${PROJECT_VERSION}")
# The newest release comes first in each of these.
quorvel_check_version(assets/linux/changelog "^quorvel \\(([^)]*)\\)" "${QUORVEL_VERSION_TEXT}")
quorvel_check_version(assets/linux/org.quorvel.Quorvel.metainfo.xml
                      "<release version=\"([^\"]*)\"" "${QUORVEL_VERSION_TEXT}")
quorvel_check_version(assets/linux/quorvel.1 "\"Quorvel ([^\"]*)\"" "${QUORVEL_VERSION_TEXT}")
quorvel_check_version(assets/win32/quorvel.nsi "-DVERSION=([^ ]*)" "${QUORVEL_VERSION_TEXT}")
# Every file name and version the README gives.
quorvel_check_version(README.md "[^0-9.]([0-9]+\\.[0-9][0-9]\\.[0-9][0-9][0-9][0-9])[^0-9]"
                      "${QUORVEL_VERSION_TEXT}" ALL)
