# OpenGL ES fixed-function state setters and the state queries: blending, depth, stencil, masks,
# clear values, rasterisation, scissor box, viewport and hints.
set(state_setter_entrypoints
  StencilShared IntegerQueryCatalogue glGetIntegerv
  GetterLists StateGetterShared glGetBooleanv glGetFloatv glGetInteger64v
  glGetInternalformativ glGetMultisamplefv glGetIntegeri_v glGetInteger64i_v glGetBooleani_v
  glBlendColor glBlendEquation glBlendEquationSeparate glBlendFunc glBlendFuncSeparate
  glBlendEquationiEXT glBlendEquationSeparateiEXT glBlendFunciEXT glBlendFuncSeparateiEXT glColorMaskiEXT
  glBlendBarrierKHR
  glDepthFunc glDepthMask glDepthRangef glColorMask glStencilFunc glStencilFuncSeparate glStencilMask
  glStencilMaskSeparate glStencilOp glStencilOpSeparate
  glClearColor glClearDepthf glClearStencil glCullFace glFrontFace glLineWidth glPolygonOffset glSampleCoverage
  glSampleMaski glMinSampleShadingOES glScissor glViewport glHint glPatchParameteriEXT glPrimitiveBoundingBoxEXT)
list(TRANSFORM state_setter_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM state_setter_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE ${state_setter_entrypoints})
