# Cross-building for arm64 with Debian's g++-aarch64-linux-gnu: libtinfo and
# GoogleTest come from Debian's arm64 multiarch packages (tools/install-deps
# --arm64), and test programs run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=tools/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The arm64 loader and libc are those of the multiarch packages, in their usual
# places: qemu needs no -L (with -L /usr/aarch64-linux-gnu a fork never returns).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
