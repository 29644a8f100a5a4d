# The date a build of the packages stamps on what it makes: SOURCE_DATE_EPOCH when the caller sets
# it, otherwise the time of the last commit, so two builds of one commit are the same bytes.
# Used at build time (by the CPack project file, and as a script for the zip), so a new commit
# gives a new date without a new configure.
#
#   quorvel_source_date_epoch(OUT SOURCE_DIR)   sets OUT to the seconds since 1970, or stops.
include_guard(GLOBAL)

function(quorvel_source_date_epoch out source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  find_program(quorvel_git git)
  if(quorvel_git)
    execute_process(COMMAND ${quorvel_git} -C ${source_dir} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
  endif()
  if(NOT quorvel_git OR NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no date for the packages: ${source_dir} is not a git checkout; set "
                        "SOURCE_DATE_EPOCH to the release's time in seconds since 1970")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DOUT=file -DSOURCE_DIR=dir -P source_date.cmake), it writes the date to
# OUT, touching the file only when the date changes, so what depends on it is made again after a
# new commit and only then.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED OUT)
  quorvel_source_date_epoch(quorvel_epoch "${SOURCE_DIR}")
  file(CONFIGURE OUTPUT "${OUT}" CONTENT "${quorvel_epoch}\n")
endif()
