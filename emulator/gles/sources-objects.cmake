# The share group's object store and the OpenGL ES object kinds.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BufferObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawInputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrentContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EglImageTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FramebufferAttachmentPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FramebufferObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostTextLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IndexedBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamePool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderbufferObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SamplerQuerySyncObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemFbo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureObjectContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureParameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureStateGeneration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexArrayObject.cpp)
