# OpenGL ES fence syncs, flush and finish.
set(sync_entrypoints
  SyncShared glFenceSync glClientWaitSync glWaitSync glDeleteSync glIsSync glGetSynciv glFlush glFinish)
list(TRANSFORM sync_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM sync_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE ${sync_entrypoints})
