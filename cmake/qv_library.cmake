# The qv library, libqv.so: include/qv/ is its whole public API, src/api/ its
# sources, the rooms of src/ beneath api/ linked into it.
add_library(qvlib SHARED $<TARGET_OBJECTS:qvapi>)
set_target_properties(qvlib PROPERTIES OUTPUT_NAME qv EXPORT_NAME qv)
# A wheel keeps no symbolic links: there the library is the one file libqv.so.
if(NOT QV_WHEEL)
  set_target_properties(qvlib PROPERTIES VERSION ${PROJECT_VERSION}
                                         SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
endif()
target_include_directories(qvlib PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(qvlib PUBLIC cxx_std_20)
target_link_libraries(qvlib PRIVATE qvnatives)
add_library(qv::qv ALIAS qvlib)

# A wheel holds the library alone; an installation its headers and package
# files too.
if(QV_WHEEL)
  install(TARGETS qvlib LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
else()
  include(CMakePackageConfigHelpers)
  install(TARGETS qvlib EXPORT qvTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qv DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT qvTargets NAMESPACE qv:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qv)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qvConfig.cmake.in ${PROJECT_BINARY_DIR}/qvConfig.cmake
                                INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qv)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/qvConfigVersion.cmake
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/qvConfig.cmake ${PROJECT_BINARY_DIR}/qvConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qv)
  # Relative to the file itself, so that an install with --prefix holds too.
  file(RELATIVE_PATH QV_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qv.pc.in ${PROJECT_BINARY_DIR}/qv.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/qv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
