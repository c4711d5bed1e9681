# Tests of the EGL implementation.
find_package(OpenGL REQUIRED COMPONENTS GLX)
find_package(X11 REQUIRED)

vorn_add_gtest(egl_config_rules_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AttributeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigRulesTest.cpp
  LIBS vorn_emulator_core)
