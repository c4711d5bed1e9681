# The cost of the OpenGL ES call path: what a call may not do. The whole
# archive, as the shared library takes it, with its registrations.
find_package(X11 REQUIRED)
# Its malloc replacement fights the address sanitizer's allocator, so the
# sanitizer build leaves it out.
vorn_add_gtest(gles_call_path_allocation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/callpath/CallPathAllocationTest.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,vorn_emulator_core>" X11::X11
  DISPLAY
  NO_ASAN replaces-malloc)

# The entry wrappers' per-thread API object follows the current context.
vorn_add_gtest(gles_call_path_cache_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/callpath/CurrentApiCacheTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing vorn_gl_recording X11::X11
  DISPLAY)
