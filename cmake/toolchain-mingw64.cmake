# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix threads flavour, so std::thread
# and std::mutex work). Everything is linked statically: the program needs no DLL besides
# Windows' own. Programs built here run on Linux through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMADECK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMADECK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMADECK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMADECK_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMADECK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine (the command is `wine`; it runs 64-bit programs).
find_program(LUMADECK_WINE wine)
if(LUMADECK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${LUMADECK_WINE}")
endif()

# GCC cannot align the stack to 32 or 64 bytes on Windows, yet emits aligned moves for AVX
# spills to it; the assembler turns them into unaligned ones so the AVX2 and AVX-512 kernels
# do not fault.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
