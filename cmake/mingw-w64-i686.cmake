# Cross-builds the 32-bit Windows programs with Debian's mingw-w64 compilers. The -posix
# variants have the thread support that GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(UNWRAP_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${UNWRAP_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${UNWRAP_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${UNWRAP_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${UNWRAP_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, so the programs need no DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, in a prefix of this build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
