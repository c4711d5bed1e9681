# The cost of the OpenGL ES call path: what a call may not do. The whole
# archive, as the shared library takes it, with its registrations.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_call_path_allocation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/callpath/CallPathAllocationTest.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,vorn_emulator_core>" X11::X11
  DISPLAY)
