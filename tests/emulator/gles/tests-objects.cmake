# The share group's object store and the OpenGL ES object kinds.
set(objects_dir ${CMAKE_CURRENT_LIST_DIR}/objects)
vorn_add_gtest(gles_objects_test
  SOURCES
    ${objects_dir}/ServiceDoubles.cpp
    ${objects_dir}/SharedContextTest.cpp
    ${objects_dir}/TextureCompletenessTest.cpp
    ${objects_dir}/FramebufferCompletenessTest.cpp
    ${objects_dir}/ShaderProgramObjectsTest.cpp
    ${objects_dir}/SmallObjectKindsTest.cpp
    ${objects_dir}/EglImageTargetTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
