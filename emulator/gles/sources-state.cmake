# OpenGL ES state queries: glGetError, reset status, identification strings
# and capabilities.
set(state_entrypoints
  glGetError glGetGraphicsResetStatusKHR glGetString glGetStringi
  glEnable glDisable glIsEnabled glEnableiEXT glDisableiEXT glIsEnablediEXT CapabilitiesShared)
list(TRANSFORM state_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM state_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE ${state_entrypoints})
