# Installing Quillon: libraries, public headers, programs, docs, a CMake package and a pkg-config file.
#
#   cmake --install BUILD [--prefix DIR]
#
# Applications then use find_package(Quillon 0.1 REQUIRED) and link Quillon::Runtime (the report road)
# or Quillon::Design (the design side: dialogs and controls over Qt), or ask pkg-config for "quillon"
# (the report road).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(cmake/QuillonHeaders.cmake)

set(QUILLON_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/quillon)  # our static libraries, apart from the system's
set(QUILLON_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quillon)

# --- libraries
# The platform libraries come along: they are static, so an application links them too.
set(_platform_libraries kl_rtl kl_graphics kl_db kl_bind kl_kalamos kl_kalamosactions kl_vcl_nonvisual klplatform)
set_target_properties(QuillonRuntime PROPERTIES EXPORT_NAME Runtime)
if(QUILLON_SANITIZE)
  # A sanitized build's libraries need the sanitizer runtimes in whatever links them.
  target_link_options(QuillonRuntime INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()
add_library(Quillon::Runtime ALIAS QuillonRuntime)
set(_exported ${_platform_libraries} QuillonRuntime)
# The design side: the system's dialogs and controls over the forms layer (Qt).
if(QUILLON_GUI)
  set_target_properties(QuillonUI PROPERTIES EXPORT_NAME Design)
  add_library(Quillon::Design ALIAS QuillonUI)
  list(APPEND _exported kl_vcl kl_kalamosactions_ui kl_editor QuillonUI)
endif()
install(TARGETS ${_exported} EXPORT QuillonTargets
  ARCHIVE DESTINATION ${QUILLON_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${QUILLON_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${QUILLON_INSTALL_INCLUDEDIR})
install(EXPORT QuillonTargets NAMESPACE Quillon:: DESTINATION ${QUILLON_INSTALL_CMAKEDIR})

# --- public headers: what an application includes, and what those include in turn
set(_header_roots
  ${PROJECT_SOURCE_DIR}/Core/Source ${PROJECT_SOURCE_DIR}/Core/Source/languages
  ${PROJECT_SOURCE_DIR}/Core/Source/ui ${PROJECT_SOURCE_DIR}/platform ${QUILLON_GENERATED_INCLUDEDIR})
set(_design_headers)
if(QUILLON_GUI)
  set(_design_headers KLReportShapeComponent.h vcl/KLForms.h kalamosactions/ui/KLABase.h
    kalamosactions/ui/KLAActions.h)
endif()
kl_header_closure(_public_headers ROOTS ${_header_roots} ENTRIES ${_design_headers}
  QuillonStartup.h QuillonVersion.h
  KLReportGenerator.h KLReportErrors.h KLReportLocalize.h KLReportPlugins.h KLReportExprCalculator.h KLReportSpellNumber.h
  KLReportDataProvider.h KLReportDBDataProvider.h KLReportMemDataProvider.h KLReportSQLiteDataProvider.h
  KLReportBindSourceDataProvider.h KLReportDateTimeQueryProcessor.h
  KLReportTable.h KLReportDocObject.h KLReportValueVisualizer.h KLReportShapes.h
  kalamos/KLControl.h kalamos/KLEdit.h kalamos/KLFReader.h kalamos/KLFWriter.h kalamos/KLFormatReaders.h
  kalamos/KLMarkdownReader.h kalamos/KLTextReader.h
  kalamos/KLHTMLExport.h kalamos/KLRTFExport.h kalamos/KLDOCXExport.h kalamos/KLDump.h
  db/KLMemDataSet.h db/KLSQLiteDataSet.h bind/KLBindSource.h graphics/KLGraphics.h
  GENERATED ${QUILLON_LANGUAGE_TABLES_DIR}/KLReportMessageIds.h)
foreach(_item ${_public_headers})
  string(REPLACE "|" ";" _parts ${_item})
  list(GET _parts 1 _rel)
  list(GET _parts 0 _root)
  get_filename_component(_dir ${_rel} DIRECTORY)
  install(FILES ${_root}/${_rel} DESTINATION ${QUILLON_INSTALL_INCLUDEDIR}/${_dir})
endforeach()

# --- programs and docs
install(TARGETS klreport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quillon-designer)  # built with the design side (QUILLON_GUI)
  install(TARGETS quillon-designer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES tools/klreport/USAGE.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME klreport.md)
install(FILES docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.sql" PATTERN "*.klf" PATTERN "*.md" PATTERN "*.args")

# --- the CMake package
configure_package_config_file(cmake/QuillonConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/QuillonConfig.cmake
  INSTALL_DESTINATION ${QUILLON_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuillonConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/QuillonConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/QuillonConfigVersion.cmake
  DESTINATION ${QUILLON_INSTALL_CMAKEDIR})

# --- pkg-config: the libraries are static, so their dependencies are public requirements
set(QUILLON_PC_LIBS "-lQuillonRuntime -lkl_kalamosactions -lkl_kalamos -lkl_bind -lkl_db -lkl_graphics -lkl_rtl")
if(QUILLON_SANITIZE)
  # A sanitized build's libraries need the sanitizer runtimes in whatever links them.
  set(QUILLON_PC_LIBS "${QUILLON_PC_LIBS} -fsanitize=address,undefined")
endif()
# The prefix is found from where the file is, so that any --prefix given to cmake --install holds.
file(RELATIVE_PATH QUILLON_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" QUILLON_PC_TO_PREFIX "${QUILLON_PC_TO_PREFIX}")
configure_file(cmake/quillon.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quillon.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quillon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# --- the Debian package: cpack -G DEB in the build folder
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "The Quillon developers")
set(CPACK_PACKAGE_CONTACT "The Quillon developers <quillon@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Report-generation library: templates with field codes and report tables, filled from data")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The programs' shared libraries are found by dpkg-shlibdeps; the headers and static libraries need
# the development packages of what they are built on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libicu-dev, libcairo2-dev, libpango1.0-dev, libjpeg-dev, zlib1g-dev, libsqlite3-dev, pkg-config")
if(QUILLON_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-base-dev")
endif()
include(CPack)
