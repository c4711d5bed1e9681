# The OpenGL ES context: state, bindings, state blocks, first make-current,
# implementation limits, the interim debug output and the test hooks.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BoundBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextStateBlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirstMakeCurrent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostBackendHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImplementationDependentValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitTestHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/khrdebug/DebugOutput.cpp)
