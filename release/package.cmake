# The release package (cmake --build build --target package): one ZIP archive
# that CPack makes from the install rules (bin/, lib/, include/ and the
# library's CMake package, laid out as cmake --install lays them out), to
# which finish_package.py adds the text for installer authors, the example
# setup and the SHA-256 of every file. Its entries have fixed times, modes and order, so that one
# commit always gives the same archive.

# The version in the archive's name and in the library's CMake package is the
# project's, from project() in the top CMakeLists.txt. regmigrate.exe keeps the
# file version of its own resource, which the text names.
file(STRINGS ${PROJECT_SOURCE_DIR}/translator/regmigrate.rc regmigrate_version_line REGEX "VALUE \"FileVersion\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+" SUITE_REGMIGRATE_FILE_VERSION "${regmigrate_version_line}")
if(NOT SUITE_REGMIGRATE_FILE_VERSION)
  message(FATAL_ERROR "no FileVersion in translator/regmigrate.rc")
endif()
# The number of distinct FM frequencies that the conversion keeps, which the
# text names: the channel table's size in the code.
file(STRINGS ${PROJECT_SOURCE_DIR}/translator/channel_plan.h channel_table_line
     REGEX "constexpr uint32_t kChannelTableSize = [0-9]+;")
string(REGEX REPLACE ".*= ([0-9]+).*" "\\1" SUITE_CHANNEL_TABLE_SIZE "${channel_table_line}")
if(NOT SUITE_CHANNEL_TABLE_SIZE MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no kChannelTableSize in translator/channel_plan.h")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/INSTALLING.txt.in ${PROJECT_BINARY_DIR}/release/INSTALLING.txt @ONLY)

find_program(SUITE_PYTHON NAMES python3 REQUIRED)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME haldrun-suite)
set(CPACK_PACKAGE_VENDOR Haldrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(SUITE_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME ${SUITE_PACKAGE_FILE_NAME})
# bin/, lib/, include/ at the archive's top, as in an install prefix.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/finish_package.cmake)
# What that script needs (CPack hands every CPACK_ variable on to it).
set(CPACK_SUITE_PYTHON ${SUITE_PYTHON})
set(CPACK_SUITE_FINISH ${CMAKE_CURRENT_LIST_DIR}/finish_package.py)
set(CPACK_SUITE_INSTALLER_TEXT ${PROJECT_BINARY_DIR}/release/INSTALLING.txt)
set(CPACK_SUITE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# The example setup, at the place in the package that its comments name;
# it needs nothing else of the source tree.
set(CPACK_SUITE_EXAMPLE examples/installer/setup.nsi)
include(CPack)
