# Tests of the shader rewriting, the compiler manager and the shader, program
# and uniform entry points.

# A stub compiler library built as `file` into `directory`/openglessl with the
# given compile definitions.
function(vorn_stub_compiler target directory file)
  add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/programs/StubCompilerLibrary.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/emulator/compiler-manager)
  target_compile_definitions(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${file}
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${directory}/openglessl)
endfunction()

# The compiler library that the shader path uses in tests: it accepts every
# shader unless a test sets a rule. Laid out like the installed
# compiler-manager directory, so VORN_EMULATOR_COMPILER_MANAGER_PATH can name it.
set(VORN_TEST_COMPILER_MANAGER_DIR ${CMAKE_BINARY_DIR}/test-compiler-manager)
vorn_stub_compiler(vorn_test_compiler ${VORN_TEST_COMPILER_MANAGER_DIR} libVorn-K110_r1p0-00rel0.so)

# Fixture directories of the compiler-manager tests.
set(cm_fixtures ${CMAKE_CURRENT_BINARY_DIR}/compiler-manager-fixtures)
vorn_stub_compiler(vorn_stub_cm_old ${cm_fixtures}/ordered libVorn-K110_r1p0-00rel0.so
  "STUB_CORES={\"k11x\",\"r0p1\"},{\"Vorn-K140\",\"r0p0\"},{\"Vorn-K1\",\"r0p0\"},{\"Vorn-K590\",\"r0p1\"},{\"Vorn-K590\",\"r2p0\"},{\"Vorn-K340\",\"r0p1\"},{\"Vorn-K340\",\"r0p1_50rel0\"}"
  "STUB_EXTRA_CAPS=\"prerotate\",\"true\",\"architecture\",\"Vorn\",\"colour\",\"blue\"")
vorn_stub_compiler(vorn_stub_cm_new ${cm_fixtures}/ordered libVorn-K110_r2p0-00rel0.so
  "STUB_CORES={\"Vorn-K310\",\"r0p0\"}"
  "STUB_EXTRA_CAPS=\"undefine\",\"false\",\"openglessl_extensions\",\"GL_EXT_geometry_shader\"")
vorn_stub_compiler(vorn_stub_cm_v2 ${cm_fixtures}/refused libv2.so STUB_API_MAJOR=2)
vorn_stub_compiler(vorn_stub_cm_flex4 ${cm_fixtures}/refused libflex4.so "STUB_FLEXIBLE=\"4.0.0\"")
vorn_stub_compiler(vorn_stub_cm_flexx ${cm_fixtures}/refused libflexx.so "STUB_FLEXIBLE=\"x\"")
vorn_stub_compiler(vorn_stub_cm_partial ${cm_fixtures}/refused libpartial.so STUB_NO_RELEASE_CAPS)
vorn_stub_compiler(vorn_stub_cm_noflex ${cm_fixtures}/noflex libVorn-K110_r1p0-00rel0.so STUB_NO_FLEXIBLE)
vorn_stub_compiler(vorn_stub_cm_badversion ${cm_fixtures}/badversion libVorn-K110_r1p0-00rel0.so
  "STUB_EXTRA_CAPS=\"openglessl_version\",\"x\"")

vorn_add_gtest(gles_es_link_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/EsLinkRulesTest.cpp
  LIBS vorn_emulator_core)

vorn_add_gtest(gles_shader_rewriting_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/programs/ShaderTextPassesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programs/ShaderRewritingMatchesReferenceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programs/ShaderRewritingReference.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
target_compile_definitions(gles_shader_rewriting_test PRIVATE
  VORN_SHAPES_DIR="${PROJECT_SOURCE_DIR}/tests/compiler/gen/shapes")

# The manager's sources are built into the test so that its internals can be
# reached; the shared library exports only the vorncm_ functions.
vorn_add_gtest(compiler_manager_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/programs/CompilerManagerTest.cpp
    ${PROJECT_SOURCE_DIR}/emulator/compiler-manager/compiler_manager_c_wrapper.cpp
    ${PROJECT_SOURCE_DIR}/emulator/compiler-manager/vorncm_compiler_manager.cpp
    ${PROJECT_SOURCE_DIR}/emulator/compiler-manager/vorncm_vornoc_library.cpp
  LIBS ${CMAKE_DL_LIBS})
target_include_directories(compiler_manager_test PRIVATE ${PROJECT_SOURCE_DIR}/emulator/compiler-manager)
target_compile_definitions(compiler_manager_test PRIVATE
  VORN_CM_FIXTURES="${cm_fixtures}" VORN_TEST_COMPILER_MANAGER_DIR="${VORN_TEST_COMPILER_MANAGER_DIR}")
add_dependencies(compiler_manager_test vorn_test_compiler vorn_stub_cm_old vorn_stub_cm_new vorn_stub_cm_v2
  vorn_stub_cm_flex4 vorn_stub_cm_flexx vorn_stub_cm_partial vorn_stub_cm_noflex vorn_stub_cm_badversion)

vorn_add_gtest(gles_programs_entry_points_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ProgramsEntryPointsTest.cpp
  LIBS vorn_emulator_core vorn_gl_recording)
target_compile_definitions(gles_programs_entry_points_test PRIVATE
  VORN_TEST_COMPILER_MANAGER_DIR="${VORN_TEST_COMPILER_MANAGER_DIR}")
add_dependencies(gles_programs_entry_points_test vorn_test_compiler)

# The same entry points through the wrappers on real contexts under X.
find_package(X11 REQUIRED)
vorn_add_gtest(gles_programs_real_contexts_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/programs/ProgramsOnRealContextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api/FrameTestSupport.cpp
  LIBS vorn_emulator_core vorn_gles_frame_testing X11::X11
  DISPLAY)
target_compile_definitions(gles_programs_real_contexts_test PRIVATE
  VORN_TEST_COMPILER_MANAGER_DIR="${VORN_TEST_COMPILER_MANAGER_DIR}")
add_dependencies(gles_programs_real_contexts_test vorn_test_compiler)

vorn_add_gtest(vorn_cube_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/VornCubeTest.cpp
  DISPLAY)
target_compile_definitions(vorn_cube_test PRIVATE
  VORN_CUBE="$<TARGET_FILE:vorn-cube>"
  NATIVE_GLES_DIR="/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}"
  VORN_TEST_COMPILER_MANAGER_DIR="${VORN_TEST_COMPILER_MANAGER_DIR}")
add_dependencies(vorn_cube_test vorn-cube vorn_test_compiler)
