# The shader path with the package's own compiler library instead of the
# stub: the library is laid out as installed, in a compiler-manager directory
# of the build tree.
if(TARGET vornoc)
  set(VORN_REAL_COMPILER_MANAGER_DIR ${CMAKE_BINARY_DIR}/real-compiler-manager)
  set(real_compiler_file ${VORN_REAL_COMPILER_MANAGER_DIR}/openglessl/${VORN_PKG_COMPILER_LIBRARY_NAME})
  add_custom_command(OUTPUT ${real_compiler_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORN_REAL_COMPILER_MANAGER_DIR}/openglessl
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vornoc> ${real_compiler_file}
    DEPENDS vornoc $<TARGET_FILE:vornoc>
    VERBATIM)
  add_custom_target(vorn_real_compiler_manager DEPENDS ${real_compiler_file})

  vorn_add_gtest(gles_real_compiler_library_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/realcompiler/RealCompilerLibraryTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
    LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
    DISPLAY)
  target_compile_definitions(gles_real_compiler_library_test PRIVATE
    VORN_REAL_COMPILER_MANAGER_DIR="${VORN_REAL_COMPILER_MANAGER_DIR}")
  add_dependencies(gles_real_compiler_library_test vorn_real_compiler_manager)

  # The package's install rule puts the same library into the installed
  # compiler-manager directory.
  add_test(NAME package_installs_its_compiler_library
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installed-compiler-manager
      -DDIRECTORY=${VORN_PKG_COMPILER_MANAGER_DIR} -DNAME=${VORN_PKG_COMPILER_LIBRARY_NAME}
      -DLIBRARY=$<TARGET_FILE:vornoc>
      -P ${CMAKE_CURRENT_LIST_DIR}/realcompiler/InstalledCompilerLibrary.cmake)
endif()

# The sample's cube through the package's own compiler library as well.
if(TARGET vornoc AND TARGET vorn_cube_test)
  target_compile_definitions(vorn_cube_test PRIVATE
    VORN_REAL_COMPILER_MANAGER_DIR="${VORN_REAL_COMPILER_MANAGER_DIR}")
  add_dependencies(vorn_cube_test vorn_real_compiler_manager)
endif()
