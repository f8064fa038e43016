# The Debian package (make package): CPack's DEB generator over the install of a release build.
# The package carries, beside what every install carries, the manual page and the changelog
# compressed as Debian keeps them and the copyright file; its Depends are what dpkg-shlibdeps
# finds the program needs (the C library) and libtinfo, which the program loads itself.

set(VANTOREL_PACKAGE_MAINTAINER
    "Vantorel Configuration Utility Maintainers <vantorel-config@maintainers.invalid>"
    CACHE STRING "The Maintainer of the Debian package")

# The tools the package is made with; make package names those missing.
find_program(VANTOREL_GZIP gzip)
find_program(VANTOREL_SHLIBDEPS dpkg-shlibdeps)
find_program(VANTOREL_FILE_COMMAND file)
set(missingTools "")
if(NOT VANTOREL_GZIP)
  list(APPEND missingTools "gzip (Debian: gzip)")
endif()
if(NOT VANTOREL_SHLIBDEPS)
  list(APPEND missingTools "dpkg-shlibdeps (Debian: dpkg-dev)")
endif()
if(NOT VANTOREL_FILE_COMMAND)
  list(APPEND missingTools "file (Debian: file)")
endif()
if(missingTools)
  list(JOIN missingTools ", " missingTools)
  message(WARNING "The Debian package cannot be made here: ${missingTools} is not installed.")
  file(WRITE ${CMAKE_BINARY_DIR}/missing-tools/package "${missingTools}\n")
else()
  file(REMOVE ${CMAKE_BINARY_DIR}/missing-tools/package)
endif()

# The changelog's latest entry is the version the package is made of.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${changelogTop}\": add an entry "
                      "for version ${PROJECT_VERSION}, the version of project() in CMakeLists.txt.")
endif()

# gzip -9n: the best compression and no name or time, so that the same sources give the same
# package.
set(packageFiles ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${packageFiles}/changelog COPYONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/vantorel-config.1.gz
  COMMAND ${VANTOREL_GZIP} -9nkf ${CMAKE_BINARY_DIR}/doc/vantorel-config.1
  DEPENDS ${CMAKE_BINARY_DIR}/doc/vantorel-config.1
  VERBATIM)
add_custom_command(
  OUTPUT ${packageFiles}/changelog.gz
  COMMAND ${VANTOREL_GZIP} -9nkf ${packageFiles}/changelog
  DEPENDS ${packageFiles}/changelog
  VERBATIM)
add_custom_target(vantorel_package_files ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/vantorel-config.1.gz
                                                     ${packageFiles}/changelog.gz)

install(FILES ${CMAKE_BINARY_DIR}/doc/vantorel-config.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packageFiles}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VANTOREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "review and change QKT.CNF, the Vantorel network planning configuration")
# One paragraph, in lines that the package's control file keeps as they are.
set(CPACK_PACKAGE_DESCRIPTION
    "vantorel-config maintains QKT.CNF, the configuration file of the Vantorel\n"
    "cable-television network planning program. It shows every setting on a\n"
    "teletype-style screen of 25 rows by 80 columns, lets a network planner change\n"
    "the settings one at a time, and writes the file back in one safe step,\n"
    "keeping its link, owner and mode and the first old file as QKTCNF.BAK. For\n"
    "scripts it checks a configuration, reads, sets and compares single settings\n"
    "by name, and restores a saved copy, each change of a command in one save.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program loads libtinfo by its soname when a dialogue opens the terminal, so dpkg-shlibdeps,
# which reads the libraries a program is linked with, does not see it: its package is named here
# as Debian names a library's package after its soname (libtinfo.so.6: libtinfo6), with the
# version that its symbols file gives every function the program takes from it.
if(NOT VANTOREL_TINFO_SONAME MATCHES "^(lib[^/]+)\\.so\\.([0-9]+)$")
  message(FATAL_ERROR "The package of the terminal library ${VANTOREL_TINFO_SONAME} cannot be "
                      "named after its soname.")
endif()
set(VANTOREL_TINFO_DEPENDS "${CMAKE_MATCH_1}${CMAKE_MATCH_2} (>= 6)")
# What dpkg-shlibdeps finds follows, computed when cpack makes the package (the program is built
# by then): packaging/package_depends.cmake.in, which also raises the C library's version to what
# the program's loader needs where dpkg-shlibdeps, which reads only the versions of symbols, misses
# it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(VANTOREL_PACKAGE_PROGRAM ${CMAKE_BINARY_DIR}/vantorel-config)
configure_file(${CMAKE_SOURCE_DIR}/packaging/package_depends.cmake.in
               ${CMAKE_BINARY_DIR}/package_depends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_depends.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
