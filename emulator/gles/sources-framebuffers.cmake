# OpenGL ES framebuffers and renderbuffers: naming and binding, attachments,
# completeness, attachment queries, storage, clears, blits and read-back.
set(framebuffers_entrypoints
  FramebufferShared ClearBufferShared
  glGenFramebuffers glBindFramebuffer glDeleteFramebuffers glIsFramebuffer
  glGenRenderbuffers glBindRenderbuffer glDeleteRenderbuffers glIsRenderbuffer
  glFramebufferTexture2D glFramebufferRenderbuffer glCheckFramebufferStatus
  glGetFramebufferAttachmentParameteriv glGetRenderbufferParameteriv
  glRenderbufferStorageMultisample-shared glRenderbufferStorage glRenderbufferStorageMultisample
  glRenderbufferStorageMultisampleEXT
  glClear glClearBufferfv glClearBufferiv glClearBufferuiv glClearBufferfi
  glBlitFramebuffer glReadPixels-shared glReadPixels glReadnPixelsKHR
  glDrawBuffers glReadBuffer glInvalidateFramebuffer glInvalidateSubFramebuffer glDiscardFramebufferEXT)
list(TRANSFORM framebuffers_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM framebuffers_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE ${framebuffers_entrypoints})
