# The OpenGL ES context: state, bindings, state blocks, first make-current,
# implementation limits and the test hooks.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ContextStateBlocks.cpp)
