# armhf (ARMv7, hard float), the oldest units: used inside the bullseye
# build root of scripts/cross/armhf-root.sh, where bullseye's GCC 10 cross
# compiler and the armhf -dev packages are installed side by side
# (multiarch). The compiler finds /usr/lib/arm-linux-gnueabihf itself, so
# there is no sysroot; the root is the -L prefix of the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

# No binfmt_misc on the build machines: every armhf program (the tests, the
# tests' listing for ctest) is started through the emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/local/bin/qemu-arm-static -L /)
set(VENTARO_DEB_ARCH armhf)
