// Per-vertex inputs and outputs of the geometry and tessellation stages
// are read and written by vertex number, through the front end's units on
// a revision with those stages; a compute shader's explicit attribute
// accesses likewise go by element.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UnitLowerHarness.h"
#include "ir/ir_target.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// The revisions with geometry and tessellation (feature 21).
class LowerStageIo : public testing::TestWithParam<uint32_t> {};

const ir_symbol* symbol_of(const ir_node* n) {
  return n && n->opcode == IR_OP_ADDR_OF ? reinterpret_cast<const ir_symbol*>(uintptr_t(n->payload.words[0])) : nullptr;
}

bool is_symbol(const ir_node* n, const char* name) {
  const ir_symbol* y = symbol_of(n);
  return y && !std::strcmp(y->name, name);
}

// The accesses of one opcode whose address is the named symbol.
std::vector<ir_node*> accesses(ir_function* f, uint32_t opcode, const char* name) {
  std::vector<ir_node*> out;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == opcode && is_symbol(ir_node_operand(n, 0), name)) out.push_back(n);
  return out;
}

size_t count(ir_function* f, uint32_t opcode) {
  size_t k = 0;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next) k += n->opcode == opcode;
  return k;
}

size_t blocks(ir_function* f) {
  size_t k = 0;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b)) ++k;
  return k;
}

TEST_P(LowerStageIo, GeometryInputsGoThroughTheIndexBuffer) {
  ASSERT_TRUE(hw_has_feature(GetParam(), 21));
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower("#version 310 es\n#extension GL_OES_geometry_shader : require\nlayout(triangles) in;\n"
                      "layout(points, max_vertices = 1) out;\nin mediump float v[];\nout float w;\n"
                      "void main() { mediump int k = 2; gl_Position = gl_in[k].gl_Position; w = v[1];\n"
                      "  EmitVertex(); }\n",
                      STAGE_KIND_GEOMETRY, GetParam()))
      << h.log();
  ir_function* f = h.function("main");
  ASSERT_NE(nullptr, f);
  std::vector<ir_node*> reads = accesses(f, IR_OP_FLOAD_EI, "gl_in");
  ASSERT_EQ(1u, reads.size());
  EXPECT_TRUE(accesses(f, IR_OP_FLOAD, "gl_in").empty());
  // The vertex number is the index buffer's entry at group x * 3 + k, k
  // widened from 16 bits.
  ir_node* vertex = ir_node_operand(reads[0], 1);
  ASSERT_EQ(uint32_t(IR_OP_ULOAD_EI), vertex->opcode);
  EXPECT_TRUE(is_symbol(ir_node_operand(vertex, 0), "gl_vorn_IndexBufferInGeometry"));
  ir_node* at = ir_node_operand(vertex, 1);
  ASSERT_EQ(uint32_t(IR_OP_ADD), at->opcode);
  EXPECT_EQ(uint32_t(IR_OP_SEXT), ir_node_operand(at, 1)->opcode);
  EXPECT_EQ(1u, accesses(f, IR_OP_FLOAD_EI, "v").size());
  // The outputs leave by the vertex accumulator; gl_Position, a member of
  // gl_PerVertex here, takes the position hook.
  ir_function* g = h.function("__global_to_attribute");
  ASSERT_NE(nullptr, g);
  std::vector<ir_node*> writes = accesses(g, IR_OP_FSTORE_EI, "gl_PerVertex");
  ASSERT_EQ(1u, writes.size());
  EXPECT_EQ(uint32_t(IR_OP_VECTOR_COMBINE), ir_node_operand(writes[0], 2)->opcode);
  ir_node* accumulator = ir_node_operand(writes[0], 1);
  ASSERT_EQ(uint32_t(IR_OP_LOAD), accumulator->opcode);
  EXPECT_TRUE(is_symbol(ir_node_operand(accumulator, 0), "gl_vorn_GeometryVertexAcc"));
  EXPECT_EQ(1u, accesses(g, IR_OP_FSTORE_EI, "gl_vorn_XFB_Position").size());
  EXPECT_EQ(1u, accesses(g, IR_OP_FSTORE_EI, "w").size());
  expect_verifier_clean(h);
}

TEST_P(LowerStageIo, TessellationControlVerticesComeFromThePatch) {
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower("#version 310 es\n#extension GL_EXT_tessellation_shader : require\n"
                      "layout(vertices = 3) out;\nout float t[];\n"
                      "void main() { gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
                      "  t[gl_InvocationID] = 1.0; gl_TessLevelOuter[0] = 1.0; }\n",
                      STAGE_KIND_TESS_CONTROL, GetParam()))
      << h.log();
  ir_function* f = h.function("main");
  ASSERT_NE(nullptr, f);
  // Reading gl_in takes the index-buffer path and its join: two blocks
  // and one slot more than the body's own.
  std::vector<ir_node*> reads = accesses(f, IR_OP_FLOAD_EI, "gl_in");
  ASSERT_EQ(1u, reads.size());
  EXPECT_EQ(1u, count(f, IR_OP_ALLOCA));
  EXPECT_EQ(5u, blocks(f));
  ir_node* vertex = ir_node_operand(reads[0], 1);
  ASSERT_EQ(uint32_t(IR_OP_ADD), vertex->opcode);
  EXPECT_EQ(uint32_t(IR_OP_LOAD), ir_node_operand(vertex, 0)->opcode);
  // Outputs: the invocation's vertex of this patch, 3 vertices a patch.
  for (const char* name : {"gl_out", "t"}) {
    std::vector<ir_node*> writes = accesses(f, IR_OP_FSTORE_EI, name);
    ASSERT_EQ(1u, writes.size()) << name;
    ir_node* v = ir_node_operand(writes[0], 1);
    ASSERT_EQ(uint32_t(IR_OP_ADD), v->opcode) << name;
    ir_node* per_patch = ir_node_operand(v, 1);
    ASSERT_EQ(uint32_t(IR_OP_MUL), per_patch->opcode) << name;
    EXPECT_EQ(3u, ir_constant_element(ir_node_operand(per_patch, 1), 0)) << name;
  }
  expect_verifier_clean(h);
}

TEST_P(LowerStageIo, TessellationEvaluationReadsItsPrimitivesVertices) {
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower("#version 310 es\n#extension GL_EXT_tessellation_shader : require\n"
                      "layout(triangles) in;\nvoid main() { gl_Position = gl_in[1].gl_Position * gl_TessCoord.x; }\n",
                      STAGE_KIND_TESS_EVALUATION, GetParam()))
      << h.log();
  ir_function* f = h.function("main");
  ASSERT_NE(nullptr, f);
  std::vector<ir_node*> reads = accesses(f, IR_OP_FLOAD_EI, "gl_in");
  ASSERT_EQ(1u, reads.size());
  // 1 + the patch size times the primitive id.
  ir_node* vertex = ir_node_operand(reads[0], 1);
  ASSERT_EQ(uint32_t(IR_OP_ADD), vertex->opcode);
  EXPECT_EQ(1u, ir_constant_element(ir_node_operand(vertex, 0), 0));
  ir_node* first = ir_node_operand(vertex, 1);
  ASSERT_EQ(uint32_t(IR_OP_MUL), first->opcode);
  ir_node* size = ir_node_operand(first, 0);
  ASSERT_EQ(uint32_t(IR_OP_LOAD), size->opcode);
  EXPECT_TRUE(is_symbol(ir_node_operand(size, 0), "gl_vorn_PatchVerticesInTessEval"));
  // The entry's position store takes the hook.
  ir_function* e = h.function("__start");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(1u, count(e, IR_OP_FRCP));
  expect_verifier_clean(h);
}

// A compute shader's explicit attribute reads and writes name the
// attribute and the element, with the load and store flavour of the
// element type (the result's for a read, the written value's for a write).
TEST(LowerExplicitAttributes, LoadAndStoreByElement) {
  struct row {
    const char* type;
    uint32_t load, store;
    ir_type ir;
  } rows[] = {
      {"vec4", IR_OP_FLOAD_EI, IR_OP_FSTORE_EI, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4)},
      {"ivec2", IR_OP_SLOAD_EI, IR_OP_SSTORE_EI, ir_type_make(IR_KIND_INT, IR_SIZE_32, 2)},
      {"uint", IR_OP_ULOAD_EI, IR_OP_USTORE_EI, ir_type_make(IR_KIND_INT, IR_SIZE_32, 1)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    std::string t = std::string("highp ") + r.type;
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower("#version 310 es\n#extension GL_ZRV_explicit_attribute_access : require\n"
                        "layout(local_size_x = 4) in;\nlayout(location = 0) in " + t + " a;\n"
                        "layout(location = 1) out " + t + " o;\n"
                        "void main() { highp int i = int(gl_GlobalInvocationID.x);\n"
                        "  storeExplicitZRV(o, i + 3, loadExplicitZRV(a, i)); }\n",
                        STAGE_KIND_COMPUTE))
        << h.log();
    ir_function* f = h.function("main");
    ASSERT_NE(nullptr, f);
    std::vector<ir_node*> reads = accesses(f, r.load, "a");
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ(r.ir, reads[0]->type);
    ir_node* at = ir_node_operand(reads[0], 1);
    std::vector<ir_node*> writes = accesses(f, r.store, "o");
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(r.ir, writes[0]->type);
    EXPECT_EQ(reads[0], ir_node_operand(writes[0], 2));
    // The write's element is the read's plus 3.
    ir_node* sum = ir_node_operand(writes[0], 1);
    ASSERT_EQ(uint32_t(IR_OP_ADD), sum->opcode);
    EXPECT_EQ(at, ir_node_operand(sum, 0));
    EXPECT_EQ(3u, ir_constant_element(ir_node_operand(sum, 1), 0));
    expect_verifier_clean(h);
  }
}

// The symbol an address is based on (through offsets), in its space.
const ir_symbol* base_symbol(const ir_node* a, uint32_t* space) {
  while (a && a->opcode == IR_OP_ADD) a = ir_node_operand(a, 0);
  if (a && space) *space = ir_type_address_space(a->type);
  return symbol_of(a);
}

// The stores of one opcode to the named symbol in the given space.
size_t stores_to(ir_function* f, uint32_t opcode, const char* name, uint32_t space) {
  size_t k = 0;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next) {
      uint32_t at = ~0u;
      const ir_symbol* y = n->opcode == opcode ? base_symbol(ir_node_operand(n, 0), &at) : nullptr;
      k += y && !std::strcmp(y->name, name) && at == space;
    }
  return k;
}

// Explicit-index stores to vertex outputs write the interface output (the
// attribute space), not the private copy that plain writes go to and that
// the entry writes out at the end; an output, or an output array, written
// only that way has no copy, and no default is written out over it.
TEST(LowerExplicitAttributes, VertexOutputStoresGoToTheOutput) {
  const uint32_t attribute_secondary = 1;
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower("#version 310 es\n#extension GL_ZRV_explicit_attribute_access : require\n"
                      "in highp vec4 p;\nuniform int k;\nout highp vec4 v;\nout highp vec4 w;\n"
                      "out highp vec4 a[2];\n"
                      "void main() { v = p; storeExplicitZRV(v, 1, p); storeExplicitZRV(w, k, p);\n"
                      "  storeExplicitZRV(a[k], 0, p); gl_Position = p; }\n",
                      STAGE_KIND_VERTEX))
      << h.log();
  ir_function* m = h.function("main");
  ir_function* e = h.function("__start");
  ASSERT_NE(nullptr, m);
  ASSERT_NE(nullptr, e);
  for (const char* name : {"v", "w", "a"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(1u, stores_to(m, IR_OP_FSTORE_EI, name, attribute_secondary));
    EXPECT_EQ(std::strcmp(name, "v") ? 0u : 1u, stores_to(e, IR_OP_FSTORE, name, attribute_secondary));
  }
  expect_verifier_clean(h);
}

INSTANTIATE_TEST_SUITE_P(LaterStages, LowerStageIo, testing::Values(0x60100u, 0x80200u, 0xa0100u));

}  // namespace
}  // namespace vorn::test
