# The INI settings store: standard C++ and POSIX only, so it builds and is tested without Qt.
add_library(quorvel_ini_store STATIC ${CMAKE_CURRENT_LIST_DIR}/ini_store.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp)
target_link_libraries(quorvel_ini_store PUBLIC quorvel_core)
quorvel_warnings(quorvel_ini_store)
