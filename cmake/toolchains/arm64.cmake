# arm64 (AArch64): this machine's aarch64-linux-gnu-g++ (GCC 12) against
# the Debian 12 arm64 sysroot that scripts/cross/arm64-root.sh unpacks,
# passed in as VENTARO_SYSROOT. Libraries, headers and the packages' CMake
# and pkg-config files come from the sysroot only, programs from this
# machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT VENTARO_SYSROOT)
  message(FATAL_ERROR "arm64 toolchain: pass -DVENTARO_SYSROOT=DIR (scripts/cross/arm64-root.sh)")
endif()
# try_compile projects read this file again and need the path too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VENTARO_SYSROOT)
set(CMAKE_SYSROOT ${VENTARO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VENTARO_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${VENTARO_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${VENTARO_SYSROOT}/usr/share/pkgconfig)

# No binfmt_misc on the build machines: every arm64 program (the tests, the
# tests' listing for ctest) is started through the emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static -L ${VENTARO_SYSROOT})
set(VENTARO_DEB_ARCH arm64)
