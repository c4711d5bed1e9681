# OpenGL ES query objects and their EXT twins.
set(query_entrypoints
  QueryShared
  glGenQueries glDeleteQueries glIsQuery glBeginQuery glEndQuery glGetQueryiv glGetQueryObjectuiv
  glGenQueriesEXT glDeleteQueriesEXT glIsQueryEXT glBeginQueryEXT glEndQueryEXT glGetQueryivEXT
  glGetQueryObjectuivEXT)
list(TRANSFORM query_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM query_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE ${query_entrypoints})
