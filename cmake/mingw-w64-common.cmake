# Shared part of the mingw-w64 toolchain files; RESTAUROL_MINGW_TRIPLE is set
# by the including file.
set(CMAKE_C_COMPILER ${RESTAUROL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RESTAUROL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RESTAUROL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RESTAUROL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every executable stands alone: the compiler's runtime (libstdc++, libgcc,
# winpthread) is linked in, so only Windows system DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
