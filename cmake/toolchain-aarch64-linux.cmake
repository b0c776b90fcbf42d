# 64-bit ARM Linux, cross-built with Debian's aarch64 compiler; tests run
# under qemu's user-mode emulator with the cross toolchain's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# Linked statically: Debian 12's qemu-user (7.2) hangs in a dynamically
# linked program's pthread_create, so every test that starts a thread
# would never end.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# zlib is Debian's arm64 package (zlib1g-dev:arm64, multiarch): the library
# under /usr/lib/aarch64-linux-gnu, linked statically so qemu needs no more
# than the cross toolchain's libraries, and the headers in /usr/include,
# which the cross compiler must not search as a whole (glibc's would shadow
# its own), so it sees only zlib's, through links in the build tree.
set(ZLIB_USE_STATIC_LIBS ON)
set(ZLIB_LIBRARY /usr/lib/aarch64-linux-gnu/libz.a)
set(ZLIB_INCLUDE_DIR ${CMAKE_BINARY_DIR}/zlib-aarch64/include)
if(EXISTS /usr/include/zlib.h AND NOT EXISTS ${ZLIB_INCLUDE_DIR}/zlib.h)
  file(MAKE_DIRECTORY ${ZLIB_INCLUDE_DIR})
  foreach(_quarrow_zlib_header zlib.h zconf.h)
    file(CREATE_LINK /usr/include/${_quarrow_zlib_header} ${ZLIB_INCLUDE_DIR}/${_quarrow_zlib_header} SYMBOLIC)
  endforeach()
endif()
