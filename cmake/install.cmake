# cmake --install: the manual pages, the user's tools, the examples and the documentation, and
# the level library as a C++ package (find_package(rovib) -> rovib::levels, and rovib.pc).
include(CMakePackageConfigHelpers)

install(FILES docs/rovib.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET rovib-levels)
  install(FILES docs/rovib-levels.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(PROGRAMS tools/plot-levels DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The user's tools; morse-input finds its module in lib/rovib beside bin/.
install(PROGRAMS tools/plot-level tools/morse-input DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES tools/rovib_morse.py DESTINATION lib/rovib)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rovib/examples)
install(FILES README.md NEWS docs/guide.md docs/accuracy.md docs/forms.md docs/python.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package of the level library.
set(ROVIB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rovib)
install(EXPORT rovibTargets NAMESPACE rovib:: DESTINATION ${ROVIB_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/rovibConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/cmake/rovibConfig.cmake
                              INSTALL_DESTINATION ${ROVIB_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/rovibConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/rovibConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/rovibConfigVersion.cmake
        DESTINATION ${ROVIB_CMAKE_DIR} COMPONENT development)
# pkg-config: the paths relative to the file's own place, so that the tree may move.
file(RELATIVE_PATH ROVIB_PC_TO_PREFIX
     ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ROVIB_PC_TO_PREFIX "${ROVIB_PC_TO_PREFIX}")
configure_file(cmake/rovib.pc.in ${PROJECT_BINARY_DIR}/cmake/rovib.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cmake/rovib.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
