# Cross-building for 64-bit Windows with Debian's mingw-w64 (the -posix compilers, whose C++ library
# has std::thread), against the static toolkit that scripts/windows-toolkit.sh builds. Its prefix
# comes as -DREVIDEVED_WINDOWS_TOOLKIT=... or from the environment variable of the same name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT REVIDEVED_WINDOWS_TOOLKIT)
  set(REVIDEVED_WINDOWS_TOOLKIT "$ENV{REVIDEVED_WINDOWS_TOOLKIT}")
endif()
if(NOT REVIDEVED_WINDOWS_TOOLKIT)
  message(FATAL_ERROR "REVIDEVED_WINDOWS_TOOLKIT: the folder that scripts/windows-toolkit.sh prints")
endif()
# try_compile runs this file again, without the cache: pass the prefix on through the environment.
set(ENV{REVIDEVED_WINDOWS_TOOLKIT} "${REVIDEVED_WINDOWS_TOOLKIT}")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${REVIDEVED_WINDOWS_TOOLKIT}/prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(wxWidgets_CONFIG_EXECUTABLE "${REVIDEVED_WINDOWS_TOOLKIT}/prefix/bin/wx-config")

# Nothing but system DLLs beside the program: the C and C++ runtimes and winpthread go inside.
# Address space layout randomization (with 64-bit addresses) and data execution prevention, said
# explicitly rather than left to the linker's version's defaults: administrators' checkers read them
# from the programs' headers.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat")

# The tests' Windows programs run under Wine, in a Wine folder of their own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run")
