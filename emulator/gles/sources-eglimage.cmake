# The OpenGL ES side of EGL images: the hooks the entry points call and the
# two entry points that make textures and renderbuffers image targets.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EGLImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entrypoints/glEGLImageTargetTexture2DOES.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entrypoints/glEGLImageTargetRenderbufferStorageOES.cpp)
