# Cross-compiles for 32-bit (x86) Windows desktops with Debian's mingw-w64 (i686-w64-mingw32-*).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KALTO_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KALTO_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${KALTO_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${KALTO_MINGW_PREFIX}-windres)

# Look for libraries and headers only in the cross root, for programs only on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KALTO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
