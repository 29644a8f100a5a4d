# GoogleTest for the tests, found one way for each kind of build. Either way the tests link
# GTest::gtest and GTest::gtest_main (and, in the native build, GTest::gmock):
#   native build   Debian's libgtest-dev and libgmock-dev, through find_package(GTest);
#   Windows build  the sources that Debian's googletest package puts in /usr/src/googletest
#                  (QUORVEL_GOOGLETEST_SOURCE_DIR), built here once with the cross compiler.
include_guard(GLOBAL)

set(QUORVEL_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built for the Windows tests")

function(quorvel_find_googletest)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
  endif()
  if(NOT EXISTS ${QUORVEL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing from ${QUORVEL_GOOGLETEST_SOURCE_DIR} "
                        "(Debian package googletest): the Windows tests are built from them")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Built without its pthread locking: the tests make their assertions on the main thread only.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  # Its warnings are not ours to mend, so they stay warnings even where ours are errors.
  set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
  # Its own build names the targets GTest::gtest and GTest::gtest_main.
  add_subdirectory(${QUORVEL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endfunction()
