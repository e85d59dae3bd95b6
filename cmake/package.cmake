# The Debian package: `cpack -G DEB` in the build folder writes
# rollkit_VERSION_ARCH.deb with the program in /usr/bin and its manual page.
# Its dependencies are computed from the program by dpkg-shlibdeps.

set(ROLLKIT_PACKAGE_MAINTAINER "ClassRollKit developers <rollkit@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rollkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep class rosters and print class lists and sheets")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen text-mode program for teachers that keeps class rosters: one
alphabetical list of student names per roster file, at most 100. It exports
a roster as a text file and prints class lists, data entry sheets,
attendance sheets and an order form, to a CUPS destination or a device.")
# The program carries its resource data behind its executable image:
# stripping it would cut that data off.
set(CPACK_STRIP_FILES OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROLLKIT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries loaded at run time where they are first needed, not linked, so
# that dpkg-shlibdeps cannot see them: the print spooler's at the first
# spooler job, cairo and pango with the font at the first PDF printout, the
# encoding detector at the first class list whose bytes do not tell their
# encoding, libzip and pugixml at the first workbook, libacl at the first save.
# Printing to a device or file works without the first, printing without the
# second, importing UTF-8, UTF-16 or a file of a given encoding without the
# third, importing text without the fourth, and a save without the last keeps
# the file's mode and extended attributes but not an ACL.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2, libpangocairo-1.0-0, libpaper1, fonts-dejavu-core, libuchardet0, libzip4, libpugixml1v5, libacl1")

# Installing, and so packaging, takes what is built: tools/setup package
# builds the program and its manual page first. Without this, cpack would
# first build every target, the tests included, one compiler at a time.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)
