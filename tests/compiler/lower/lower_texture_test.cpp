// Texture built-ins in the IR: every form lowers verifier-clean on each
// hardware revision; projection, comparison and gather modes, the gather
// lane order, offsets, level handling of textureSize and the
// hardware-specific level clamp and cube-gather correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IrNodes.h"
#include "UnitLowerHarness.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// 0x2ffff has every early issue: gradient pairs, run-time fetch levels.
const uint32_t kHardware[] = {0x20000, 0x60100, 0x70000, 0x80200, 0xa0100, 0x2ffff};

// Lane i of a value computed from constants by the few nodes that shape
// offsets and levels: swizzles, clamps, maxima and integer resizes.
bool constant_lane(const ir_node* n, uint32_t i, int64_t* out) {
  switch (n->opcode) {
    case IR_OP_CONSTANT:
      *out = ir_constant_element_signed(n, ir_type_lanes(n->type) == 1 ? 0 : i);
      return true;
    case IR_OP_SWIZZLE:
      return n->payload.lanes[i] != 255 && constant_lane(ir_node_operand(n, 0), n->payload.lanes[i], out);
    case IR_OP_SEXT: case IR_OP_BITCAST: return constant_lane(ir_node_operand(n, 0), i, out);
    case IR_OP_ITRUNC: {
      int64_t v;
      if (!constant_lane(ir_node_operand(n, 0), i, &v)) return false;
      *out = ir_type_size_class(n->type) == IR_SIZE_16 ? int16_t(v) : int32_t(v);
      return true;
    }
    case IR_OP_SMAX: {
      int64_t a, b;
      if (!constant_lane(ir_node_operand(n, 0), i, &a) || !constant_lane(ir_node_operand(n, 1), i, &b)) return false;
      *out = a > b ? a : b;
      return true;
    }
    case IR_OP_SCLAMP: {
      int64_t v, lo, hi;
      if (!constant_lane(ir_node_operand(n, 0), i, &v) || !constant_lane(ir_node_operand(n, 1), i, &lo) ||
          !constant_lane(ir_node_operand(n, 2), i, &hi))
        return false;
      *out = v < lo ? lo : v > hi ? hi : v;
      return true;
    }
    default: return false;
  }
}

std::vector<ir_node*> texture_nodes(ir_module* m) {
  std::vector<ir_node*> out;
  for (uint32_t op : {IR_OP_TEX_TEX, IR_OP_TEX_TEX_GRD, IR_OP_TEX_TEX_INDEX})
    for (ir_node* n : nodes_of(m, op)) out.push_back(n);
  return out;
}

// A fragment shader writing one expression of the given type.
std::string fragment(const std::string& head, const std::string& decl, const std::string& type,
                     const std::string& expr) {
  return head + "precision highp float;\nprecision highp int;\n" + decl + "\nout highp " + type +
         " o;\nvoid main() { o = " + expr + "; }\n";
}

const char kEs3[] = "#version 310 es\n";
const char kGpuShader5[] = "#version 310 es\n#extension GL_EXT_gpu_shader5 : require\n";

struct Lowered {
  UnitLowerHarness h;
  bool ok = false;
  std::string verify;
  Lowered(const std::string& source, uint32_t stage, uint32_t hw) {
    ok = h.lower(source, stage, hw);
    if (ok) verify = vornoc_test::ir_verify_module(h.ir_->module);
  }
  ir_module* module() const { return h.ir_->module; }
};

TEST(LowerTexture, EveryFormLowersVerifierCleanOnEveryHardware) {
  struct Case {
    const char* head;
    const char* decl;
    const char* type;
    const char* expr;
  } cases[] = {
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "texture(s, u.xy)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "texture(s, u.xy, u.w)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureProj(s, u.xyz)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureProj(s, u, 1.0)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureLod(s, u.xy, u.z)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureOffset(s, u.xy, ivec2(1, -2))"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureProjOffset(s, u, ivec2(1, -2))"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureLodOffset(s, u.xy, 2.0, ivec2(3, 3))"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureProjLod(s, u.xyz, 1.0)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureProjLodOffset(s, u, 1.0, ivec2(0, 1))"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGrad(s, u.xy, u.zw, u.wz)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGradOffset(s, u.xy, u.zw, u.wz, ivec2(1))"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureProjGrad(s, u, u.zw, u.wz)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4",
       "textureProjGradOffset(s, u.xyz, u.zw, u.wz, ivec2(2))"},
      {kEs3, "uniform highp sampler2D s; uniform ivec4 i;", "vec4", "texelFetch(s, i.xy, i.z)"},
      {kEs3, "uniform highp sampler2D s; uniform ivec4 i;", "vec4", "texelFetchOffset(s, i.xy, i.z, ivec2(-1, 1))"},
      {kEs3, "uniform highp sampler2D s; uniform ivec4 i;", "vec4", "texelFetch(s, i.xy, 0)"},
      {kEs3, "uniform highp sampler2D s; uniform ivec4 i;", "ivec2", "textureSize(s, i.x)"},
      {kEs3, "uniform mediump sampler2D s; uniform mediump vec4 u;", "vec4", "texture(s, u.xy)"},
      {kEs3, "uniform mediump samplerCube s; uniform mediump vec4 u;", "vec4", "textureGather(s, u.xyz)"},
      {kEs3, "uniform mediump samplerCube s; uniform mediump vec4 u;", "vec4", "textureGrad(s, u.xyz, u.xyz, u.zyx)"},
      {kEs3, "uniform mediump sampler2DShadow s; uniform mediump vec4 u;", "float", "textureProj(s, u)"},
      {kEs3, "uniform mediump isampler2DArray s; uniform mediump ivec4 i;", "ivec4", "texelFetch(s, i.xyz, i.w)"},
      {kEs3, "uniform mediump sampler2DArray s; uniform mediump ivec4 i;", "ivec3", "textureSize(s, i.x)"},
      {kEs3, "uniform highp sampler3D s; uniform vec4 u;", "vec4", "texture(s, u.xyz)"},
      {kEs3, "uniform highp sampler3D s; uniform vec4 u;", "vec4", "textureProj(s, u)"},
      {kEs3, "uniform highp sampler3D s; uniform ivec4 i;", "vec4", "texelFetch(s, i.xyz, i.w)"},
      {kEs3, "uniform highp sampler3D s; uniform ivec4 i;", "ivec3", "textureSize(s, i.x)"},
      {kEs3, "uniform highp samplerCube s; uniform vec4 u;", "vec4", "texture(s, u.xyz)"},
      {kEs3, "uniform highp samplerCube s; uniform vec4 u;", "vec4", "textureLod(s, u.xyz, u.w)"},
      {kEs3, "uniform highp samplerCube s; uniform vec4 u;", "vec4", "textureGrad(s, u.xyz, u.zyx, u.yxz)"},
      {kEs3, "uniform highp samplerCube s; uniform vec4 u;", "vec4", "textureGather(s, u.xyz)"},
      {kEs3, "uniform highp samplerCube s; uniform ivec4 i;", "ivec2", "textureSize(s, i.x)"},
      {kEs3, "uniform highp sampler2DShadow s; uniform vec4 u;", "float", "texture(s, u.xyz)"},
      {kEs3, "uniform highp sampler2DShadow s; uniform vec4 u;", "float", "textureProj(s, u)"},
      {kEs3, "uniform highp sampler2DShadow s; uniform vec4 u;", "float", "textureLod(s, u.xyz, 0.0)"},
      {kEs3, "uniform highp sampler2DShadow s; uniform vec4 u;", "float", "textureOffset(s, u.xyz, ivec2(1))"},
      {kEs3, "uniform highp sampler2DShadow s; uniform vec4 u;", "float", "textureGrad(s, u.xyz, u.xy, u.zw)"},
      {kEs3, "uniform highp sampler2DShadow s; uniform vec4 u;", "vec4", "textureGather(s, u.xy, u.z)"},
      {kEs3, "uniform highp sampler2DShadow s; uniform vec4 u;", "vec4", "textureGatherOffset(s, u.xy, u.z, ivec2(1))"},
      {kEs3, "uniform highp samplerCubeShadow s; uniform vec4 u;", "float", "texture(s, u)"},
      {kEs3, "uniform highp samplerCubeShadow s; uniform vec4 u;", "float", "textureGrad(s, u, u.xyz, u.zyx)"},
      {kEs3, "uniform highp sampler2DArray s; uniform vec4 u;", "vec4", "texture(s, u.xyz)"},
      {kEs3, "uniform highp sampler2DArray s; uniform vec4 u;", "vec4", "textureGrad(s, u.xyz, u.xy, u.zw)"},
      {kEs3, "uniform highp sampler2DArray s; uniform vec4 u;", "vec4", "textureGather(s, u.xyz, 3)"},
      {kEs3, "uniform highp sampler2DArray s; uniform ivec4 i;", "vec4", "texelFetch(s, i.xyz, i.w)"},
      {kEs3, "uniform highp sampler2DArray s; uniform ivec4 i;", "ivec3", "textureSize(s, i.x)"},
      {kEs3, "uniform highp sampler2DArrayShadow s; uniform vec4 u;", "float", "texture(s, u)"},
      {kEs3, "uniform highp sampler2DArrayShadow s; uniform vec4 u;", "vec4", "textureGather(s, u.xyz, u.w)"},
      {kEs3, "uniform highp isampler2D s; uniform vec4 u;", "ivec4", "texture(s, u.xy)"},
      {kEs3, "uniform highp usampler2D s; uniform ivec4 i;", "uvec4", "texelFetch(s, i.xy, 1)"},
      {kEs3, "uniform highp usampler3D s; uniform vec4 u;", "uvec4", "textureLod(s, u.xyz, 1.0)"},
      {kEs3, "uniform highp isamplerCube s; uniform vec4 u;", "ivec4", "textureGather(s, u.xyz, 1)"},
      {kEs3, "uniform highp sampler2DMS s; uniform ivec4 i;", "vec4", "texelFetch(s, i.xy, i.z)"},
      {kEs3, "uniform highp isampler2DMS s; uniform ivec4 i;", "ivec2", "textureSize(s)"},
      {"#version 310 es\n#extension GL_OES_texture_storage_multisample_2d_array : require\n",
       "uniform highp sampler2DMSArray s; uniform ivec4 i;", "vec4", "texelFetch(s, i.xyz, i.w)"},
      {"#version 310 es\n#extension GL_OES_texture_buffer : require\n",
       "uniform highp samplerBuffer s; uniform ivec4 i;", "vec4", "texelFetch(s, i.x)"},
      {"#version 310 es\n#extension GL_OES_texture_buffer : require\n", "uniform highp usamplerBuffer s;", "int",
       "textureSize(s)"},
      {"#version 310 es\n#extension GL_OES_texture_cube_map_array : require\n",
       "uniform highp samplerCubeArray s; uniform vec4 u;", "vec4", "texture(s, u)"},
      {"#version 310 es\n#extension GL_OES_texture_cube_map_array : require\n",
       "uniform highp samplerCubeArray s; uniform vec4 u;", "vec4", "textureGrad(s, u, u.xyz, u.zyx)"},
      {"#version 310 es\n#extension GL_OES_texture_cube_map_array : require\n",
       "uniform highp samplerCubeArrayShadow s; uniform vec4 u;", "float", "texture(s, u, u.x)"},
      {"#version 310 es\n#extension GL_OES_texture_cube_map_array : require\n",
       "uniform highp isamplerCubeArray s; uniform ivec4 i;", "ivec3", "textureSize(s, i.x)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGather(s, u.xy)"},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGatherOffset(s, u.xy, ivec2(1, 2), 2)"},
      {kGpuShader5, "uniform highp sampler2D s; uniform vec4 u;", "vec4",
       "textureGatherOffsets(s, u.xy, ivec2[4](ivec2(0), ivec2(1), ivec2(2), ivec2(3)))"},
      {"#version 100\n", "uniform highp sampler2D s; uniform vec4 u;", "vec4", "texture2D(s, u.xy)"},
      {"#version 100\n", "uniform highp sampler2D s; uniform vec4 u;", "vec4", "texture2D(s, u.xy, u.z)"},
      {"#version 100\n", "uniform highp sampler2D s; uniform vec4 u;", "vec4", "texture2DProj(s, u.xyz)"},
      {"#version 100\n", "uniform highp sampler2D s; uniform vec4 u;", "vec4", "texture2DProj(s, u)"},
      {"#version 100\n", "uniform highp samplerCube s; uniform vec4 u;", "vec4", "textureCube(s, u.xyz)"},
      {"#version 100\n#extension GL_OES_texture_3D : require\n", "uniform highp sampler3D s; uniform vec4 u;", "vec4",
       "texture3DProj(s, u)"},
      {"#version 100\n#extension GL_EXT_shadow_samplers : require\n",
       "uniform highp sampler2DShadow s; uniform vec4 u;", "float", "shadow2DProjEXT(s, u)"},
      {"#version 100\n#extension GL_OES_EGL_image_external : require\n",
       "uniform highp samplerExternalOES s; uniform vec4 u;", "vec4", "texture2D(s, u.xy)"},
      {"#version 100\n#extension GL_OES_EGL_image_external : require\n",
       "uniform highp samplerExternalOES s; uniform vec4 u;", "vec4", "texture2DProj(s, u)"},
  };
  for (const Case& c : cases) {
    std::string source = fragment(c.head, c.decl, c.type, c.expr);
    // ESSL 1.00 writes gl_FragColor instead of an output.
    if (std::string(c.head).find("#version 100") == 0) {
      std::string e = std::string(c.expr);
      source = std::string(c.head) + "precision highp float;\n" + c.decl + "\nvoid main() { gl_FragColor = vec4(" +
               e + "); }\n";
    }
    for (uint32_t hw : kHardware) {
      SCOPED_TRACE(std::string(c.decl) + " " + c.expr + " on " + std::to_string(hw));
      Lowered l(source, STAGE_KIND_FRAGMENT, hw);
      EXPECT_TRUE(l.h.accepted_) << l.h.log();
      EXPECT_TRUE(l.ok) << l.h.log();
      if (!l.ok) break;
      EXPECT_EQ("", l.verify);
      bool size_query = std::string(c.expr).find("textureSize") == 0;
      EXPECT_EQ(size_query, texture_nodes(l.module()).empty());
    }
  }
}

TEST(LowerTexture, ProjectionDividesByTheLastCoordinate) {
  struct Case {
    const char* head;
    const char* decl;
    const char* expr;
    uint32_t divide;
  } cases[] = {
      {"#version 100\n", "uniform highp sampler2D s; uniform vec4 u;", "texture2DProj(s, u.xyz)", IR_OP_MOVDZ},
      {"#version 100\n", "uniform highp sampler2D s; uniform vec4 u;", "texture2DProj(s, u)", IR_OP_MOVDW},
      {"#version 100\n#extension GL_OES_texture_3D : require\n", "uniform highp sampler3D s; uniform vec4 u;",
       "texture3DProj(s, u)", IR_OP_MOVDW},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "textureProj(s, u.xyz)", IR_OP_MOVDZ},
      {kEs3, "uniform highp sampler2D s; uniform vec4 u;", "textureProj(s, u)", IR_OP_MOVDW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    bool es1 = std::string(c.head).find("#version 100") == 0;
    std::string source = es1 ? std::string(c.head) + "precision highp float;\n" + c.decl +
                                   "\nvoid main() { gl_FragColor = " + c.expr + "; }\n"
                             : fragment(c.head, c.decl, "vec4", c.expr);
    Lowered l(source, STAGE_KIND_FRAGMENT, 0x80200);
    ASSERT_TRUE(l.ok) << l.h.log();
    uint32_t other = c.divide == IR_OP_MOVDZ ? IR_OP_MOVDW : IR_OP_MOVDZ;
    EXPECT_EQ(1u, nodes_of(l.module(), c.divide).size());
    EXPECT_EQ(0u, nodes_of(l.module(), other).size());
  }
}

TEST(LowerTexture, ModesFollowComparisonAndGatherComponent) {
  struct Case {
    const char* decl;
    const char* type;
    const char* expr;
    uint32_t mode;
  } cases[] = {
      {"uniform highp sampler2D s; uniform vec4 u;", "vec4", "texture(s, u.xy)", 0},
      {"uniform highp sampler2DShadow s; uniform vec4 u;", "float", "texture(s, u.xyz)", 2},
      {"uniform highp sampler2DShadow s; uniform vec4 u;", "vec4", "textureGather(s, u.xy, 0.5)", 3},
      {"uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGather(s, u.xy)", 4},
      {"uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGather(s, u.xy, 0)", 4},
      {"uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGather(s, u.xy, 1)", 5},
      {"uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGather(s, u.xy, 2)", 6},
      {"uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGatherOffset(s, u.xy, ivec2(1), 3)", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    Lowered l(fragment(kEs3, c.decl, c.type, c.expr), STAGE_KIND_FRAGMENT, 0x80200);
    ASSERT_TRUE(l.ok) << l.h.log();
    std::vector<ir_node*> t = texture_nodes(l.module());
    ASSERT_EQ(1u, t.size());
    EXPECT_EQ(c.mode, t[0]->payload.u32[IR_TEX_WORD4]);
  }
}

TEST(LowerTexture, GathersReorderTheirLanesAndGatherOffsetsTakesLaneZeroOfFour) {
  Lowered g(fragment(kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4", "textureGather(s, u.xy, 1)"),
            STAGE_KIND_FRAGMENT, 0x80200);
  ASSERT_TRUE(g.ok) << g.h.log();
  std::vector<ir_node*> t = texture_nodes(g.module());
  ASSERT_EQ(1u, t.size());
  bool reordered = false;
  for (ir_node* n : nodes_of(g.module(), IR_OP_SWIZZLE)) {
    if (ir_node_operand(n, 0) != t[0]) continue;
    const uint8_t* lanes = n->payload.lanes;
    reordered = lanes[0] == 2 && lanes[1] == 3 && lanes[2] == 1 && lanes[3] == 0;
  }
  EXPECT_TRUE(reordered);

  Lowered o(fragment(kGpuShader5, "uniform highp sampler2D s; uniform vec4 u;", "vec4",
                     "textureGatherOffsets(s, u.xy, ivec2[4](ivec2(0, 1), ivec2(1, 2), ivec2(2, 3), ivec2(3, 4)))"),
            STAGE_KIND_FRAGMENT, 0x80200);
  ASSERT_TRUE(o.ok) << o.h.log();
  std::vector<ir_node*> gathers = texture_nodes(o.module());
  ASSERT_EQ(4u, gathers.size());
  // Each gather has its own offset, in the order of the array.
  std::vector<int64_t> first;
  for (ir_node* n : gathers) {
    int64_t x = -100, y = -100;
    ASSERT_TRUE(constant_lane(ir_node_operand(n, 4), 0, &x));
    ASSERT_TRUE(constant_lane(ir_node_operand(n, 4), 1, &y));
    EXPECT_EQ(x + 1, y);
    first.push_back(x);
  }
  std::sort(first.begin(), first.end());
  EXPECT_EQ((std::vector<int64_t>{0, 1, 2, 3}), first);
}

TEST(LowerTexture, OffsetsAreThreeSixteenBitLanesClampedToTheEncodableRange) {
  struct Case {
    const char* offset;
    int64_t x, y;
  } cases[] = {{"ivec2(3, -2)", 3, -2}, {"ivec2(-8, 7)", -8, 7}, {"ivec2(40, -40)", 7, -8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Lowered l(fragment(kEs3, "uniform highp sampler2D s; uniform vec4 u;", "vec4",
                       std::string("textureOffset(s, u.xy, ") + c.offset + ")"),
              STAGE_KIND_FRAGMENT, 0x80200);
    ASSERT_TRUE(l.h.accepted_) << l.h.log();
    ASSERT_TRUE(l.ok) << l.h.log();
    std::vector<ir_node*> t = texture_nodes(l.module());
    ASSERT_EQ(1u, t.size());
    ir_node* offset = ir_node_operand(t[0], 4);
    EXPECT_EQ(ir_type_make(IR_KIND_INT, IR_SIZE_16, 3), offset->type);
    int64_t lanes[3] = {-100, -100, -100};
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(constant_lane(offset, i, &lanes[i]));
    EXPECT_EQ(c.x, lanes[0]);
    EXPECT_EQ(c.y, lanes[1]);
    EXPECT_EQ(c.x, lanes[2]);
  }
}

TEST(LowerTexture, ImplicitLevelsWaitForHelperLanesOnlyInFragmentShaders) {
  const char* decl = "uniform highp sampler2D s; uniform vec4 u;";
  Lowered f(fragment(kEs3, decl, "vec4", "texture(s, u.xy)"), STAGE_KIND_FRAGMENT, 0x80200);
  std::string vertex = std::string(kEs3) + "precision highp float;\n" + decl +
                       "\nout vec4 o;\nvoid main() { o = texture(s, u.xy); gl_Position = u; }\n";
  Lowered v(vertex, STAGE_KIND_VERTEX, 0x80200);
  ASSERT_TRUE(f.ok) << f.h.log();
  ASSERT_TRUE(v.ok) << v.h.log();
  std::vector<ir_node*> ft = nodes_of(f.module(), IR_OP_TEX_TEX), vt = nodes_of(v.module(), IR_OP_TEX_TEX);
  ASSERT_EQ(1u, ft.size());
  ASSERT_EQ(1u, vt.size());
  EXPECT_EQ(1u, ft[0]->payload.u32[IR_TEX_BARRIER]);
  EXPECT_EQ(0u, vt[0]->payload.u32[IR_TEX_BARRIER]);
}

TEST(LowerTexture, SizeShiftsTheDimensionsButNotTheLayers) {
  const char* decl = "uniform highp sampler2DArray s; uniform ivec4 i;";
  Lowered l(fragment(kEs3, decl, "ivec3", "textureSize(s, i.x)"), STAGE_KIND_FRAGMENT, 0x80200);
  ASSERT_TRUE(l.ok) << l.h.log();
  std::vector<ir_node*> shifts = nodes_of(l.module(), IR_OP_ASHR);
  ASSERT_EQ(1u, shifts.size());
  EXPECT_EQ(2u, ir_type_lanes(shifts[0]->type));
  Lowered z(fragment(kEs3, decl, "ivec3", "textureSize(s, 0)"), STAGE_KIND_FRAGMENT, 0x80200);
  ASSERT_TRUE(z.ok) << z.h.log();
  EXPECT_TRUE(nodes_of(z.module(), IR_OP_ASHR).empty());
  EXPECT_NE(nullptr, ir_module_find_symbol(z.h.ir_, "gl_vorn_TextureSizesFragment", IR_SPACE_UNIFORM));
}

TEST(LowerTexture, HardwareWithoutALevelClampClampsExplicitLevelsFromTheSizeRecord) {
  const char* decl = "uniform highp sampler2D s; uniform vec4 u;";
  Lowered clamp(fragment(kEs3, decl, "vec4", "textureLod(s, u.xy, u.z)"), STAGE_KIND_FRAGMENT, 0x20000);
  Lowered plain(fragment(kEs3, decl, "vec4", "textureLod(s, u.xy, u.z)"), STAGE_KIND_FRAGMENT, 0x80200);
  ASSERT_TRUE(clamp.ok && plain.ok);
  std::vector<ir_node*> c = nodes_of(clamp.module(), IR_OP_FCLAMP);
  ASSERT_EQ(1u, c.size());
  std::vector<ir_node*> t = nodes_of(clamp.module(), IR_OP_TEX_TEX_GRD);
  ASSERT_EQ(1u, t.size());
  EXPECT_EQ(c[0], ir_node_operand(t[0], 3));
  EXPECT_TRUE(nodes_of(plain.module(), IR_OP_FCLAMP).empty());
}

TEST(LowerTexture, FetchesAtRunTimeLevelsSampleTheTexelCentreWhereFetchingCannot) {
  const char* decl = "uniform highp sampler2DArray s; uniform ivec4 i;";
  Lowered centre(fragment(kEs3, decl, "vec4", "texelFetch(s, i.xyz, i.w)"), STAGE_KIND_FRAGMENT, 0x2ffff);
  Lowered constant(fragment(kEs3, decl, "vec4", "texelFetch(s, i.xyz, 1)"), STAGE_KIND_FRAGMENT, 0x2ffff);
  Lowered fetch(fragment(kEs3, decl, "vec4", "texelFetch(s, i.xyz, i.w)"), STAGE_KIND_FRAGMENT, 0x80200);
  ASSERT_TRUE(centre.ok && constant.ok && fetch.ok);
  EXPECT_EQ(1u, nodes_of(centre.module(), IR_OP_TEX_TEX_GRD).size());
  EXPECT_EQ(1u, nodes_of(centre.module(), IR_OP_FDIV).size());
  EXPECT_EQ(1u, nodes_of(constant.module(), IR_OP_TEX_TEX_INDEX).size());
  EXPECT_EQ(1u, nodes_of(fetch.module(), IR_OP_TEX_TEX_INDEX).size());
  EXPECT_TRUE(nodes_of(fetch.module(), IR_OP_FDIV).empty());
}

TEST(LowerTexture, MultisampleFetchesCarryTheSampleInLaneTwoAtLevelZero) {
  Lowered l(fragment(kEs3, "uniform highp sampler2DMS s; uniform ivec4 i;", "vec4", "texelFetch(s, i.xy, 5)"),
            STAGE_KIND_FRAGMENT, 0x80200);
  ASSERT_TRUE(l.ok) << l.h.log();
  std::vector<ir_node*> t = nodes_of(l.module(), IR_OP_TEX_TEX_INDEX);
  ASSERT_EQ(1u, t.size());
  int64_t level = -1, sample = -1;
  EXPECT_TRUE(constant_lane(ir_node_operand(t[0], 3), 0, &level));
  EXPECT_EQ(0, level);
  ir_node* coords = ir_node_operand(t[0], 2);
  ASSERT_EQ(IR_OP_VECTOR_COMBINE, coords->opcode);
  ASSERT_TRUE(constant_lane(ir_node_operand(coords, coords->payload.lanes[2]), 2, &sample));
  EXPECT_EQ(5, sample);
}

TEST(LowerTexture, CubeGathersAreMovedOffTexelBoundariesOnlyWhereNeeded) {
  const char* decl = "uniform highp samplerCube s; uniform vec4 u;";
  Lowered fixed(fragment(kEs3, decl, "vec4", "textureGather(s, u.xyz)"), STAGE_KIND_FRAGMENT, 0x60100);
  Lowered plain(fragment(kEs3, decl, "vec4", "textureGather(s, u.xyz)"), STAGE_KIND_FRAGMENT, 0x20000);
  Lowered sample(fragment(kEs3, decl, "vec4", "texture(s, u.xyz)"), STAGE_KIND_FRAGMENT, 0x60100);
  ASSERT_TRUE(fixed.ok && plain.ok && sample.ok);
  EXPECT_EQ(1u, nodes_of(fixed.module(), IR_OP_CUBEMAP).size());
  EXPECT_FALSE(nodes_of(fixed.module(), IR_OP_FPTOUI).empty());
  EXPECT_TRUE(nodes_of(plain.module(), IR_OP_FPTOUI).empty());
  EXPECT_TRUE(nodes_of(sample.module(), IR_OP_FPTOUI).empty());
}

}  // namespace
}  // namespace vorn::test
