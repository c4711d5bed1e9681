# OpenGL ES 3.1 entry points: program pipelines and their validation,
# separate-program uniforms, compute dispatch and memory barriers, indirect
# draws, image units, program interface queries, framebuffer default
# parameters, vertex attribute bindings and formats.
set(es31_entrypoints
  glGenProgramPipelines glBindProgramPipeline glUseProgramStages glActiveShaderProgram
  glGetProgramPipelineInfoLog glDeleteProgramPipelines glIsProgramPipeline glGetProgramPipelineiv
  glCreateShaderProgramv glValidateProgramPipeline
  glProgramUniform-shared glProgramUniformMatrix-shared
  glProgramUniformMatrix2Fv glProgramUniformMatrix2X3Fv glProgramUniformMatrix2X4Fv
  glProgramUniformMatrix3Fv glProgramUniformMatrix3X2Fv glProgramUniformMatrix3X4Fv
  glProgramUniformMatrix4Fv glProgramUniformMatrix4X2Fv glProgramUniformMatrix4X3Fv
  glDispatchCompute glDispatchComputeIndirect glMemoryBarrier glMemoryBarrierByRegion IndexedBufferReadBack
  glDrawIndirect-shared glDrawArraysIndirect glDrawElementsIndirect
  glBindImageTexture
  glGetProgramResourceiv glGetProgramResourceName glGetProgramResourceIndex glGetProgramResourceLocation
  glGetProgramInterfaceiv
  glFramebufferParameteri glGetFramebufferParameteriv
  glBindVertexBuffer glVertexAttribBinding glVertexAttribFormat)
foreach(size 1 2 3 4)
  foreach(kind f i ui fv iv uiv)
    list(APPEND es31_entrypoints glProgramUniform${size}${kind})
  endforeach()
endforeach()
list(TRANSFORM es31_entrypoints PREPEND ${CMAKE_CURRENT_LIST_DIR}/entrypoints/)
list(TRANSFORM es31_entrypoints APPEND .cpp)
target_sources(vorn_emulator_core PRIVATE ${es31_entrypoints})
