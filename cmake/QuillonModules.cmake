# Helpers shared by every folder's CMakeLists.txt.
#
# kl_add_folder_library(NAME DIR [DEPS ...])
#   A static library of every .cpp in DIR (not recursive); an interface library while DIR has none.
#   DEPS are linked publicly, so a library's users see what it is built on.
function(kl_add_folder_library NAME DIR)
  cmake_parse_arguments(ARG "" "" "DEPS;INCLUDES" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${DIR}/*.cpp)
  # Inside the tree the headers are found where they are; once installed, in the one include folder.
  set(_includes $<INSTALL_INTERFACE:${QUILLON_INSTALL_INCLUDEDIR}>)
  foreach(_dir ${ARG_INCLUDES})
    list(APPEND _includes $<BUILD_INTERFACE:${_dir}>)
  endforeach()
  if(_sources)
    add_library(${NAME} STATIC ${_sources})
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
    target_include_directories(${NAME} PUBLIC ${_includes})
  else()
    add_library(${NAME} INTERFACE)
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPS})
    target_include_directories(${NAME} INTERFACE ${_includes})
  endif()
endfunction()

# kl_add_test_suite(NAME [STARTUP] [GUI] [LIBS ...] [LABELS ...])
#   One GoogleTest program, test_NAME, from every .cpp in tests/NAME, run through CTest.
#   STARTUP runs the library's start-up routine (QuillonStartup) before the first test.
#   GUI runs the tests inside a QApplication on Qt's offscreen platform, with the dialog test
#   driver's hooks installed (label gui).
function(kl_add_test_suite NAME)
  cmake_parse_arguments(ARG "STARTUP;GUI" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${NAME}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  set(_main ${CMAKE_CURRENT_SOURCE_DIR}/common/TestMain.cpp)
  if(ARG_GUI)
    set(_main ${CMAKE_CURRENT_SOURCE_DIR}/common/GuiTestMain.cpp)
    list(APPEND ARG_LIBS kl_vcl_testing)
    list(APPEND ARG_LABELS gui)
  endif()
  add_executable(test_${NAME} ${_sources} ${_main})
  target_link_libraries(test_${NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  if(ARG_GUI)
    # Screenshots for people to review, and Qt's private runtime folder (it must be 0700).
    target_compile_definitions(test_${NAME} PRIVATE
      KL_TEST_SHOTS="${PROJECT_BINARY_DIR}/gui-shots" KL_TEST_XDG_DIR="${PROJECT_BINARY_DIR}/xdg")
  endif()
  target_include_directories(test_${NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common)
  target_compile_definitions(test_${NAME} PRIVATE
    KL_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/${NAME}/fixtures")
  if(ARG_STARTUP)
    target_compile_definitions(test_${NAME} PRIVATE KL_TEST_STARTUP=1)
  endif()
  set(_labels ${NAME} ${ARG_LABELS})
  gtest_discover_tests(test_${NAME} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${_labels}")
  # The discovery flattens a list of labels: the extra labels are set once the tests are known.
  if(ARG_LABELS)
    set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/test_${NAME}_labels.cmake)
    file(WRITE ${_labels_file}
      "foreach(_t IN LISTS test_${NAME}_TESTS)\n"
      "  set_tests_properties(\"\${_t}\" PROPERTIES LABELS \"${_labels}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
  endif()
endfunction()
