# Install rules. Linux: the GNU layout (the module and its CMake and pkg-config files in the
# library folder, the stand-ins in its kq035 folder, the tool, the header, the man page and the
# README). Windows: the integrator's folder of the archive (the DLL, its header, .def file and
# import library, the integration text, and the stand-ins in a folder of their own).

if(WIN32)
  install(TARGETS kq035 RUNTIME DESTINATION . ARCHIVE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/include/kq035.h ${PROJECT_SOURCE_DIR}/boundary/kq035.def
                ${PROJECT_SOURCE_DIR}/packaging/INTEGRATION.txt DESTINATION .)
  install(TARGETS dll_Halvorn dll_Castrel RUNTIME DESTINATION host-stand-ins)
  return()
endif()

include(CMakePackageConfigHelpers)
set(KQ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kq035)
set(KQ_INSTALL_HOST_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${KQ_HOST_LIBDIR_NAME})

# The module's own source folders are no part of the installed library's interface; its header is.
set_property(TARGET kq035 PROPERTY INTERFACE_INCLUDE_DIRECTORIES "")
target_link_libraries(kq035 INTERFACE kq035_header)
install(TARGETS kq035 kq035_header EXPORT kq035Targets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/kq035.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS dll_Halvorn dll_Castrel LIBRARY DESTINATION ${KQ_INSTALL_HOST_LIBDIR})
if(TARGET kq035_tool)
  install(TARGETS kq035_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KQ_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The attendance tables, empty: kq035 check on a database made from it finds only that it holds no data.
install(FILES ${PROJECT_SOURCE_DIR}/host/attendance_schema.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/kq035 RENAME schema.sql)

# find_package(kq035 CONFIG): kq035::headers (for hosts that load the module at run time) and
# kq035::kq035 (the module, for hosts that link it), with the version file: any 2.x satisfies a
# request for 2.y with y <= x.
install(EXPORT kq035Targets NAMESPACE kq035:: DESTINATION ${KQ_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kq035Config.cmake.in
                              ${CMAKE_BINARY_DIR}/generated/kq035Config.cmake
                              INSTALL_DESTINATION ${KQ_INSTALL_CMAKEDIR}
                              PATH_VARS KQ_INSTALL_HOST_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/kq035ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/kq035Config.cmake ${CMAKE_BINARY_DIR}/generated/kq035ConfigVersion.cmake
        DESTINATION ${KQ_INSTALL_CMAKEDIR})

# kq035.pc, relocatable: its prefix is found from its own folder.
file(RELATIVE_PATH KQ_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/kq035.pc.in ${CMAKE_BINARY_DIR}/generated/kq035.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/kq035.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
