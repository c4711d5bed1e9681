# The OpenGL ES entry frame and API object: hand-written pieces around the
# generated ones (emulator/gen/families/gles3x_proxy.py).
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GLES32ApiPending.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entrypoints/gles20_extension_stubs/StubHandle.cpp)
