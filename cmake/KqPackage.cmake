# Packages, made with CPack in a build folder:
#   Linux (configured with -DCMAKE_INSTALL_PREFIX=/usr; packaging/build-deb.sh): cpack -G DEB gives
#     the three packages that Debian would split the project into, one per install component:
#       libkq035-2    the module, the common-service library and the stand-ins (libraries)
#       libkq035-dev  headers, the .so links, CMake and pkg-config files, kq035(3) (development)
#       kq035         the tool, kq035(1) and the README (tool)
#     each with dependencies computed from its binaries by dpkg-shlibdeps. Their files were all in
#     one kq035 package up to 2.0.0: the new packages replace its files and break it.
#   Windows (the cross build): cpack -G ZIP gives kq035-<version>-win32.zip.
set(CPACK_PACKAGE_NAME kq035)
set(CPACK_PACKAGE_VENDOR "${KQ_CONTACT_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${KQ_CONTACT_AUTHOR} <${KQ_CONTACT_EMAIL}>")
# Each Debian package's description begins with its own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kq035-${PROJECT_VERSION}-win32)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libraries development tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KQ_CONTACT_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(KQ_SPLIT_SINCE "2.1.0~")
set(KQ_SAME_VERSION "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME libkq035-${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_BREAKS "kq035 (<< ${KQ_SPLIT_SINCE})")
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_REPLACES "kq035 (<< ${KQ_SPLIT_SINCE})")
# The dynamic linker's cache is renewed by a trigger (CPack also writes ldconfig scripts of its own).
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_LIBRARIES_DESCRIPTION "attendance module 035: shared libraries
The attendance module 035 is a shared library that a personnel and office
application loads and calls through six exported routines: it scores one
employee's month from the host's MySQL attendance database.
.
This package holds the module libkq035.so.${PROJECT_VERSION_MAJOR}, the common-service library
with the connection registry of Linux hosts, and stand-ins of the host's
base-service and common-service libraries.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkq035-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libkq035-${PROJECT_VERSION_MAJOR} ${KQ_SAME_VERSION}, libmariadb-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_BREAKS "kq035 (<< ${KQ_SPLIT_SINCE})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_REPLACES "kq035 (<< ${KQ_SPLIT_SINCE})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "attendance module 035: development files
The attendance module 035 is a shared library that a personnel and office
application loads and calls through six exported routines: it scores one
employee's month from the host's MySQL attendance database.
.
This package holds what a C or C++ host is built with: the headers kq035.h and
kq035_common_service.h, the libraries' links, CMake and pkg-config files, and
the manual page kq035(3).")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME kq035)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libkq035-${PROJECT_VERSION_MAJOR} ${KQ_SAME_VERSION}")
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS mariadb-server)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "attendance module 035: command-line host
kq035 is a host of the attendance module 035 for people: it scores employees
of a real MySQL attendance database or of a private demo database, writes
month sheets (table, CSV, JSON, XLSX, HTML) and serves them as a web page.")

# What Debian expects in every package's documentation folder, and the lintian overrides of what a
# library exporting GBK names cannot avoid: in the packages only, never in an installed prefix.
string(TIMESTAMP KQ_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP KQ_PACKAGE_YEAR "%Y" UTC)
set(debian_files ${CMAKE_BINARY_DIR}/generated/debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${debian_files}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${debian_files}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${debian_files}/changelog COMMAND_ERROR_IS_FATAL ANY)
foreach(component libraries development tool)
  string(TOUPPER ${component} upper)
  install(FILES ${debian_files}/copyright ${debian_files}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME} COMPONENT ${component}
          EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME libkq035-${PROJECT_VERSION_MAJOR} COMPONENT libraries EXCLUDE_FROM_ALL)

include(CPack)
