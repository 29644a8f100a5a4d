# Read by cpack as it makes the .deb: every file in it is dated from the last commit.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
quorvel_source_date_epoch(quorvel_epoch "${CPACK_QUORVEL_SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${quorvel_epoch}")
