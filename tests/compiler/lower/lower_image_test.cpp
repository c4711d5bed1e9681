// Image built-ins on hardware whose image unit addresses texels and on
// hardware where the shader addresses them from the image records, with
// the format conversions and the bounds test; atomic counters through the
// binding address table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IrNodes.h"
#include "UnitLowerHarness.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// Lowers small compute shaders for a chosen hardware number and inspects the resulting IR for the
// shape that image, sampler and atomic counter accesses must have. A test usually builds its
// source with compute(), hands it to a Lowered, checks ok, and then searches the module by opcode
// with nodes_of. constant_value and reads_records recognise address arithmetic, so a test can
// state a unit, a stride or an offset as a plain number. kUnitAddressing and kEmulated select the
// two addressing schemes. Nothing is executed here: the checks look at nodes, blocks and symbols.
const uint32_t kUnitAddressing = 0x80200;  // hardware whose image unit addresses texels
const uint32_t kEmulated = 0x70000;
// Both kUnitAddressing and kEmulated are in this list, so a case run over it goes through both
// addressing schemes. The first test picks up a number added here without further change.
const uint32_t kHardware[] = {0x20000, 0x60100, 0x70000, 0x80200, 0xa0100};

// Wraps a declaration and a statement list in a complete shader. The bodies take coordinates and
// values from the buffer o, which keeps them unknown at compile time, and write what they load
// back to it. The default precisions are highp, so a case that needs narrower values has to say
// mediump itself.
std::string compute(const std::string& decl, const std::string& body) {
  return "#version 310 es\n#extension GL_OES_shader_image_atomic : require\nlayout(local_size_x = 1) in;\n"
         "precision highp float;\nprecision highp int;\n" +
         decl + "\nlayout(std430, binding = 0) buffer Out { highp ivec4 i; highp vec4 f; highp uvec4 u; } o;\n"
                "void main() { " +
         body + " }\n";
}

// Lowers in the constructor and runs the verifier only when that succeeded. An empty verify
// therefore means a well-formed module only while ok is true; after a failed lowering it is empty
// too. Tests check ok first, also because module() and count() go through h.ir_. The nodes a test
// looks at come from the module h holds, so the Lowered has to stay in scope while they are used.
struct Lowered {
  UnitLowerHarness h;
  bool ok = false;
  std::string verify;
  Lowered(const std::string& source, uint32_t hw) {
    ok = h.lower(source, STAGE_KIND_COMPUTE, hw);
    if (ok) verify = vornoc_test::ir_verify_module(h.ir_->module);
  }
  ir_module* module() const { return h.ir_->module; }
  size_t count(uint32_t opcode) const { return nodes_of(module(), opcode).size(); }
};

// An integer computed from constants by additions, products and resizes.
bool constant_value(const ir_node* n, int64_t* out) {
  // Partial results go into these two locals, so a false return leaves *out as the caller set it.
  // Callers rely on that by presetting a value such as -1 that the expected result cannot equal.
  int64_t a, b;
  switch (n->opcode) {
    // Only lane 0 is read. A vector constant is judged by its first element, which is enough for
    // the splat-like operands tested here but says nothing about the other lanes.
    case IR_OP_CONSTANT: *out = ir_constant_element_signed(n, 0); return true;
    case IR_OP_SEXT: case IR_OP_ZEXT: case IR_OP_BITCAST: return constant_value(ir_node_operand(n, 0), out);
    // Folds address arithmetic that lowering may leave as separate nodes. For ADD(MUL(SEXT(2), 4),
    // 8) the product gives 8 and the sum 16, so a test can expect 16 without knowing how the nodes
    // were split.
    case IR_OP_ADD: case IR_OP_MUL:
      if (!constant_value(ir_node_operand(n, 0), &a) || !constant_value(ir_node_operand(n, 1), &b)) return false;
      *out = n->opcode == IR_OP_ADD ? a + b : a * b;
      return true;
    default: return false;
  }
}

// base + offset, the base read from the image records.
bool reads_records(const ir_node* at) {
  // The base has to be a LOAD. That separates a texel access, whose address starts from a pointer
  // fetched out of a record, from the fetch of the record itself, whose address starts directly at
  // ADDR_OF the table.
  if (at->opcode != IR_OP_ADD || ir_node_operand(at, 0)->opcode != IR_OP_LOAD) return false;
  const ir_node* entry = ir_node_operand(ir_node_operand(at, 0), 0);
  if (entry->opcode != IR_OP_ADD || ir_node_operand(entry, 0)->opcode != IR_OP_ADDR_OF) return false;
  // An ADDR_OF node carries its symbol as a pointer stored in the first payload word, hence the
  // cast back. The opcode must have been checked before this word is read as a pointer.
  const ir_symbol* table = (const ir_symbol*)(uintptr_t)ir_node_operand(entry, 0)->payload.words[0];
  return std::string(table->name) == "gl_vorn_ImageSizesCompute";
}

TEST(LowerImage, EveryBuiltInLowersVerifierCleanOnEveryHardware) {
  struct Case {
    const char* decl;
    const char* body;
  } cases[] = {
      {"layout(r32f, binding = 0) uniform readonly highp image2D im;", "o.f = imageLoad(im, o.i.xy);"},
      {"layout(rgba32f, binding = 0) uniform readonly highp image3D im;", "o.f = imageLoad(im, o.i.xyz);"},
      {"layout(rgba16f, binding = 0) uniform readonly highp image2DArray im;", "o.f = imageLoad(im, o.i.xyz);"},
      {"layout(rgba8, binding = 0) uniform readonly highp imageCube im;", "o.f = imageLoad(im, o.i.xyz);"},
      {"layout(rgba8_snorm, binding = 0) uniform readonly highp image2D im;", "o.f = imageLoad(im, o.i.xy);"},
      {"layout(rgba32i, binding = 0) uniform readonly highp iimage2D im;", "o.i = imageLoad(im, o.i.xy);"},
      {"layout(rgba16i, binding = 0) uniform readonly highp iimage2D im;", "o.i = imageLoad(im, o.i.xy);"},
      {"layout(rgba8i, binding = 0) uniform readonly highp iimage2D im;", "o.i = imageLoad(im, o.i.xy);"},
      {"layout(r32ui, binding = 0) uniform readonly highp uimage2D im;", "o.u = imageLoad(im, o.i.xy);"},
      {"layout(rgba16ui, binding = 0) uniform readonly highp uimage2D im;", "o.u = imageLoad(im, o.i.xy);"},
      {"layout(rgba8ui, binding = 0) uniform readonly mediump uimage2D im;", "o.u = imageLoad(im, o.i.xy);"},
      {"layout(r32f, binding = 0) uniform writeonly highp image2D im;", "imageStore(im, o.i.xy, o.f);"},
      {"layout(rgba16f, binding = 0) uniform writeonly highp image2D im;", "imageStore(im, o.i.xy, o.f);"},
      {"layout(rgba8, binding = 0) uniform writeonly highp image2D im;", "imageStore(im, o.i.xy, o.f);"},
      {"layout(rgba32i, binding = 0) uniform writeonly highp iimage3D im;", "imageStore(im, o.i.xyz, o.i);"},
      {"layout(rgba16i, binding = 0) uniform writeonly highp iimage2D im;", "imageStore(im, o.i.xy, o.i);"},
      {"layout(r32i, binding = 0) uniform writeonly highp iimage2D im;",
       "mediump ivec4 v = ivec4(o.i); imageStore(im, o.i.xy, v);"},
      {"layout(rgba8ui, binding = 0) uniform writeonly highp uimage2D im;", "imageStore(im, o.i.xy, o.u);"},
      {"layout(rgba16ui, binding = 0) uniform writeonly highp uimage2D im;", "imageStore(im, o.i.xy, o.u);"},
      {"layout(rgba8i, binding = 0) uniform writeonly highp iimage2D im;", "imageStore(im, o.i.xy, o.i);"},
      {"layout(r32ui, binding = 0) uniform writeonly highp uimage2D im;", "imageStore(im, o.i.xy, o.u);"},
      {"layout(r32f, binding = 0) uniform readonly highp image2D im;", "o.i.xy = imageSize(im);"},
      {"layout(r32f, binding = 0) uniform readonly highp image2DArray im;", "o.i.xyz = imageSize(im);"},
      {"layout(r32f, binding = 0) uniform readonly highp imageCube im;", "o.i.xy = imageSize(im);"},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicAdd(im, o.i.xy, 1);"},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicAnd(im, o.i.xy, 1);"},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicOr(im, o.i.xy, 1);"},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicXor(im, o.i.xy, 1);"},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicMin(im, o.i.xy, 1);"},
      {"layout(r32ui, binding = 0) uniform highp uimage2D im;", "o.u.x = imageAtomicMax(im, o.i.xy, 1u);"},
      {"layout(r32ui, binding = 0) uniform highp uimage3D im;", "o.u.x = imageAtomicExchange(im, o.i.xyz, 1u);"},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicCompSwap(im, o.i.xy, 1, 2);"},
      {"struct S { int k; }; layout(r32i, binding = 1) uniform highp iimage2D a[2];",
       "o.i = imageLoad(a[1], o.i.xy);"},
  };
  // The cases differ in format, dimension, precision and operation, and the expectations are the
  // same for all of them. That makes this the place to add a new combination that merely has to
  // lower; the tests below look at the nodes produced.
  for (const Case& c : cases) {
    for (uint32_t hw : kHardware) {
      SCOPED_TRACE(std::string(c.decl) + " " + c.body + " on " + std::to_string(hw));
      Lowered l(compute(c.decl, c.body), hw);
      EXPECT_TRUE(l.h.accepted_) << l.h.log();
      EXPECT_TRUE(l.ok) << l.h.log();
      // verify would be empty after a failed lowering, so the check below would pass for nothing.
      // Leaving the inner loop also spares the same shader's remaining hardware, while the next
      // case still runs.
      if (!l.ok) break;
      EXPECT_EQ("", l.verify);
    }
  }
}

TEST(LowerImage, UnitAddressingHardwareUsesTheImageNodes) {
  struct Case {
    const char* decl;
    const char* body;
    uint32_t opcode;
  } cases[] = {
      {"layout(r32f, binding = 0) uniform readonly highp image2D im;", "o.f = imageLoad(im, o.i.xy);", IR_OP_FLD_TEX},
      {"layout(r32i, binding = 0) uniform readonly highp iimage2D im;", "o.i = imageLoad(im, o.i.xy);", IR_OP_SLD_TEX},
      {"layout(r32ui, binding = 0) uniform readonly highp uimage2D im;", "o.u = imageLoad(im, o.i.xy);",
       IR_OP_ULD_TEX},
      {"layout(rgba8, binding = 0) uniform writeonly highp image2D im;", "imageStore(im, o.i.xy, o.f);",
       IR_OP_FST_TEX},
      {"layout(r32ui, binding = 0) uniform writeonly highp uimage2D im;", "imageStore(im, o.i.xy, o.u);",
       IR_OP_UST_TEX},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicAdd(im, o.i.xy, 1);",
       IR_OP_LEA_TEX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Lowered l(compute(c.decl, c.body), kUnitAddressing);
    ASSERT_TRUE(l.ok) << l.h.log();
    // Each shader makes one image access, so exactly one native node is expected; two would mean
    // the access was emitted twice.
    EXPECT_EQ(1u, l.count(c.opcode));
    // ICMP_ALL is the bounds test of the emulated path. Finding none shows that this hardware's
    // path leaves the range check out of the shader.
    EXPECT_EQ(0u, l.count(IR_OP_ICMP_ALL));
  }
  // A mediump value is widened, by sign for signed images, before the store.
  Lowered w(compute("layout(r32i, binding = 0) uniform writeonly highp iimage2D im;",
                    "mediump ivec4 v = ivec4(o.i); imageStore(im, o.i.xy, v);"),
            kUnitAddressing);
  ASSERT_TRUE(w.ok) << w.h.log();
  std::vector<ir_node*> stores = nodes_of(w.module(), IR_OP_SST_TEX);
  ASSERT_EQ(1u, stores.size());
  EXPECT_EQ(IR_SIZE_32, ir_type_size_class(stores[0]->type));
  // Operand 2 is the value being stored. The sign extension matters for a negative mediump value:
  // -1 in 16 bits must reach the 32-bit store as -1, whereas a zero extension would store 65535.
  EXPECT_EQ(IR_OP_SEXT, ir_node_operand(stores[0], 2)->opcode);
}

// The image as an operand: its address (ADDR_OF the image, plus the
// element's unit for an array), which the address passes turn into the
// unit number; no memory is ever read at an image's address.
TEST(LowerImage, TheImageOperandIsItsAddressNeverALoad) {
  struct Case {
    const char* decl;
    const char* body;
    uint32_t native;  // the node that takes the image on unit-addressing hardware
    int64_t unit;     // the unit's offset from the image symbol
  } cases[] = {
      {"layout(r32i, binding = 1) coherent uniform highp iimage2D im;", "o.i = imageLoad(im, o.i.xy);",
       IR_OP_SLD_TEX, 0},
      {"layout(r32f, binding = 0) uniform writeonly highp image2D im;", "imageStore(im, o.i.xy, o.f);",
       IR_OP_FST_TEX, 0},
      {"layout(r32ui, binding = 0) uniform highp uimage2D im;", "o.u.x = imageAtomicAdd(im, o.i.xy, 1u);",
       IR_OP_LEA_TEX, 0},
      {"layout(r32i, binding = 1) uniform readonly highp iimage2D im[2];", "o.i = imageLoad(im[1], o.i.xy);",
       IR_OP_SLD_TEX, 1},
  };
  // Splits an image operand into its symbol and its constant unit offset. A bare ADDR_OF gives
  // offset 0, and ADD(ADDR_OF im, 1), as for im[1], gives 1. The offset counts units, not bytes. A
  // varying offset or another base gives null, which the ASSERT on the symbol turns into a
  // failure.
  auto symbol_and_offset = [](ir_node* a, int64_t* offset) -> const ir_symbol* {
    *offset = 0;
    if (a->opcode == IR_OP_ADD && !constant_value(ir_node_operand(a, 1), offset)) return nullptr;
    if (a->opcode == IR_OP_ADD) a = ir_node_operand(a, 0);
    return a->opcode == IR_OP_ADDR_OF ? (const ir_symbol*)(uintptr_t)a->payload.words[0] : nullptr;
  };
  for (const Case& c : cases)
    for (uint32_t hw : {kUnitAddressing, kEmulated}) {
      SCOPED_TRACE(std::string(c.body) + " on " + std::to_string(hw));
      Lowered l(compute(c.decl, c.body), hw);
      ASSERT_TRUE(l.ok) << l.h.log();
      EXPECT_EQ("", l.verify);
      // Volatile loads have an opcode of their own, so both opcodes are searched. The address
      // space of the pointer operand tells a load at an image's address from the ordinary loads of
      // the buffer and the records.
      for (uint32_t op : {IR_OP_LOAD, IR_OP_VOLATILE_LOAD})
        for (ir_node* load : nodes_of(l.module(), op))
          EXPECT_NE(IR_SPACE_IMAGE, ir_type_address_space(ir_node_operand(load, 0)->type));
      // The native opcode is expected only where the unit addresses texels. On the emulated
      // hardware the check above, that no load uses an image address, is the whole test.
      if (hw != kUnitAddressing) continue;
      std::vector<ir_node*> uses = nodes_of(l.module(), c.native);
      ASSERT_EQ(1u, uses.size());
      ir_node* image = ir_node_operand(uses[0], 0);
      EXPECT_EQ(IR_SPACE_IMAGE, ir_type_address_space(image->type));
      int64_t offset = -1;
      const ir_symbol* sym = symbol_and_offset(image, &offset);
      ASSERT_NE(nullptr, sym);
      EXPECT_STREQ("im", sym->name);
      EXPECT_EQ(c.unit, offset);
    }
}

// Samplers share the unit numbering: an element of a sampler array is one
// unit on from the one before.
TEST(LowerImage, SamplerArrayElementsAreOneUnitApart) {
  // Elements 2 and 1 are used, in that order, and element 0 is left out. The expected offsets are
  // thus both nonzero, and each element needs an explicit ADD for the loop below to find.
  Lowered l("#version 310 es\nprecision highp float;\nuniform highp sampler2D s[3];\nlayout(local_size_x = 1) in;\n"
            "layout(std430, binding = 0) buffer Out { highp vec4 f; } o;\n"
            "void main() { o.f = texture(s[2], o.f.xy) + texture(s[1], o.f.yx); }\n",
            kUnitAddressing);
  ASSERT_TRUE(l.ok) << l.h.log();
  std::vector<int64_t> units;
  for (ir_node* a : nodes_of(l.module(), IR_OP_ADD)) {
    int64_t k = 0;
    // The address space filter is what keeps coordinate and buffer arithmetic out of the list;
    // without it an unrelated ADD on another ADDR_OF could contribute a number.
    if (ir_type_address_space(a->type) == IR_SPACE_SAMPLER && ir_node_operand(a, 0)->opcode == IR_OP_ADDR_OF &&
        constant_value(ir_node_operand(a, 1), &k))
      units.push_back(k);
  }
  // Sorting removes the dependence on the order in which the two texture calls appear in the
  // module.
  std::sort(units.begin(), units.end());
  EXPECT_EQ((std::vector<int64_t>{1, 2}), units);
}

TEST(LowerImage, ImageSizeReadsRecordsOfTheHardwaresStride) {
  const char* decl = "layout(r32f, binding = 0) uniform readonly highp image2D im;";
  for (uint32_t hw : {kUnitAddressing, kEmulated}) {
    SCOPED_TRACE(hw);
    Lowered l(compute(decl, "o.i.xy = imageSize(im);"), hw);
    ASSERT_TRUE(l.ok) << l.h.log();
    ASSERT_NE(nullptr, ir_module_find_symbol(l.h.ir_, "gl_vorn_ImageSizesCompute", IR_SPACE_UNIFORM));
    // The load of the records: ADDR_OF the records + unit x stride.
    std::vector<int64_t> scales;
    for (ir_node* load : nodes_of(l.module(), IR_OP_LOAD)) {
      ir_node* at = ir_node_operand(load, 0);
      // The pattern sought is LOAD(ADD(ADDR_OF table, MUL(unit, stride))). Loads of other shapes,
      // such as those of the output buffer, are skipped and are not failures.
      if (at->opcode != IR_OP_ADD || ir_node_operand(at, 0)->opcode != IR_OP_ADDR_OF) continue;
      const ir_symbol* table = (const ir_symbol*)(uintptr_t)ir_node_operand(at, 0)->payload.words[0];
      ir_node* product = ir_node_operand(at, 1);
      if (std::string(table->name) != "gl_vorn_ImageSizesCompute" || product->opcode != IR_OP_MUL) continue;
      int64_t k = 0;
      if (constant_value(ir_node_operand(product, 1), &k)) scales.push_back(k);
    }
    // Comparing the whole vector also demands that exactly one such load exists. The record of
    // unit 1 would start at byte 16 on unit-addressing hardware and at byte 32 on the emulated
    // one, whose records also carry the texel base and the strides.
    EXPECT_EQ(std::vector<int64_t>{hw == kUnitAddressing ? 16 : 32}, scales);
    // The records hold the size minus one.
    bool plus_one = false;
    for (ir_node* a : nodes_of(l.module(), IR_OP_ADD)) {
      int64_t k = 0;
      // Looks for a two-lane ADD of 1, the step that turns the stored limits back into sizes: an
      // image 4 texels wide has 3 in its record and must report 4.
      plus_one = plus_one || (ir_type_lanes(a->type) == 2 && constant_value(ir_node_operand(a, 1), &k) && k == 1);
    }
    EXPECT_TRUE(plus_one);
  }
}

TEST(LowerImage, EmulatedAccessIsGuardedByTheBoundsTest) {
  struct Case {
    const char* decl;
    const char* body;
    uint32_t condition;
    bool faces;  // the layer limit counts six faces per layer
  } cases[] = {
      {"layout(r32f, binding = 0) uniform readonly highp image2D im;", "o.f = imageLoad(im, o.i.xy);", IR_COND_ULE,
       false},
      {"layout(rgba8, binding = 0) uniform readonly highp imageCube im;", "o.f = imageLoad(im, o.i.xyz);",
       IR_COND_ULT, true},
      {"layout(r32i, binding = 0) uniform writeonly highp iimage2D im;", "imageStore(im, o.i.xy, o.i);",
       IR_COND_ULE, false},
      {"layout(r32i, binding = 0) uniform highp iimage2D im;", "o.i.x = imageAtomicExchange(im, o.i.xy, 3);",
       IR_COND_ULE, false},
  };
  // With the limits held as size minus one, ULE is the right test for 2D: for a side of 4 the
  // limit is 3 and coordinates 0 to 3 pass. The comparison is unsigned, so -1 becomes 4294967295
  // and fails without a second test against zero. The cube case uses ULT against a limit scaled by
  // six, so a limit of 6 admits faces 0 to 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Lowered l(compute(c.decl, c.body), kEmulated);
    ASSERT_TRUE(l.ok) << l.h.log();
    EXPECT_EQ("", l.verify);
    std::vector<ir_node*> tests = nodes_of(l.module(), IR_OP_ICMP_ALL);
    // One comparison covers all coordinate lanes at once, so a single access must yield a single
    // ICMP_ALL. The ASSERT also protects the uses of tests[0] below.
    ASSERT_EQ(1u, tests.size());
    EXPECT_EQ(c.condition, tests[0]->payload.u32[0]);
    bool six = false;
    for (ir_node* m : nodes_of(l.module(), IR_OP_MUL)) {
      ir_node* k = ir_node_operand(m, 1);
      // The factor is recognised as a four-lane constant with 6 in lane 2, the layer lane. The
      // comparison with c.faces works both ways: a 2D image must not get the factor.
      six = six || (k->opcode == IR_OP_CONSTANT && ir_type_lanes(k->type) == 4 && ir_constant_element(k, 2) == 6);
    }
    EXPECT_EQ(c.faces, six);
    // The texel address is the record's base plus an offset; every access
    // through it sits in the block the test branches to, never in the block
    // that tests: out of range or unbound, nothing is touched.
    ir_block* tested = tests[0]->block;
    uint32_t accesses = 0;
    for (ir_function_list* f = l.module()->functions; f; f = f->next)
      for (ir_block* b = ir_function_first_block(f->function); b; b = ir_block_next(b))
        for (ir_node* n = b->first; n; n = n->next) {
          // These are the opcodes the cases above produce at a texel address. A case with another
          // atomic needs its opcode added here, or its access goes uncounted and the total below
          // fails.
          if (n->opcode != IR_OP_LOAD && n->opcode != IR_OP_STORE && n->opcode != IR_OP_ATOMIC_XCHG) continue;
          ir_node* at = ir_node_operand(n, 0);
          if (!reads_records(at)) continue;
          ++accesses;
          EXPECT_NE(tested, b) << ir_opcode_name(n->opcode);
          // The block must have one incoming edge, and it must come from the testing block. A
          // second predecessor would open a path to the texel that does not pass the test. The
          // ASSERT stands before the two lines that dereference preds.
          ASSERT_NE(nullptr, b->preds);
          EXPECT_EQ(tested, ir_edge_source_block(b->preds));
          EXPECT_EQ(nullptr, b->preds->next_in);
        }
    // Without this count the loop would pass when reads_records matched nothing.
    EXPECT_EQ(1u, accesses);
  }
}

TEST(LowerImage, MediumPrecisionSizesAreReadAsTheThirtyTwoBitWordsTheRecordsHold) {
  Lowered l(compute("layout(r32f, binding = 0) uniform readonly mediump image2D im;",
                    "mediump ivec2 s = imageSize(im); o.i.xy = s;"),
            kEmulated);
  ASSERT_TRUE(l.ok) << l.h.log();
  uint32_t size_loads = 0;
  for (ir_node* load : nodes_of(l.module(), IR_OP_LOAD)) {
    ir_node* at = ir_node_operand(load, 0);
    if (at->opcode != IR_OP_ADD || ir_node_operand(at, 0)->opcode != IR_OP_ADDR_OF) continue;
    const ir_symbol* table = (const ir_symbol*)(uintptr_t)ir_node_operand(at, 0)->payload.words[0];
    if (std::string(table->name) != "gl_vorn_ImageSizesCompute") continue;
    ++size_loads;
    // A record stores width and height as consecutive 32-bit words. If the mediump result type
    // were used for the load, its two 16-bit lanes would both come from the first word, and the
    // height would be lost.
    EXPECT_EQ(IR_SIZE_32, ir_type_size_class(load->type));
  }
  EXPECT_GE(size_loads, 1u);
  // ... and narrowed to the precision of the call afterwards.
  bool narrowed = false;
  // The narrowing has to be a separate step on the loaded pair, which is why a two-lane ITRUNC to
  // 16 bits is looked for and not a narrower load.
  for (ir_node* t : nodes_of(l.module(), IR_OP_ITRUNC))
    narrowed = narrowed || (ir_type_lanes(t->type) == 2 && ir_type_size_class(t->type) == IR_SIZE_16);
  EXPECT_TRUE(narrowed);
}

TEST(LowerImage, RecordTablesHaveARecordForEveryUnitSamplersAndImagesShare) {
  // Image records exist without any sampler in the shader.
  Lowered image_only(compute("layout(r32f, binding = 0) uniform readonly highp image2D im;",
                             "o.f = imageLoad(im, o.i.xy);"),
                     kEmulated);
  ASSERT_TRUE(image_only.ok) << image_only.h.log();
  EXPECT_NE(nullptr, ir_module_find_symbol(image_only.h.ir_, "gl_vorn_ImageSizesCompute", IR_SPACE_UNIFORM));
  // Samplers and images are numbered together: a sampler's record may lie
  // past the number of samplers.
  Lowered both(compute("layout(r32f, binding = 0) uniform readonly highp image2D im; uniform highp sampler2D s;",
                       "o.f = imageLoad(im, o.i.xy) + texelFetch(s, o.i.xy, 0);"),
               kUnitAddressing);
  ASSERT_TRUE(both.ok) << both.h.log();
  ir_symbol* sizes = ir_module_find_symbol(both.h.ir_, "gl_vorn_TextureSizesCompute", IR_SPACE_UNIFORM);
  ASSERT_NE(nullptr, sizes);
  // One image and one sampler take two units, and a record on this hardware is 16 bytes, so the
  // table must be 32 bytes. Sized for its one sampler it would have 16, and a sampler placed on
  // unit 1 would read from byte 16, past the end.
  EXPECT_EQ(2u * 16u, sizes->size);
}

TEST(LowerImage, EmulatedFormatsConvertTexels) {
  struct Case {
    const char* decl;
    const char* body;
    uint32_t opcode;
    int64_t format_word;  // FDECODE / FENCODE format word, or -1
  } cases[] = {
      {"layout(rgba8, binding = 0) uniform readonly highp image2D im;", "o.f = imageLoad(im, o.i.xy);",
       IR_OP_FDECODE, 0xbb688},
      {"layout(rgba8_snorm, binding = 0) uniform readonly highp image2D im;", "o.f = imageLoad(im, o.i.xy);",
       IR_OP_FDECODE, 0x7b688},
      {"layout(rgba8, binding = 0) uniform writeonly highp image2D im;", "imageStore(im, o.i.xy, o.f);",
       IR_OP_FENCODE, 0xbb688},
      {"layout(rgba16f, binding = 0) uniform readonly highp image2D im;", "o.f = imageLoad(im, o.i.xy);",
       IR_OP_FPEXT, -1},
      {"layout(rgba16f, binding = 0) uniform writeonly highp image2D im;", "imageStore(im, o.i.xy, o.f);",
       IR_OP_FPTRUNC, -1},
      {"layout(rgba16i, binding = 0) uniform writeonly highp iimage2D im;", "imageStore(im, o.i.xy, o.i);",
       IR_OP_ITRUNC_SSAT, -1},
      {"layout(rgba16ui, binding = 0) uniform writeonly highp uimage2D im;", "imageStore(im, o.i.xy, o.u);",
       IR_OP_ITRUNC_USAT, -1},
      {"layout(rgba8i, binding = 0) uniform readonly highp iimage2D im;", "o.i = imageLoad(im, o.i.xy);",
       IR_OP_SEXT, -1},
  };
  // Each case names an opcode that must appear for its format. The saturating truncations are
  // distinct opcodes from the plain ITRUNC, so an integer store that merely dropped the high bits
  // would fail here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decl);
    Lowered l(compute(c.decl, c.body), kEmulated);
    ASSERT_TRUE(l.ok) << l.h.log();
    std::vector<ir_node*> n = nodes_of(l.module(), c.opcode);
    ASSERT_FALSE(n.empty());
    // For FDECODE and FENCODE the opcode alone does not identify the format, so operand 1 is
    // compared as well; the two rgba8 variants share an opcode and differ in this word. The -1
    // entries have no such operand to check.
    if (c.format_word >= 0) {
      int64_t word = -1;
      EXPECT_TRUE(constant_value(ir_node_operand(n[0], 1), &word));
      EXPECT_EQ(c.format_word, word);
    }
  }
}

TEST(LowerImage, OneChannelLoadsFillTheOtherChannelsAndMissesReadTheDefault) {
  Lowered l(compute("layout(r32ui, binding = 0) uniform readonly highp uimage2D im;", "o.u = imageLoad(im, o.i.xy);"),
            kEmulated);
  ASSERT_TRUE(l.ok) << l.h.log();
  // Both the fill {r, 0, 0, 1} and the default {0, 0, 0, 1} are four-lane
  // constants ending in 1.
  uint32_t fills = 0;
  // Lane 0 is left out of the condition because the fill replaces it with the loaded texel, so its
  // value in the constant does not matter.
  for (ir_node* k : nodes_of(l.module(), IR_OP_CONSTANT))
    if (ir_type_lanes(k->type) == 4 && ir_constant_element(k, 3) == 1 && ir_constant_element(k, 1) == 0 &&
        ir_constant_element(k, 2) == 0)
      ++fills;
  // At least one, not two: the fill and the default can be the same constant node, since they have
  // the same values in the lanes tested.
  EXPECT_GE(fills, 1u);
  std::vector<ir_node*> slots = nodes_of(l.module(), IR_OP_ALLOCA);
  std::vector<ir_node*> stores = nodes_of(l.module(), IR_OP_STORE);
  // Each comparison adds 1 when a store's address is one of the stack slots. Stores to the output
  // buffer have another address and add nothing.
  uint32_t into_slot = 0;
  for (ir_node* s : stores)
    for (ir_node* a : slots) into_slot += ir_node_operand(s, 0) == a;
  EXPECT_EQ(2u, into_slot);  // the default before the test, the texel after it
}

TEST(LowerAtomicCounter, CountersAreFoundThroughTheBindingTable) {
  struct Case {
    const char* decl;
    const char* call;
    uint32_t opcode;
    int64_t slot, offset;
  } cases[] = {
      {"layout(binding = 1, offset = 4) uniform atomic_uint c;", "atomicCounterIncrement(c)", IR_OP_ATOMIC_INC, 8, 4},
      {"layout(binding = 2) uniform atomic_uint c;", "atomicCounterDecrement(c)", IR_OP_ATOMIC_DEC, 16, 0},
      {"layout(binding = 0, offset = 12) uniform atomic_uint c;", "atomicCounter(c)", IR_OP_ATOMIC_OR, 0, 12},
      {"layout(binding = 3, offset = 8) uniform atomic_uint c[4];", "atomicCounterIncrement(c[2])", IR_OP_ATOMIC_INC,
       24, 16},
  };
  // The slot is the binding times 8, the size of one address in the table, and the offset is the
  // layout offset plus 4 per element. For c[2] at binding 3, offset 8, that is slot 24 and offset
  // 8 + 2 * 4 = 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Lowered l(compute(c.decl, std::string("o.u.x = ") + c.call + ";"), kUnitAddressing);
    ASSERT_TRUE(l.ok) << l.h.log();
    EXPECT_EQ("", l.verify);
    std::vector<ir_node*> atomics = nodes_of(l.module(), c.opcode);
    ASSERT_EQ(1u, atomics.size());
    // Peels the address from the outside in: ADD(LOAD(ADD(ADDR_OF table, slot)), offset). Both ADD
    // nodes are required even where the number is 0, as for binding 0 or a counter without an
    // offset.
    ir_node* address = ir_node_operand(atomics[0], 0);
    ASSERT_EQ(IR_OP_ADD, address->opcode);
    ir_node* base = ir_node_operand(address, 0);
    int64_t offset = -1, slot = -1;
    EXPECT_TRUE(constant_value(ir_node_operand(address, 1), &offset));
    EXPECT_EQ(c.offset, offset);
    ASSERT_EQ(IR_OP_LOAD, base->opcode);
    ir_node* entry = ir_node_operand(base, 0);
    ASSERT_EQ(IR_OP_ADD, entry->opcode);
    ir_node* table = ir_node_operand(entry, 0);
    ASSERT_EQ(IR_OP_ADDR_OF, table->opcode);
    EXPECT_STREQ("gl_vorn_AtomicCounters", ((ir_symbol*)(uintptr_t)table->payload.words[0])->name);
    EXPECT_TRUE(constant_value(ir_node_operand(entry, 1), &slot));
    EXPECT_EQ(c.slot, slot);
    // A plain read is emitted as an atomic OR. Its operand must be 0, since x | 0 leaves the
    // counter as it was; another value would make the read modify it.
    if (c.opcode == IR_OP_ATOMIC_OR) {
      int64_t zero = -1;
      EXPECT_TRUE(constant_value(ir_node_operand(atomics[0], 1), &zero));
      EXPECT_EQ(0, zero);
    }
  }
}

TEST(LowerAtomicCounter, DecrementYieldsTheValueAfterAndDynamicElementsScaleByFour) {
  Lowered d(compute("layout(binding = 0) uniform atomic_uint c;", "o.u.x = atomicCounterDecrement(c);"),
            kUnitAddressing);
  ASSERT_TRUE(d.ok) << d.h.log();
  std::vector<ir_node*> dec = nodes_of(d.module(), IR_OP_ATOMIC_DEC);
  ASSERT_EQ(1u, dec.size());
  bool minus_one = false;
  for (ir_node* a : nodes_of(d.module(), IR_OP_ADD))
    if (ir_node_operand(a, 0) == dec[0]) {
      int64_t k = 0;
      // GLSL returns the decremented value, so 1 has to be subtracted from what the atomic node
      // yields: a counter going from 3 to 2 must give 2. The cast to 32 bits accepts the constant
      // whether it is held as -1 or as 4294967295.
      minus_one = constant_value(ir_node_operand(a, 1), &k) && int32_t(k) == -1;
    }
  EXPECT_TRUE(minus_one);

  Lowered e(compute("layout(binding = 0, offset = 4) uniform atomic_uint c[6];",
                    "o.u.x = atomicCounterIncrement(c[o.i.x]);"),
            kUnitAddressing);
  ASSERT_TRUE(e.ok) << e.h.log();
  EXPECT_EQ("", e.verify);
  bool by_four = false;
  // The index comes from the buffer, so the element offset cannot be folded and must appear as a
  // multiplication by 4, the size of a counter. Element 3 would then lie 12 bytes after the
  // array's start.
  for (ir_node* m : nodes_of(e.module(), IR_OP_MUL)) {
    int64_t k = 0;
    by_four = by_four || (constant_value(ir_node_operand(m, 1), &k) && k == 4);
  }
  EXPECT_TRUE(by_four);
}

}  // namespace
}  // namespace vorn::test
