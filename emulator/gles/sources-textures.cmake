# Textures and pixel formats: the format predicates and conversions, the
# texture and sampler entry points.
set(textures_entrypoints
  glActiveTexture glBindTexture glDeleteTextures glGenTextures glIsTexture glPixelStorei
  glTexParameter glGetTexParameter glGetTexLevelParameterfv glGetTexLevelParameteriv
  TexturesShared SamplersShared glGenSamplers glBindSampler glDeleteSamplers glIsSampler
  glSamplerParameterf glSamplerParameterfv glSamplerParameteri glSamplerParameteriv glGetSamplerParameter
  glTexImageShared glTexImage2D glTexImage3D glTexSubImage2D glTexSubImage3D
  glTexStorageShared glTexStorage glCompressedTexImage
  glGenerateMipmap glTexBufferEXT glTexStorageMultisample glCopyImageSubDataEXT
  glCopyTexImage2D glCopyTexSubImage2D glCopyTexSubImage3D-shared glCompressedTexSubImage-shared)
list(TRANSFORM textures_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM textures_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Shared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedTypes.cpp
  ${textures_entrypoints})
# The host texture backend: desktop textures, bindings, parameters and uploads.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gl33backend/FormatMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl33backend/Gl33Backend.cpp)
