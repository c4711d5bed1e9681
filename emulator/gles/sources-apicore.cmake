# The OpenGL ES API core: the API object's frame, error reporting, the
# KHR_debug store and entry points, the shared texture-entry checks and the
# client pixel-data unpackers.
set(apicore_entrypoints
  glDebugMessageCallbackKHR glDebugMessageControlKHR glDebugMessageInsertKHR glGetDebugMessageLogKHR
  glGetObjectLabelKHR glGetObjectPtrLabelKHR glGetPointervKHR glObjectLabelKHR glObjectPtrLabelKHR
  glPopDebugGroupKHR glPushDebugGroupKHR KhrDebugShared)
list(TRANSFORM apicore_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM apicore_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GLES32Api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntrypointsShared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/khrdebug/MessageStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelFormatTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TexEntrypointsShared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureUnpacker.cpp
  ${apicore_entrypoints})
