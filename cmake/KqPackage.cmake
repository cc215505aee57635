# Packages, made with CPack in a build folder:
#   Linux (configured with -DCMAKE_INSTALL_PREFIX=/usr): cpack -G DEB gives kq035_<version>_amd64.deb,
#     its dependencies computed from the binaries by dpkg-shlibdeps, mariadb-server recommended for
#     the demo database;
#   Windows (the cross build): cpack -G ZIP gives kq035-<version>-win32.zip.
set(CPACK_PACKAGE_NAME kq035)
set(CPACK_PACKAGE_VENDOR "${KQ_CONTACT_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${KQ_CONTACT_AUTHOR} <${KQ_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "The attendance module 035 is a shared library that a personnel and office
application loads and calls through six exported routines: it scores one
employee's month from the host's MySQL attendance database. The package holds
the module with its C header, CMake and pkg-config files, stand-ins of the
host's service libraries, and kq035, a command-line host that scores employees
of a real or a private demo database.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kq035-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS mariadb-server)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KQ_CONTACT_HOMEPAGE}")
  # The dynamic linker's cache is renewed by a trigger (CPack also writes ldconfig scripts of its own).
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # What Debian expects of every package's documentation folder, and the lintian tags that a single
  # package holding a library, its development files and a tool cannot avoid.
  string(TIMESTAMP KQ_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP KQ_PACKAGE_YEAR "%Y" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/generated/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/generated/changelog @ONLY)
  execute_process(COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/generated/changelog
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/generated/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_BINARY_DIR}/generated/copyright ${CMAKE_BINARY_DIR}/generated/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME kq035)
endif()

include(CPack)
