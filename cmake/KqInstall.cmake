# Install rules. Linux: the GNU layout in three components, one per Debian package: `libraries`
# (the module, the common-service library and the stand-ins' folder), `development` (headers, the
# .so links, CMake and pkg-config files, kq035(3), the example hosts) and `tool` (kq035, kq035(1), the README).
# Windows: the integrator's folder of the archive (the DLL, its header, .def file and import
# libraries, the integration text, an example host, and the stand-ins in a folder of their own).

if(WIN32)
  # The integration text names the Connector/C that the DLLs are built and tested with.
  file(STRINGS ${KQ_MARIADB_INCLUDE}/mariadb_version.h connector_version REGEX "^#define MARIADB_PACKAGE_VERSION ")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" KQ_CONNECTOR_VERSION "${connector_version}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/INTEGRATION.txt.in ${CMAKE_BINARY_DIR}/generated/INTEGRATION.txt @ONLY)
  install(TARGETS kq035 RUNTIME DESTINATION . ARCHIVE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/include/kq035.h ${PROJECT_SOURCE_DIR}/boundary/kq035.def
                ${KQ_LIBRARY_DIR}/kq035.lib ${CMAKE_BINARY_DIR}/generated/INTEGRATION.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/tests/consumer/score_employee_win32.c DESTINATION example RENAME score_employee.c)
  install(TARGETS dll_Halvorn dll_Castrel RUNTIME DESTINATION host-stand-ins)
  return()
endif()

include(CMakePackageConfigHelpers)
set(KQ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kq035)
set(KQ_INSTALL_HOST_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${KQ_HOST_LIBDIR_NAME})

target_link_libraries(kq035 INTERFACE kq035_header)
install(TARGETS kq035 dll_Castrel kq035_header EXPORT kq035Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT development)
install(TARGETS dll_Halvorn LIBRARY DESTINATION ${KQ_INSTALL_HOST_LIBDIR} COMPONENT libraries)
# dll_Castrel.so, where the module finds it by bare name: a link to the common-service library.
install(CODE "file(CREATE_LINK ../$<TARGET_SONAME_FILE_NAME:dll_Castrel>
                               \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KQ_INSTALL_HOST_LIBDIR}/dll_Castrel.so\" SYMBOLIC)"
        COMPONENT libraries)
install(FILES ${PROJECT_SOURCE_DIR}/include/kq035.h ${PROJECT_SOURCE_DIR}/include/kq035_common_service.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(FILES ${KQ_MAN_PAGE_DIR}/kq035.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
install(FILES ${KQ_MAN_PAGE_DIR}/zh_CN/kq035.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man3 COMPONENT development)
# The example hosts of the README, with their CMake project: they build from the installed files alone.
install(FILES ${PROJECT_SOURCE_DIR}/tests/consumer/CMakeLists.txt ${PROJECT_SOURCE_DIR}/tests/consumer/score_employee.c
              ${PROJECT_SOURCE_DIR}/tests/consumer/linked_host.c
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libkq035-dev/examples COMPONENT development)
if(TARGET kq035_tool)
  install(TARGETS kq035_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(FILES ${KQ_MAN_PAGE_DIR}/kq035.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  # man finds it under a zh_CN locale (LANG=zh_CN.UTF-8 man kq035).
  install(FILES ${KQ_MAN_PAGE_DIR}/zh_CN/kq035.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 COMPONENT tool)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/README.zh-CN.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT tool)
endif()
# The attendance tables, empty: kq035 check on a database made from it finds only that it holds no data.
install(FILES ${PROJECT_SOURCE_DIR}/host/attendance_schema.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/kq035 RENAME schema.sql
        COMPONENT tool)

# find_package(kq035 CONFIG): kq035::headers (for hosts that load the module at run time),
# kq035::kq035 (the module, for hosts that link it) and kq035::common_service (the connection
# registry), with the version file: any 2.x satisfies a request for 2.y with y <= x.
install(EXPORT kq035Targets NAMESPACE kq035:: DESTINATION ${KQ_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kq035Config.cmake.in
                              ${CMAKE_BINARY_DIR}/generated/kq035Config.cmake
                              INSTALL_DESTINATION ${KQ_INSTALL_CMAKEDIR}
                              PATH_VARS KQ_INSTALL_HOST_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/kq035ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/kq035Config.cmake ${CMAKE_BINARY_DIR}/generated/kq035ConfigVersion.cmake
        DESTINATION ${KQ_INSTALL_CMAKEDIR} COMPONENT development)

# kq035.pc and kq035_common_service.pc, written when they are installed, so that their paths are
# the plain paths of the prefix that they are installed into.
foreach(module kq035 kq035_common_service)
  set(KQ_PC_PREFIX @KQ_PC_PREFIX@)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${module}.pc.in ${CMAKE_BINARY_DIR}/generated/${module}.pc.in @ONLY)
  install(CODE "set(KQ_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
                configure_file(\"${CMAKE_BINARY_DIR}/generated/${module}.pc.in\"
                               \"${CMAKE_BINARY_DIR}/generated/pkgconfig/${module}.pc\" @ONLY)"
          COMPONENT development)
  install(FILES ${CMAKE_BINARY_DIR}/generated/pkgconfig/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT development)
endforeach()
