# Makes the portable zip from the staged Quorvel folder: run as
#   cmake -DSTAGE_PARENT=dir -DZIP=file -DSOURCE_DIR=dir -P win32_zip.cmake
# Its files go in in name order, each dated from the last commit, so two builds of one commit
# make the same zip.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
quorvel_source_date_epoch(epoch "${SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP date "%Y-%m-%d %H:%M:%S UTC" UTC)
file(GLOB_RECURSE files RELATIVE ${STAGE_PARENT} ${STAGE_PARENT}/Quorvel/*)
list(SORT files)
file(REMOVE ${ZIP})
# A zip dates its files in local time; in UTC here, so the bytes do not follow the build's zone.
set(ENV{TZ} UTC)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=${date}" ${files}
                WORKING_DIRECTORY ${STAGE_PARENT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not make ${ZIP}")
endif()
