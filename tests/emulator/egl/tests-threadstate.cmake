# The store of per-thread EGL records on its own.
vorn_add_gtest(egl_thread_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThreadLocalDataStoreTest.cpp
  LIBS vorn_emulator_core)
