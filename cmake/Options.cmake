# Every choice that a build can be configured with, in one place. The
# cross build's toolchain file (mingw-w64-x86_64.cmake) adds the Wine prefix.
option(TINTLAB_TESTS "Build the tests" ON)
option(TINTLAB_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TINTLAB_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(TINTLAB_BENCH "Build the benchmark" OFF)
option(TINTLAB_TOOLS "Draw the README's pictures and test that they are current" OFF)
option(TINTLAB_PACKAGE "Configure the Debian package (see scripts/package.sh)" OFF)
option(TINTLAB_WERROR "Treat warnings as errors" OFF)

set(TINTLAB_FUZZ_SECONDS 20 CACHE STRING "How long ctest runs each fuzz target")
set(TINTLAB_PICTURE_FONT /usr/share/consolefonts/default8x16.psf.gz
  CACHE FILEPATH "The 8x16 PSF console font of the PNG pictures")
set(TINTLAB_PACKAGE_MAINTAINER "TintLab authors <tintlab@example.org>"
  CACHE STRING "The package's Maintainer field: name <address>")
# Where the end-to-end tests find the programs of the other systems.
set(TINTLAB_WINDOWS_PROGRAMS "" CACHE PATH "Cross build directory with tintlab-os2.exe and tintlab-dos.exe")
set(TINTLAB_DOS_PROGRAMS "" CACHE PATH "Directory of the DOS build, with TINTLAB.EXE")
set(TINTLAB_WEB_PAGE "" CACHE PATH "Directory of the web page's build (build-web), for its end-to-end tests")
# Debian's GoogleTest libraries are for the host: the cross build makes its
# own from the sources that Debian ships with them.
set(TINTLAB_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
