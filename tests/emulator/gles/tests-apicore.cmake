# The API core: KHR_debug store and entry points, error reporting, texture
# checks and pixel unpackers.
vorn_add_gtest(gles_khrdebug_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/khrdebug/MessageStoreTest.cpp
  LIBS vorn_emulator_core)
vorn_add_gtest(gles_api_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/apicore/ApiObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/apicore/KhrDebugEntryPointsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/apicore/ErrorReportingTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
