vorn_add_gtest(emulator_runtime_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoggingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RuntimeHelpersTest.cpp
  LIBS vorn_emulator_core)
