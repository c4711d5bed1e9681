// The shapes the lowering gives loops, element and swizzle stores on local
// and shared vectors, narrow outputs, switch dispatch and reads of one
// variable; and the rewrites before it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LowerHarness.h"
#include "frontend/tree_rewrites.h"
#include "ir/ir_builder.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// A test body is appended to this head, never put in front of it, since #version has to come
// before anything else in a GLSL source.
const char kCompute[] = "#version 310 es\nlayout(local_size_x = 1) in;\n";

// Counts taken over one lowered function. Tests read ops with operator[], so an opcode that never
// occurs reads as 0 and can be compared with 0 directly. An empty verify means the verifier had
// nothing to report.
struct Shape {
  std::map<uint32_t, int> ops;  // opcode -> count
  int blocks = 0;
  std::string verify;
};

// An empty module context for tests that call lower_translation_unit themselves. The caller has to
// dispose of the result: either destroy it or hand it to a harness through ir_.
ir_context* compute_ir_context() {
  ir_context_request request = {};
  request.alloc = harness_alloc;
  request.free = harness_free;
  request.hw_id = 0x80200;
  // The context numbers stages from one below the STAGE_KIND values, hence the subtraction.
  request.stage_index = STAGE_KIND_COMPUTE - 1;
  return ir_context_create(&request);
}

// Parses and checks a shader and builds its unit, without lowering it.
bool checked_unit(LowerHarness& h, const std::string& source, uint32_t stage) {
  // The order matters: checking needs the parsed tree, and errors() is asked again after the check
  // because a step can return normally and still have logged errors.
  if (!h.parse(source, stage) || h.errors() || !h.check_parsed() || !h.checked_ || h.errors()) return false;
  // Fills h.unit_, whose trees the rewrite tests then inspect or alter before anything is lowered.
  return lower_unit_from_tree(&h.pool_, h.checked_, stage, 3, "main", &h.unit_) != 0;
}

// Trims the function in place, verifies it and then counts its blocks and nodes. Because the
// trimming is done on the harness's own function, a later first_of on it sees the same nodes that
// were counted here.
Shape shape_of(LowerHarness& h, const char* name = "main") {
  Shape s;
  ir_function* f = h.function(name);
  if (!f) return s;
  mem_pool scratch;
  pool_init(&scratch, 0, &h.root_);
  // This has to come before the verifier and the counting; blocks that no path reaches would
  // otherwise add to the block and opcode totals the tests compare exactly.
  ir_function_remove_unreachable_blocks(&scratch, f);
  pool_release(&scratch);
  s.verify = vornoc_test::ir_verify_function(f);
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b)) {
    ++s.blocks;
    for (ir_node* n = b->first; n; n = n->next) s.ops[n->opcode]++;
  }
  return s;
}

// Searches in block order, then in node order within a block, so the result is the earliest match
// in the function's layout. Null means the opcode does not occur, which some tests use as their
// proof.
ir_node* first_of(ir_function* f, uint32_t opcode) {
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == opcode) return n;
  return nullptr;
}

// Lowers a compute body and measures main. The harness comes from the caller because the nodes a
// test goes on to examine belong to it. EXPECT is used rather than ASSERT because the function
// returns a value, so a failed lowering is recorded and the test carries on.
Shape lowered(LowerHarness& h, const std::string& body) {
  std::string source = std::string(kCompute) + body;
  EXPECT_TRUE(h.lower(source)) << h.stage_ << ": " << h.log_text();
  return shape_of(h);
}

// A rotated while or for tests its condition as a guard and again at the bottom, giving two
// compares. A do loop needs no guard and gives one. The last case is two plus the i == 2 in the
// body, so its continue goes to the shared bottom test and adds no further copy of the condition.
TEST(LowerShape, LoopsTestTheirConditionOnceBeforeAndOnceAfterTheBody) {
  struct Case {
    const char* body;
    int compares;  // guard and bottom test of each rotated loop
  } cases[] = {
      {"int r; void main() { int i = 0; while (i < 4) { i++; } r = i; }", 2},
      {"int r; void main() { int s = 0; for (int i = 0; i < 4; i++) s += i; r = s; }", 2},
      {"int r; void main() { int i = 0; do { i++; } while (i < 4); r = i; }", 1},
      {"int r; void main() { int i = 0; while (i < 4) { i++; if (i == 2) continue; r = i; } }", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A new harness for each case keeps one case's functions and log out of the next.
    LowerHarness h;
    Shape s = lowered(h, c.body);
    EXPECT_EQ("", s.verify);
    EXPECT_EQ(c.compares, s.ops[IR_OP_ICMP]);
  }
}

TEST(LowerShape, UnrotatedWhileLoopsThroughItsHeader) {
  // With loop rotation off (options slot 5 cleared): one test, in the
  // header; current -> header -> body or exit; body -> header.
  LowerHarness h;
  // The source is put together here because lowered() has no way to pass the final argument that
  // turns rotation off.
  std::string source = std::string(kCompute) + "int r; void main() { int i = 0; while (i < 4) { i++; } r = i; }";
  ASSERT_TRUE(h.lower(source, STAGE_KIND_COMPUTE, 0x80200, "main", false)) << h.log_text();
  Shape s = shape_of(h);
  EXPECT_EQ("", s.verify);
  EXPECT_EQ(1, s.ops[IR_OP_ICMP]);
  // entry, the first statement block, header, body, exit and return
  EXPECT_EQ(6, s.blocks);
}

TEST(LowerShape, ElementStoresRewriteLocalVectorsAndStoreSharedOnesByComponent) {
  struct Case {
    const char* body;
    int subvector_updates, combines, stores;
  } cases[] = {
      // a local vector is rewritten whole: one update, one store
      {"void main() { vec4 v = vec4(0.0); int i = 1; v[i] = 2.0; }", 1, 0, 3},
      // a shared vector takes a scalar store at the element's address
      {"shared vec4 v; void main() { int i = 1; v[i] = 2.0; }", 0, 0, 2},
      {"void main() { vec4 v = vec4(0.0); v.zx = vec2(1.0, 2.0); }", 0, 1, 2},
      {"shared vec4 v; void main() { v.zx = vec2(1.0, 2.0); }", 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    LowerHarness h;
    Shape s = lowered(h, c.body);
    EXPECT_EQ("", s.verify);
    EXPECT_EQ(c.subvector_updates, s.ops[IR_OP_SUBVECTOR_UPDATE]);
    EXPECT_EQ(c.combines, s.ops[IR_OP_VECTOR_COMBINE]);
    EXPECT_EQ(c.stores, s.ops[IR_OP_STORE]);
  }
}

TEST(LowerShape, BufferElementStoresAreScalarStoresThroughTheDescriptor) {
  LowerHarness h;
  // Buffer descriptors are read through this uniform-space symbol, so the hook creates it in the
  // context and reports failure if it could not be built.
  h.ir_prepare_ = [](ir_context* c) {
    return ir_build_symbol(c, "gl_vorn_SSBOCompute", IR_SPACE_UNIFORM, 16 * 8, 16) != nullptr;
  };
  Shape s = lowered(h, "layout(std430, binding = 1) buffer B { float f; vec4 v; } b;\n"
                       "void main() { int i = int(b.f); b.v[i] = 2.0; }");
  EXPECT_EQ("", s.verify);
  EXPECT_EQ(0, s.ops[IR_OP_SUBVECTOR_UPDATE]);
  ir_function* f = h.function("main");
  // main also stores i in a local slot, so the address space of operand 0 is what tells the buffer
  // store from the others. The last match is kept.
  ir_node* store = nullptr;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == IR_OP_STORE && ir_type_address_space(ir_node_operand(n, 0)->type) == IR_SPACE_GLOBAL)
        store = n;
  ASSERT_NE(store, nullptr) << "a store into the buffer";
  EXPECT_EQ(IR_TYPE_FLOAT32, store->type) << "one component";
  // the element address: the member's address plus the scaled index
  ir_node* address = ir_node_operand(store, 0);
  ASSERT_EQ(IR_OP_ADD, address->opcode);
  // i is read from the buffer, so its scaling stays a multiplication at run time. With std430
  // placing v at byte 16, b.v[i] lies at 16 + 4 * i. A constant index leaves a plain constant here
  // instead, as in SharedElementStoreAddressesTheComponent.
  EXPECT_EQ(IR_OP_MUL, ir_node_operand(address, 1)->opcode);
}

TEST(LowerShape, RuntimeArraysTakeTheirLengthAndClampFromTheDescriptor) {
  LowerHarness h;
  h.ir_prepare_ = [](ir_context* c) {
    return ir_build_symbol(c, "gl_vorn_SSBOCompute", IR_SPACE_UNIFORM, 16 * 8, 16) != nullptr;
  };
  Shape s = lowered(h, "layout(std430, binding = 0) buffer B { int n; int data[]; } b;\n"
                       "void main() { b.n = b.data.length(); b.data[3] = 1; }");
  EXPECT_EQ("", s.verify);
  // the last-index word of the descriptor, read for the length and for the clamp
  int last_index_reads = 0;
  // An integer load counts when its address is in uniform space, which leaves out loads of the
  // buffer's own contents.
  for (ir_block* b = ir_function_first_block(h.function("main")); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == IR_OP_LOAD && n->type == IR_TYPE_INT32 &&
          ir_type_address_space(ir_node_operand(n, 0)->type) == IR_SPACE_UNIFORM)
        ++last_index_reads;
  EXPECT_EQ(2, last_index_reads);
  // The constant index 3 is limited by an unsigned minimum with the last index: if that is 1,
  // min(3, 1) sends the store to data[1]. Being unsigned, the minimum also brings a negative
  // index, which reads as a huge number, down to the last element.
  ir_node* clamp = first_of(h.function("main"), IR_OP_UMIN);
  ASSERT_NE(clamp, nullptr);
  EXPECT_EQ(3u, ir_constant_element(ir_node_operand(clamp, 0), 0));
}

TEST(LowerShape, SharedElementStoreAddressesTheComponent) {
  LowerHarness h;
  Shape s = lowered(h, "shared vec4 v; void main() { v[2] = 5.0; }");
  EXPECT_EQ("", s.verify);
  // main has no local variables, so the first store found is the one to v.
  ir_node* store = first_of(h.function("main"), IR_OP_STORE);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(IR_TYPE_FLOAT32, store->type);
  ir_node* address = ir_node_operand(store, 0);
  ASSERT_EQ(IR_OP_ADD, address->opcode);
  // Element 2 of 4-byte floats is at 2 * 4 = 8, folded into one constant because the index is
  // known.
  EXPECT_EQ(8u, ir_constant_element(ir_node_operand(address, 1), 0));
  EXPECT_EQ(IR_OP_ADDR_OF, ir_node_operand(address, 0)->opcode);
}

// An atomic has to act on the shared memory itself, so swizzles are resolved into an offset and
// not into a copied vector. In sv.wzyx.y the second letter is z, component 2, giving 8; in
// sv.zw[1] it is w, component 3, giving 12.
TEST(LowerShape, AtomicsOnVectorComponentsAddressTheComponent) {
  struct Case {
    const char* call;
    uint64_t offset;
  } cases[] = {{"atomicAdd(sv.y, 1u)", 4}, {"atomicAdd(sv.wzyx.y, 1u)", 8}, {"atomicAdd(sv.zw[1], 1u)", 12},
               {"atomicAdd(sv[1], 1u)", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    LowerHarness h;
    Shape s = lowered(h, std::string("shared uvec4 sv; uint r; void main() { r = ") + c.call + "; }");
    EXPECT_EQ("", s.verify);
    ir_node* atomic = first_of(h.function("main"), IR_OP_ATOMIC_ADD);
    ASSERT_NE(atomic, nullptr);
    ir_node* address = ir_node_operand(atomic, 0);
    ASSERT_EQ(IR_OP_ADD, address->opcode);
    EXPECT_EQ(IR_OP_ADDR_OF, ir_node_operand(address, 0)->opcode);
    EXPECT_EQ(c.offset, ir_constant_element(ir_node_operand(address, 1), 0));
  }
}

TEST(LowerShape, MediumpIntOutputsAreWidenedAndStoredSigned) {
  LowerHarness h;
  std::string source =
      "#version 300 es\nuniform mediump int u;\nflat out mediump int o;\nvoid main() { o = u; gl_Position = vec4(0.0); }\n";
  ASSERT_TRUE(h.lower(source, STAGE_KIND_VERTEX)) << h.stage_ << ": " << h.log_text();
  Shape s = shape_of(h);
  EXPECT_EQ("", s.verify);
  // Integer and float outputs use different store opcodes, so this search cannot pick up the write
  // to gl_Position.
  ir_node* store = first_of(h.function("main"), IR_OP_SSTORE);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(IR_TYPE_INT32, store->type);
  // The widening has to repeat the sign bit: a 16-bit -1 is 0xffff, which zero extension would
  // turn into 65535.
  EXPECT_EQ(IR_OP_SEXT, ir_node_operand(store, 1)->opcode);
  // The one float store is gl_Position.
  EXPECT_EQ(1, s.ops[IR_OP_FSTORE]);
}

TEST(LowerShape, SwitchDispatchesThroughOneCompareBlockPerLabel) {
  LowerHarness h;
  Shape s = lowered(h,
                    "int r; void main() { int i = r; switch (i) { case 1: r = 4; break; case 2: r = 5; break;"
                    " case 3: r = 6; break; default: r = 7; } }");
  EXPECT_EQ("", s.verify);
  // Three case labels give three compares. The default adds none, as it is where control goes when
  // the last compare fails.
  EXPECT_EQ(3, s.ops[IR_OP_ICMP]);
  // With no case label there is nothing to compare, even though the switch still has a selector.
  LowerHarness only_default;
  Shape d = lowered(only_default, "int r; void main() { switch (r) { default: r = 7; } }");
  EXPECT_EQ("", d.verify);
  EXPECT_EQ(0, d.ops[IR_OP_ICMP]);
}

// Loading at each read would take six loads: r, x twice, y, then x twice more. Sharing has to end
// at the store x = y, or x * x would use the old value.
TEST(LowerShape, ReadsOfOneVariableShareALoadUntilItIsStored) {
  LowerHarness h;
  Shape s = lowered(h, "int r; void main() { int x = r; int y = x + x; x = y; r = x * x; }");
  EXPECT_EQ("", s.verify);
  // r once, x once before its store and once after, y once
  EXPECT_EQ(4, s.ops[IR_OP_LOAD]);
}

// In a condition, && and ! become branches: !b swaps the two targets, so no NOT is built and no
// slot holds an intermediate result. When a || b or ?: is needed as a value, its paths meet again
// and the result passes through a stack slot.
TEST(LowerShape, ConditionsBranchWithoutTemporaries) {
  LowerHarness h;
  Shape s = lowered(h, "int r; bool a; bool b; void main() { if (a && !b) r = 1; }");
  EXPECT_EQ("", s.verify);
  EXPECT_EQ(0, s.ops[IR_OP_ALLOCA]);
  EXPECT_EQ(0, s.ops[IR_OP_NOT]);
  LowerHarness value;
  Shape v = lowered(value, "int r; bool a; bool b; void main() { bool c = a || b; r = c ? 1 : 2; }");
  EXPECT_EQ("", v.verify);
  // c, "%and_or_tmp" and "%ternary_tmp"
  EXPECT_EQ(3, v.ops[IR_OP_ALLOCA]);
}

TEST(LowerShape, OperatorsWithoutALoweringAreRefusedAsInternalErrors) {
  // An operator id with no table entry and no routine would read as ALLOCA;
  // the lowering refuses it instead of building a stack slot.
  LowerHarness h;
  // A valid negation is checked first and its operator id overwritten afterwards, so the tree is
  // well formed apart from the id under test.
  ASSERT_TRUE(checked_unit(h, std::string(kCompute) + "float r; void main() { r = -r; }", STAGE_KIND_COMPUTE));
  ast_node* assign = h.unit_.entry->body->children[0];
  ASSERT_EQ(uint32_t(AST_ASSIGN), ast_node_kind_of(assign));
  ast_node* negate = assign->children[1];
  // Confirms that the node about to be patched really is the negation, whose operator id is 10.
  ASSERT_EQ(10u, negate->op);
  for (uint32_t op : {209u, 210u}) {
    negate->op = op;
    // The tree and the log are shared by both rounds, but each round needs its own context, since
    // a refused lowering still leaves a function in the module.
    ir_context* ir = compute_ir_context();
    ASSERT_NE(ir, nullptr);
    EXPECT_FALSE(lower_translation_unit(&h.pool_, &h.log_, &h.types_, ir->target, nullptr, &h.unit_, ir));
    ASSERT_NE(ir->module->functions, nullptr);
    // Finding no ALLOCA in main shows that the unknown id was not taken for that opcode. r is
    // global and needs no slot of its own.
    EXPECT_EQ(nullptr, first_of(ir->module->functions->function, IR_OP_ALLOCA));
    ir_context_destroy(ir);
  }
  // The log gathers messages from both rounds; the one for 209 comes from the first.
  EXPECT_NE(std::string::npos, h.log_text().find("F0002: Operation 209 cannot be lowered")) << h.log_text();
}

TEST(TreeRewrites, LoopRotationCopiesTheConditionIntoTheGuard) {
  LowerHarness h;
  std::string source = std::string(kCompute) +
                       "int r; void main() { int i = 0; while (i < 3) { if (r > 0) { while (r < 2) r++; } i++; }"
                       " switch (r) { case 0: while (r < 5) r++; } for (int k = 0; k < 2; k++) r += k; }";
  ASSERT_TRUE(checked_unit(h, source, STAGE_KIND_COMPUTE));
  ast_node* body = h.unit_.entry->body;
  // The rewrite works in place, so the statement positions in body stay as in the source: 0
  // declares i, 1 is the while, 2 the switch and 3 the for.
  ASSERT_TRUE(rotate_loops_in(&h.pool_, body));
  ast_node* loop = body->children[1];
  ASSERT_EQ(uint32_t(AST_ROTATED_WHILE), ast_node_kind_of(loop));
  ASSERT_EQ(3u, loop->child_count);
  // Child 0 is the guard, child 1 the body and child 2 the bottom test. The two conditions must
  // match in operator but share no node, at the root or one level below, because a later in-place
  // rewrite of one copy would otherwise change the other too.
  EXPECT_NE(loop->children[0], loop->children[2]) << "the guard is a separate tree";
  EXPECT_EQ(loop->children[0]->op, loop->children[2]->op);
  EXPECT_NE(loop->children[0]->children[0], loop->children[2]->children[0]);
  // nested in an if inside the body: rotated
  ast_node* inner_if = loop->children[1]->children[0];
  ASSERT_EQ(uint32_t(AST_IF), ast_node_kind_of(inner_if));
  ast_node* then_branch = inner_if->children[1];
  // The branch may be the loop itself or a statement list around it, and either form is accepted.
  ast_node* nested = ast_node_kind_of(then_branch) == AST_STATEMENT_LIST ? then_branch->children[0] : then_branch;
  EXPECT_EQ(uint32_t(AST_ROTATED_WHILE), ast_node_kind_of(nested));
  // inside a switch: left alone
  ast_node* sw = body->children[2];
  // The path runs from the switch to its body, to the case label's entry and then to the statement
  // under it.
  ast_node* in_case = sw->children[1]->children[0]->children[1];
  EXPECT_EQ(uint32_t(AST_WHILE), ast_node_kind_of(in_case));
  ast_node* for_loop = body->children[3];
  ASSERT_EQ(uint32_t(AST_ROTATED_FOR), ast_node_kind_of(for_loop));
  ASSERT_EQ(5u, for_loop->child_count);
  EXPECT_EQ(uint32_t(AST_VARIABLE_DECLARATION), ast_node_kind_of(for_loop->children[0]));
  // Children 1 and 4 are the two copies of the condition, before and after the body; child 0 is
  // the initialiser and child 3 the increment.
  EXPECT_NE(for_loop->children[1], for_loop->children[4]);
  EXPECT_EQ(7u, for_loop->children[3]->op) << "the increment";
}

TEST(TreeRewrites, TemporaryNamesCountAcrossTheUnit) {
  LowerHarness h;
  ASSERT_TRUE(h.parse(std::string(kCompute) + "void main() {}", STAGE_KIND_COMPUTE));
  temp_namer namer;
  temp_namer_init(&namer, &h.pool_, "%temp");
  // The addresses serve as keys. Both variables hold 0 and still get different names, and asking
  // again with &a returns its first name without using up a number.
  int a = 0, b = 0;
  EXPECT_STREQ("%temp001", temp_namer_name(&namer, &a));
  EXPECT_STREQ("%temp002", temp_namer_name(&namer, &b));
  EXPECT_STREQ("%temp001", temp_namer_name(&namer, &a));
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// Finds a global of the unit by name, or returns null. The unit must have been built first. Names
// carry a length, so that is compared before the bytes: it keeps memcmp within both strings and
// stops a longer name that merely begins with the one sought from matching.
ast_symbol* global_named(LowerHarness& h, const char* name) {
  for (uint32_t i = 0; i < h.unit_.global_count; ++i)
    if (h.unit_.globals[i]->name_length == strlen(name) && !memcmp(h.unit_.globals[i]->name, name, strlen(name)))
      return h.unit_.globals[i];
  return nullptr;
}

TEST(TreeRewrites, MixedUniformStructsSplitIntoDataAndSamplerParts) {
  LowerHarness h;
  ASSERT_TRUE(checked_unit(h,
                           "#version 300 es\nprecision mediump float;\nstruct S { float f; sampler2D s; };\n"
                           "uniform S u;\nuniform sampler2D t;\nout vec4 c;\nvoid main() { c = vec4(u.f); }\n",
                           STAGE_KIND_FRAGMENT))
      << h.log_text();
  ast_symbol* u = global_named(h, "u");
  ASSERT_NE(u, nullptr);
  ast_symbol* parts[3];
  // Slot 0 receives the plain data part and slot 1 the sampler part; a slot with nothing to hold
  // is null.
  ASSERT_TRUE(split_opaque_struct_symbol(&h.pool_, u, parts));
  ASSERT_NE(parts[0], nullptr);
  ASSERT_NE(parts[1], nullptr);
  EXPECT_EQ(nullptr, parts[2]);
  EXPECT_EQ(4u, parts[0]->variable_class);
  EXPECT_EQ(21u, parts[1]->variable_class);
  // The original symbol keeps links to its parts, so code that still refers to u can find the
  // replacement.
  EXPECT_EQ(parts[0], u->split[0]);
  EXPECT_EQ(parts[1], u->split[1]);
  ASSERT_NE(parts[0]->type->members, nullptr);
  EXPECT_EQ(nullptr, parts[0]->type->members->next) << "only f in the data part";
  EXPECT_EQ(uint32_t(TYPE_FLOAT), parts[0]->type->members->type->kind);
  // Members are linked as well: f in the original structure points to its counterpart in the data
  // part.
  EXPECT_EQ(parts[0]->type->members, u->type->members->split);
  ASSERT_NE(parts[1]->type->members, nullptr);
  EXPECT_EQ(nullptr, parts[1]->type->members->next) << "only s in the sampler part";
  ast_symbol* t = global_named(h, "t");
  ASSERT_NE(t, nullptr);
  // The same array is passed again. Slot 0 held u's data part and has to come back null, so the
  // call must write the empty slots too.
  ASSERT_TRUE(split_opaque_struct_symbol(&h.pool_, t, parts));
  EXPECT_EQ(nullptr, parts[0]);
  ASSERT_NE(parts[1], nullptr);
  EXPECT_EQ(t->type, parts[1]->type) << "a lone sampler keeps its type";
  EXPECT_EQ(21u, parts[1]->variable_class);
}

// Statements 1 and 3 write the shared s and are wrapped; 0 and 2 touch the local l and are not.
// The wrapped form is helper ? constant : assignment, so in a helper invocation the assignment is
// never evaluated and s keeps its value.
TEST(TreeRewrites, WritesToSharedMemoryWaitForTheHelperInvocationTest) {
  LowerHarness h;
  ASSERT_TRUE(checked_unit(h,
                           "#version 310 es\nlayout(local_size_x = 1) in;\nshared int s;\n"
                           "void main() { int l = 0; s = 1; l = 2; s += l; }\n",
                           STAGE_KIND_COMPUTE))
      << h.log_text();
  ast_type* boolean = type_store_get(&h.types_, TYPE_BOOL, 1, PRECISION_HIGHP, 0);
  // gl_HelperInvocation is a fragment built-in, so a compute shader does not supply it and the
  // test makes the symbol by hand. 19 is the length of the name.
  ast_symbol* helper = ast_symbol_new_variable(&h.pool_, "gl_HelperInvocation", 19, boolean, SCOPE_LEVEL_GLOBAL,
                                               25, 52, 0);
  ASSERT_NE(helper, nullptr);
  ASSERT_TRUE(guard_memory_writes(&h.pool_, h.unit_.functions, h.unit_.function_count, helper));
  ast_node* body = h.unit_.entry->body;
  ASSERT_EQ(4u, body->child_count);
  for (uint32_t i : {1u, 3u}) {
    ast_node* guarded = body->children[i];
    ASSERT_EQ(uint32_t(AST_SELECT), ast_node_kind_of(guarded));
    EXPECT_EQ(uint32_t(OP_CONDITIONAL), guarded->op);
    EXPECT_EQ(uint32_t(AST_VARIABLE_REF), ast_node_kind_of(guarded->children[0]));
    EXPECT_EQ(uint32_t(AST_CONSTANT), ast_node_kind_of(guarded->children[1]));
    EXPECT_EQ(uint32_t(AST_ASSIGN), ast_node_kind_of(guarded->children[2]));
  }
  EXPECT_EQ(uint32_t(AST_ASSIGN), ast_node_kind_of(body->children[2])) << "a local write stays";
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// Turns a null result into "", as building a std::string from a null pointer is undefined. An
// absent key and an empty value therefore look alike here; where absence itself matters the test
// calls ir_meta_find.
std::string meta_string(ir_meta_dict* d, const char* key) {
  const char* s = ir_meta_get_string(d, key);
  return s ? s : "";
}

TEST(LowerMeta, ModuleMetaDescribesTheShader) {
  LowerHarness old;
  ASSERT_TRUE(old.lower("#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(0.5); }\n",
                        STAGE_KIND_FRAGMENT, 0x20000))
      << old.log_text();
  ir_meta_dict* m = old.ir_->module->meta;
  EXPECT_EQ("VERSION_100", meta_string(m, "gles.lang_desc"));
  // Four entries separated by $, with a dot for each output that has no symbol name.
  EXPECT_EQ(".$.$.$.", meta_string(m, "entry_point_output_syms"));
  EXPECT_EQ(1u, old.ir_->fract_clamp) << "issue 7 on ESSL 1.00";
  EXPECT_EQ(1u, ir_meta_get_bool(m, "buffer_usage.color_write"));
  // A depth write that does not happen leaves no key at all, rather than a key set to false.
  EXPECT_EQ(nullptr, ir_meta_find(m, "buffer_usage.depth_write"));

  LowerHarness compute;
  ASSERT_TRUE(compute.lower("#version 310 es\nlayout(local_size_x = 8, local_size_z = 2) in;\nvoid main() {}\n"));
  m = compute.ir_->module->meta;
  EXPECT_EQ("VERSION_310_ES", meta_string(m, "gles.lang_desc"));
  EXPECT_EQ(8u, ir_meta_get_int(m, "workgroup_size.x"));
  // local_size_y is not given in the source, and GLSL takes an omitted size as 1.
  EXPECT_EQ(1u, ir_meta_get_int(m, "workgroup_size.y"));
  EXPECT_EQ(2u, ir_meta_get_int(m, "workgroup_size.z"));
  EXPECT_EQ(0u, compute.ir_->fract_clamp);

  LowerHarness bare;
  ASSERT_TRUE(bare.lower("#version 310 es\nvoid main() {}\n"));
  // With no local size layout the key is left out, so a reader can tell this from an explicit size
  // of 1.
  EXPECT_EQ(nullptr, ir_meta_find(bare.ir_->module->meta, "workgroup_size.x"));

  LowerHarness blend;
  // The hook changes the unit before it is lowered. 0x4001 has bits 0 and 14 set, which select the
  // first and the fifteenth of the blend modes listed below, multiply and hsl_luminosity.
  blend.prepare_ = [](lower_unit* u) {
    u->layout[1] = 0x4001;
    u->render_targets[1] = "second";
  };
  ASSERT_TRUE(blend.lower("#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n",
                          STAGE_KIND_FRAGMENT));
  m = blend.ir_->module->meta;
  int blend_keys = 0;
  for (const char* k : {"multiply", "screen", "overlay", "darken", "lighten", "colordodge", "colorburn", "hardlight",
                        "softlight", "difference", "exclusion", "hsl_hue", "hsl_saturation", "hsl_color",
                        "hsl_luminosity"})
    blend_keys += ir_meta_find(m, (std::string("gles.blend_advanced.") + k).c_str()) != nullptr;
  // Together with the two checks that follow, a count of two shows that no other mode in the list
  // received a key.
  EXPECT_EQ(2, blend_keys);
  EXPECT_EQ(1u, ir_meta_get_bool(m, "gles.blend_advanced.multiply"));
  EXPECT_EQ(1u, ir_meta_get_bool(m, "gles.blend_advanced.hsl_luminosity"));
  // Naming output 1 replaces the second dot and leaves the other places as they were.
  EXPECT_EQ(".$second$.$.", meta_string(m, "entry_point_output_syms"));
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

TEST(LowerShape, ConversionsCarryTheirRoundingAndSamePrecisionOnesVanish) {
  LowerHarness h;
  Shape s = lowered(h, "int r; float f; uint u; void main() { f = float(r); r = int(f); u = uint(r); }");
  EXPECT_EQ("", s.verify);
  ir_function* f = h.function("main");
  ir_node* to_float = first_of(f, IR_OP_SITOFP);
  ir_node* to_int = first_of(f, IR_OP_FPTOSI);
  ASSERT_NE(to_float, nullptr);
  ASSERT_NE(to_int, nullptr);
  // A 32-bit float cannot hold each 32-bit integer, so the rounding matters: 16777217 lies halfway
  // between two floats and goes to the even one, 16777216.
  EXPECT_EQ(uint32_t(IR_ROUND_RTE), to_float->payload.u32[0]);
  // GLSL drops the fraction when converting to int, so -1.7 becomes -1 and not -2.
  EXPECT_EQ(uint32_t(IR_ROUND_RTZ), to_int->payload.u32[0]);
  EXPECT_EQ(0, s.ops[IR_OP_BITCAST] + s.ops[IR_OP_ZEXT] + s.ops[IR_OP_SEXT] + s.ops[IR_OP_ITRUNC])
      << "uint(int) of one precision builds nothing";
}

TEST(LowerShape, ComparisonsPickTheirOpcodeAndCondition) {
  LowerHarness h;
  Shape s = lowered(h, "uint a; uint b; float x; bool p; bool q; int r;\n"
                       "void main() { if (a < b) r = 1; if (x < 2.0) r = 2; if (p == q) r = 3; }");
  EXPECT_EQ("", s.verify);
  ir_function* f = h.function("main");
  ir_node* icmp = first_of(f, IR_OP_ICMP);
  ir_node* fcmp = first_of(f, IR_OP_FCMP);
  ir_node* bcmp = first_of(f, IR_OP_BCMP);
  ASSERT_TRUE(icmp && fcmp && bcmp);
  // The operands are uint, so the condition must be unsigned: 0xffffffff < 1 is false, but would
  // be true if the bits were read as -1.
  EXPECT_EQ(uint32_t(IR_COND_ULT), icmp->payload.u32[0]);
  // The ordered form is false when x is NaN, as a less-than on floats requires.
  EXPECT_EQ(uint32_t(IR_COND_OLT), fcmp->payload.u32[0]);
  EXPECT_EQ(uint32_t(IR_COND_EQ), bcmp->payload.u32[0]);
}

TEST(LowerShape, ConstantsTakeTheElementSizeOfTheirPrecision) {
  LowerHarness h;
  Shape s = lowered(h, "mediump float m; bvec2 t; void main() { m = 0.1; t = bvec2(true); }");
  EXPECT_EQ("", s.verify);
  ir_function* f = h.function("main");
  bool half = false, all_ones = false;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next) {
      if (n->opcode != IR_OP_CONSTANT) continue;
      if (n->type == ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 1)) half = ir_constant_element(n, 0) == 0x2e66;
      if (ir_type_kind(n->type) == IR_KIND_BOOL && ir_type_lanes(n->type) == 2) {
        // All bits of one lane: a 2-byte lane gives (1 << 16) - 1 = 0xffff. The shift is done in
        // 64 bits so that a 4-byte lane does not overflow it.
        uint64_t ones = (uint64_t(1) << (8 * ir_size_class_bytes(ir_type_size_class(n->type)))) - 1;
        all_ones = ir_constant_element(n, 0) == ones && ir_constant_element(n, 1) == ones;
      }
    }
  EXPECT_TRUE(half) << "0.1 as the nearest half";
  EXPECT_TRUE(all_ones) << "true as all ones in every lane";
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// The value of an offset built from constants and additions.
bool offset_value(const ir_node* n, uint64_t* out) {
  // Walks a tree of additions down to its constants, so a test can compare the total without
  // depending on how far the sum was folded.
  if (n->opcode == IR_OP_CONSTANT) {
    *out = ir_constant_element(n, 0);
    return true;
  }
  uint64_t a = 0, b = 0;
  // Any other opcode makes the whole offset unknown; false is passed up and out is left unwritten.
  if (n->opcode != IR_OP_ADD || !offset_value(ir_node_operand(n, 0), &a) || !offset_value(ir_node_operand(n, 1), &b))
    return false;
  *out = a + b;
  return true;
}

// Under std140 each column, or each row of a row_major matrix, takes 16 bytes. The three rows of r
// fill bytes 0 to 47 and c starts at 48. Column 1 of r is the second float of each row: 4, 16 + 4
// = 20 and 32 + 4 = 36.
TEST(LowerShape, MatrixColumnsOfUniformBlocksFollowTheirMajority) {
  LowerHarness h;
  Shape s = lowered(h, "layout(std140) uniform U { layout(row_major) mat3 r; mat3 c; } u;\nvec3 F[2];\n"
                       "void main() { F[0] = u.c[1]; F[1] = u.r[1]; }");
  EXPECT_EQ("", s.verify);
  std::vector<std::pair<uint32_t, uint64_t>> reads;  // lanes, offset
  for (ir_block* b = ir_function_first_block(h.function("main")); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == IR_OP_LD_UNIFORM) {
        uint64_t offset = 0;
        ASSERT_TRUE(offset_value(ir_node_operand(n, 1), &offset));
        reads.push_back({ir_type_lanes(n->type), offset});
      }
  // column 1 of the column-major matrix at 48 + 16 in one read; of the
  // row-major one, its three components one row (16 bytes) apart
  std::vector<std::pair<uint32_t, uint64_t>> expected = {{3, 64}, {1, 4}, {1, 20}, {1, 36}};
  // The vector is compared in block and node order, so the read for F[0] has to come before the
  // three for F[1].
  EXPECT_EQ(expected, reads);
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

TEST(LowerShape, NestingBeyondTheBoundIsAnInternalErrorNotAStackOverflow) {
  // A rewritten or hand-built tree may nest deeper than any source can;
  // the lowering stops at its bound.
  LowerHarness h;
  ASSERT_TRUE(checked_unit(h, std::string(kCompute) + "float r; void main() { r = -r; }", STAGE_KIND_COMPUTE));
  ast_node* negate = h.unit_.entry->body->children[0]->children[1];
  ASSERT_EQ(10u, negate->op);
  // Kept before the tree is rewired, so that the long chain still ends in the original operand.
  ast_node* leaf = negate->children[0];
  ast_node* chain = leaf;
  for (int i = 0; i < 6000; ++i) {
    ast_node* n = ast_node_clone(&h.pool_, negate);
    ASSERT_NE(n, nullptr);
    // Each clone takes the chain so far as its operand, which adds one level per round: 6000
    // negations above the leaf, and one more once the original is put on top.
    n->children[0] = chain;
    chain = n;
  }
  negate->children[0] = chain;
  // Stored in the harness, which keeps the context for the rest of the test; nothing here destroys
  // it.
  h.ir_ = compute_ir_context();
  ASSERT_NE(h.ir_, nullptr);
  EXPECT_FALSE(lower_translation_unit(&h.pool_, &h.log_, &h.types_, h.ir_->target, nullptr, &h.unit_, h.ir_));
  // Returning false is not enough: the refusal also has to reach the log as an F0002 message.
  EXPECT_NE(std::string::npos, h.log_text().find("F0002: Expression nested too deeply")) << h.log_text();
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

TEST(LowerShape, FunctionsAreLoweredCalleesFirstHoweverLongTheCallChain) {
  std::string source = std::string(kCompute) + "int r;\nint f0(int x) { return x + 1; }\n";
  // f0 to f399, each calling the one before it, and main calling the last; the whole source
  // therefore has 401 functions.
  const int chain = 400;
  for (int i = 1; i < chain; ++i)
    source += "int f" + std::to_string(i) + "(int x) { return f" + std::to_string(i - 1) + "(x) + 1; }\n";
  source += "void main() { r = f" + std::to_string(chain - 1) + "(0); }\n";
  LowerHarness h;
  ASSERT_TRUE(h.lower(source)) << h.stage_ << ": " << h.log_text();
  // This is an ASSERT because the loop and the final check index the array up to chain.
  ASSERT_EQ(uint32_t(chain + 1), h.unit_.function_count);
  for (int i = 0; i < chain; ++i) {
    const ast_symbol* f = h.unit_.functions[i];
    ASSERT_EQ("f" + std::to_string(i), std::string(f->name, f->name_length));
  }
  // The entry point calls into the chain and is called by nothing, so it comes last.
  EXPECT_EQ(h.unit_.entry, h.unit_.functions[chain]);
}

}  // namespace
}  // namespace vorn::test
