# The Debian package of both programs, made with CPack's DEB generator:
#   bash scripts/package.sh   ->   build-package/tintlab_<version>_<arch>.deb
# Only a build configured with -DTINTLAB_PACKAGE=ON installs the package's
# documentation and can make the package; scripts/package.sh also passes the
# distribution's hardening flags (dpkg-buildflags).
if(NOT TINTLAB_PACKAGE)
  return()
endif()

set(TINTLAB_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tintlab)
set(TINTLAB_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)

# The changelog names this version (changelog.gz: the version has no Debian
# revision, so this is a native package); its date is the sources' date where
# SOURCE_DATE_EPOCH gives one (scripts/package.sh takes it from git), so the
# package can be built again byte for byte.
string(TIMESTAMP TINTLAB_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_PACKAGE_CONTACT ${TINTLAB_PACKAGE_MAINTAINER})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${TINTLAB_PACKAGE_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${TINTLAB_PACKAGE_DIR}/changelog
  OUTPUT_FILE ${TINTLAB_PACKAGE_DIR}/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
  ${TINTLAB_PACKAGE_DIR}/changelog.gz
  DESTINATION ${TINTLAB_DOC_DIR})
# The README's further pages in docs/ and the pictures it and they show:
# the three layouts, the shared colours in each of tintlab-picture's
# formats, the web page.
file(GLOB TINTLAB_DOC_PICTURES ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.svg
  ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.ans)
install(FILES ${TINTLAB_DOC_PICTURES} DESTINATION ${TINTLAB_DOC_DIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintlab)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the TintLab authors")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "choose the screen colours of the BinkleyTerm mailer")
# One paragraph, in lines that fit a terminal as the Description field wants.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "TintLab shows a mock-up of the main screen of the BinkleyTerm FidoNet"
  "mailer (releases 2.60, XE-R1 and XE-R5) in a terminal and lets the system"
  "operator change the colour of each screen element with the cursor keys."
  "It starts from built-in colours, from numbers on the command line or from"
  "the Colors statement of a Binkley.Cfg, and prints the finished Colors"
  "statement, which it can also write to a file. The package holds the"
  "32-bit OS/2 version, tintlab-os2, and the 16-bit DOS version, tintlab-dos;"
  "both run in a Unix terminal. tintlab-picture writes the same screen as"
  "ANSI art, SVG or PNG, to share the colours with others, and"
  "tintlab-apply puts the saved statement into Binkley.Cfg itself.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tintlab-picture's PNG pictures take their glyphs from console-data's font
# at run time; dpkg-shlibdeps adds the libraries to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
include(CPack)
