# Cross toolchain: 32-bit Windows executables from Debian's mingw-w64 (win32
# thread model), so that no winpthread DLL is ever needed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(_triplet i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_triplet}-gcc-win32 ${_triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_triplet}-g++-win32 ${_triplet}-g++ REQUIRED)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-ranlib CACHE FILEPATH "")
set(SUITE_OBJDUMP ${_triplet}-objdump CACHE FILEPATH "objdump that reads PE import tables")

# Libraries, headers and packages come from the cross root only, never from
# the build host. The prefixes a user names (CMAKE_PREFIX_PATH, for instance
# where another build of the suite installed its library) are roots too, so
# find_package() looks into them as given instead of below the cross root.
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
foreach(_prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${_prefix})
endforeach()
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  file(TO_CMAKE_PATH "$ENV{CMAKE_PREFIX_PATH}" _prefixes)
  list(APPEND CMAKE_FIND_ROOT_PATH ${_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
