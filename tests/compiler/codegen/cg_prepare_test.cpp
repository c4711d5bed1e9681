// Function preparation (block layout, output bindings, heights) and the
// uniform register mapping, on IR built in the test.
#include <string>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "support/IrTestContext.h"

namespace {

// Fixture for preparation: a fragment-stage target is hung on both the context and the module, and
// the module gets its code generation record, before a test builds any IR. Preparation then leaves
// its results in node annotations, block records and function records, which the tests read back.
struct CgPrepare : vornoc_test::IrFixture {
    ir_target *target = nullptr;
    compiler_options *options = nullptr;

    void SetUp() override
    {
        // The base setup comes first because the lines below use the context c, its pool and its
        // module.
        IrFixture::SetUp();
        options = compiler_options_create(c->pool);
        target = ir_target_create(c->pool, IR_STAGE_FRAGMENT, options);
        c->target = target;
        c->module->target = target;
        c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
    }

    // An undefined value of pointer type gives stores an address that costs no instruction, so it
    // adds nothing to the height of the node using it.
    ir_node *pointer(ir_block *b)
    {
        return ir_node_alloc(b, IR_OP_UNDEF, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL));
    }

    // Both readers follow the annotation without a null test, so they are for nodes that
    // preparation has already annotated.
    int32_t height(ir_node *n) { return node_annot_of(n)->height; }
    uint32_t users(ir_node *n) { return node_annot_of(n)->users_total; }
};

TEST_F(CgPrepare, CostsOfNodesWithoutInstructions)
{
    ir_function *f = function();
    ir_block *b = ir_build_block(c, f);
    ir_node *x = f32(b, 1.0f);
    struct row {
        uint32_t opcode;
        uint32_t cost;
    } rows[] = {{IR_OP_FNEG, 0}, {IR_OP_FABS, 0},  {IR_OP_SWIZZLE, 0}, {IR_OP_UNDEF, 0},
                {IR_OP_PHI, 0},  {IR_OP_FADD, 1}, {IR_OP_CONSTANT, 1}, {IR_OP_IDENTITY, 1}};
    for (const row &r : rows) {
        // Working on a copy leaves x as the constant it was. Only the opcode is replaced, so a
        // difference in cost between rows can come from the opcode alone.
        ir_node n = *x;
        n.opcode = r.opcode;
        EXPECT_EQ(r.cost, op_costs_instruction(&n)) << ir_opcode_name(r.opcode);
    }
}

// A node's height is the largest height among its operands plus its own cost. The constant costs
// 1; the sum is 1 + 1 = 2; the product takes the larger of 2 and 1 and adds 1, giving 3; the
// undefined address stays 0; the store takes the larger of 0 and 3 and ends at 4.
TEST_F(CgPrepare, HeightsCountCostingNodesOnTheLongestOperandPath)
{
    ir_function *f = function();
    ir_block *b = ir_build_block(c, f);
    ir_node *one = i32(b, 1), *two = i32(b, 2);
    ir_node *sum = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, one, two);
    ir_node *product = ir_new_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, sum, one);
    ir_node *address = pointer(b);
    ir_node *store = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, address, product);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
    EXPECT_EQ(1, height(one));
    EXPECT_EQ(2, height(sum));
    EXPECT_EQ(3, height(product));
    EXPECT_EQ(0, height(address));
    EXPECT_EQ(4, height(store));
    EXPECT_EQ(2u, users(one)) << "read by the sum and the product";
    EXPECT_EQ(1u, users(sum));
    EXPECT_EQ(1u, users(store)) << "an ordered node counts itself";
    // The count of readers still to come starts at the full total, 2 for this constant.
    EXPECT_EQ(users(one), node_annot_of(one)->users_left);
    // The ordered chain holds the store alone.
    cg_block_fields *bf = cg_block_of(ir_function_first_block(f));
    ASSERT_NE(nullptr, bf->ordered_chain);
    EXPECT_EQ(store, bf->ordered_chain->node);
    EXPECT_EQ(nullptr, bf->ordered_chain->next);
    auto *ff = (cg_function_fields *)f->codegen;
    EXPECT_EQ(99u, ff->word_value_limit);
    EXPECT_EQ(1u, ff->reschedule);
}

// Three bindings name the same node, two at place 0 and one at place 1. A node may serve one place
// twice, but a second place needs a node of its own, so preparation points that binding at an
// IDENTITY of v. The copy costs an instruction, as the cost table above has it.
TEST_F(CgPrepare, OneNodeAtTwoOutputPlacesGetsACopy)
{
    ir_function *f = function();
    ir_block *b = ir_build_block(c, f);
    ir_node *v = f32(b, 2.0f);
    uint8_t lanes[16];
    ir_swizzle_identity(lanes, 4);
    ir_output_binding *first = ir_output_binding_create(c->pool, v, 0, nullptr, nullptr);
    ir_output_binding *same = ir_output_binding_create(c->pool, v, 0, nullptr, nullptr);
    ir_output_binding *other = ir_output_binding_create(c->pool, v, 1, nullptr, nullptr);
    ASSERT_TRUE(first && same && other);
    // The list is chained by hand; the binding at its head keeps the original node and the later
    // place gets the copy.
    first->next = same;
    same->next = other;
    b->outputs = first;
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
    EXPECT_EQ(v, ir_output_binding_node(first));
    EXPECT_EQ(v, ir_output_binding_node(same)) << "same place: nothing to copy";
    ir_node *copy = ir_output_binding_node(other);
    ASSERT_NE(v, copy);
    EXPECT_EQ((uint32_t)IR_OP_IDENTITY, copy->opcode);
    EXPECT_EQ(v, ir_node_operand(copy, 0));
    EXPECT_EQ(v->type, copy->type);
}

// Control goes from entry to out or rest, from out to end or rest, and from rest to end. The block
// out is created second, ends in BRNDOUT and binds no outputs; it is expected at index 3, behind
// even the returning block, while entry must stay at index 0.
TEST_F(CgPrepare, ExitWithoutOutputsIsLaidOutLast)
{
    ir_function *f = function();
    ir_block *entry = ir_build_block(c, f), *out = ir_build_block(c, f), *rest = ir_build_block(c, f),
             *end = ir_build_block(c, f);
    ir_node *flag = ir_new_op2_mod(c, entry, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, i32(entry, 1), i32(entry, 2));
    ASSERT_TRUE(ir_block_set_terminator(c, entry, IR_OP_BR, flag, out, rest));
    ir_node *flag2 = ir_new_op2_mod(c, out, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, i32(out, 1), i32(out, 3));
    ASSERT_TRUE(ir_block_set_terminator(c, out, IR_OP_BRNDOUT, flag2, end, rest));
    ASSERT_TRUE(ir_block_set_terminator(c, rest, IR_OP_BR, nullptr, end, nullptr));
    ASSERT_TRUE(ir_block_set_return(c, end, 0, nullptr));
    ASSERT_TRUE(cg_order_blocks(c->pool, f));
    ASSERT_EQ(4u, f->cfg->layout_count);
    EXPECT_EQ(entry, f->cfg->layout[0]);
    EXPECT_EQ(out, f->cfg->layout[3]);
    EXPECT_EQ(entry, ir_function_first_block(f));
    uint32_t i = 0;
    // The order is kept in three forms that must agree: the layout array, the block list and each
    // block's layout_index. Walking the list and comparing the other two at each step shows if one
    // was left behind.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b), ++i) {
        EXPECT_EQ(f->cfg->layout[i], b) << "the block list follows the layout";
        EXPECT_EQ(i, b->layout_index);
    }
}

// ---- uniform register mapping ----

struct CgRmu : CgPrepare {
    // The symbol that load() reads from and mapping_count() inspects; a test may swap it for a
    // while to aim a load at another symbol.
    ir_symbol *uniforms = nullptr;
    // Its rmu field stays null until the first map() call, which takes that as the sign that
    // preparation is still to be done.
    codegen_context ctx = {};
    ir_function *f = nullptr;
    ir_block *b = nullptr;

    void SetUp() override
    {
        CgPrepare::SetUp();
        uniforms = ir_symbol_create(c, "u", IR_SPACE_UNIFORM, 64, 16);
        ASSERT_NE(nullptr, uniforms);
        f = function("main");
        b = ir_build_block(c, f);
    }

    // The buffer operand is made from uniforms, while the place operand comes from the argument at
    // when one is given. Passing another symbol there makes a load whose two operands disagree.
    ir_node *load(ir_type t, uint32_t offset, ir_symbol *at = nullptr)
    {
        ir_type p = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
        ir_node *buffer = ir_build_buffer_of(c, b, p, uniforms);
        ir_node *place = ir_build_offset_of(c, b, p, at ? at : uniforms);
        // A zero offset leaves the bare symbol place, so the tests cover addresses with and
        // without an added constant.
        if (offset)
            place = ir_new_op2(c, b, IR_OP_ADD, p, place, i32(b, offset));
        ir_node *l = ir_new_op2(c, b, IR_OP_LD_UNIFORM, t, buffer, place);
        // The store gives the load a reader.
        ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, pointer(b), l);
        return l;
    }

    // Runs one mapping try. The first call prepares the functions and creates the register state,
    // and later calls reuse both, so the loads have to be built before the first call. A failed
    // ASSERT leaves this helper but not the calling test.
    void map(uint32_t budget, uint32_t *reset)
    {
        ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
        if (!ctx.rmu) {
            ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
            ctx.pool = c->pool;
            ctx.module = c->module;
            ctx.options = options;
            ctx.work_budget_top = 8;
            ctx.rmu = rmu_state_create(c->pool, c->module, 0);
            ASSERT_NE(nullptr, ctx.rmu);
        }
        // Each try begins by giving the state its budget and the current reset value; the mapping
        // after it may change that value through the pointer.
        rmu_begin_try(ctx.rmu, budget, *reset);
        ASSERT_TRUE(rmu_map_uniforms(&ctx, reset));
    }

    // Asking for one entry more than the load is wide shows the 255 that follows its last lane.
    std::vector<int32_t> lanes_of(ir_node *n, uint32_t count)
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(node_annot_of(n)->lane_map[i]);
        return out;
    }

    uint32_t mapping_count()
    {
        uint32_t n = 0;
        for (rmu_mapping *m = (rmu_mapping *)uniforms->rmu_mappings; m; m = m->next)
            ++n;
        return n;
    }
};

// Registers are handed out downwards from 23, and by width before offset order decides: the
// 16-byte load at offset 0 gets 23 and the 8-byte load at offset 16 gets 22.
TEST_F(CgRmu, FixedPlacesGoIntoTheTopRegisters)
{
    ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_type vec2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
    ir_node *a = load(vec4, 0);
    ir_node *b2 = load(vec2, 16);
    uint32_t reset = 1;
    map(16, &reset);
    node_annot *an = node_annot_of(a);
    ASSERT_TRUE(an->flags & ANNOT_UNIFORM_REGISTER);
    EXPECT_EQ(23u, (an->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 255}), lanes_of(a, 5));
    node_annot *bn = node_annot_of(b2);
    ASSERT_TRUE(bn->flags & ANNOT_UNIFORM_REGISTER);
    EXPECT_EQ(22u, (bn->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT) << "the wider piece went first";
    EXPECT_EQ(2u, ctx.uniform_regs);
    EXPECT_EQ(2u, mapping_count());
    EXPECT_EQ(0u, reset & 1) << "two registers leave room for the largest work budget";
    // Four floats ask for 16 bytes and two floats for 8.
    EXPECT_EQ(24u, ctx.rmu->requested_bytes);
}

TEST_F(CgRmu, LoadsThatStayMemoryLoads)
{
    ir_symbol *other = ir_symbol_create(c, "v", IR_SPACE_UNIFORM, 16, 16);
    // The buffer is that of u but the place is in v, so the load has no single symbol whose range
    // could be mapped.
    ir_node *mixed = load(IR_TYPE_FLOAT32, 0, other);
    ir_symbol *forbidden = ir_symbol_create(c, "w", IR_SPACE_UNIFORM, 16, 16);
    forbidden->meta = ir_meta_create(c->pool);
    ASSERT_TRUE(ir_meta_set_bool(forbidden->meta, "disallow_rmu", 1));
    ir_symbol *keep = uniforms;
    // load() takes its symbol from the member, so the member is switched for one call and put back
    // before mapping.
    uniforms = forbidden;
    ir_node *refused = load(IR_TYPE_FLOAT32, 4);
    uniforms = keep;
    uint32_t reset = 1;
    map(16, &reset);
    for (ir_node *n : {mixed, refused}) {
        node_annot *a = node_annot_of(n);
        // A node without an annotation counts as unmapped too.
        EXPECT_FALSE(a && (a->flags & ANNOT_UNIFORM_REGISTER));
    }
    EXPECT_EQ(0u, ctx.uniform_regs);
    EXPECT_EQ(0u, ctx.rmu->requested_bytes);
}

// Both loads start at offset 32, so the 8-byte range lies inside the 16-byte one. One mapping
// serves both, and the narrow load reads its first two lanes.
TEST_F(CgRmu, NarrowAndWideLoadsShareOneRange)
{
    ir_node *narrow = load(ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2), 32);
    ir_node *wide = load(ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4), 32);
    uint32_t reset = 1;
    map(16, &reset);
    EXPECT_EQ(16u, ctx.rmu->requested_bytes) << "8 and 16 bytes of one place count 16";
    EXPECT_EQ(1u, mapping_count());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 255}), lanes_of(narrow, 3));
    EXPECT_EQ(node_annot_of(narrow)->flags & ANNOT_REGISTER_MASK, node_annot_of(wide)->flags & ANNOT_REGISTER_MASK);
}

TEST_F(CgRmu, NoBudgetMapsNothingAndATryReplacesTheLast)
{
    ir_node *a = load(IR_TYPE_FLOAT32, 0);
    uint32_t reset = 1;
    // With a budget of 0 the call still succeeds; the load just keeps its memory form.
    map(0, &reset);
    EXPECT_FALSE(node_annot_of(a)->flags & ANNOT_UNIFORM_REGISTER);
    EXPECT_EQ(0u, ctx.uniform_regs);
    reset = 1;
    map(4, &reset);
    EXPECT_EQ(1u, mapping_count());
    // The earlier call may have written to reset, so it is set again to start this try like the
    // one before.
    reset = 1;
    map(4, &reset);
    EXPECT_EQ(1u, mapping_count()) << "no mapping of the earlier try survives";
}

// List k holds blocks of 2^k halves, so the 8-half block starts in list 3. A request for 3 halves
// splits 8 into 4 + 4 and puts the upper part, starting at 4, into list 2. The lower 4 are then
// cut to 3, and the half left at index 3 goes into list 0.
TEST_F(CgRmu, BuddyBlocksCutFromTheTop)
{
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    rmu_state *s = rmu_state_create(c->pool, c->module, 1);
    ASSERT_NE(nullptr, s);
    rmu_block whole = {nullptr, 0, 0, 8};
    s->free_lists[3] = &whole;
    s->free_counts[3] = 1;
    uniform_range r = {};
    r.type = ir_type_make(IR_KIND_INT, IR_SIZE_16, 3);
    rmu_block *got = nullptr;
    ASSERT_TRUE(rmu_alloc_block(s, &r, s->free_lists, s->free_counts, &got));
    // The free block itself is shortened and handed out, so it must outlive its use by the caller.
    ASSERT_EQ(&whole, got);
    EXPECT_EQ(0u, got->first_half);
    EXPECT_EQ(3u, got->halves);
    ASSERT_NE(nullptr, s->free_lists[0]);
    EXPECT_EQ(3u, s->free_lists[0]->first_half);
    EXPECT_EQ(1u, s->free_lists[0]->halves);
    ASSERT_NE(nullptr, s->free_lists[2]);
    EXPECT_EQ(4u, s->free_lists[2]->first_half);
    EXPECT_EQ(4u, s->free_lists[2]->halves);
    EXPECT_EQ(0u, s->free_counts[3]);
    // Nine halves fit no block.
    r.type = ir_type_make(IR_KIND_INT, IR_SIZE_16, 9);
    // The call returns true although nothing was found; a caller has to test the block pointer as
    // well.
    ASSERT_TRUE(rmu_alloc_block(s, &r, s->free_lists, s->free_counts, &got));
    EXPECT_EQ(nullptr, got);
}

TEST_F(CgRmu, PilotRangesWithinTheUniformArea)
{
    // Position 240 gives one pinned mapping on register 8 with its components in order. Position
    // 244 below also returns true but adds no mapping, so success alone does not mean a range was
    // mapped.
    ASSERT_TRUE(rmu_map_uniform_range(c, uniforms, 0, 1, 4, IR_SIZE_32, 240));
    auto *m = (rmu_mapping *)uniforms->rmu_pinned_mappings;
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(8, m->register_number);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), (std::vector<int32_t>{m->components[0], m->components[1],
                                                                          m->components[2], m->components[3]}));
    // The list is emptied so that the next check sees only what the second call adds.
    uniforms->rmu_pinned_mappings = nullptr;
    ASSERT_TRUE(rmu_map_uniform_range(c, uniforms, 0, 1, 4, IR_SIZE_32, 244));
    EXPECT_EQ(nullptr, uniforms->rmu_pinned_mappings);
    ir_symbol dummy = {};
    dummy.name = (char *)"___vuravi_gles_pilot_dummy_rmu_data_area";
    EXPECT_TRUE(is_pilot_dummy_rmu_symbol(&dummy));
    // Dropping the last letter is enough for a refusal: a shared beginning does not count as a
    // match.
    dummy.name = (char *)"___vuravi_gles_pilot_dummy_rmu_data_are";
    EXPECT_FALSE(is_pilot_dummy_rmu_symbol(&dummy));
}

} // namespace
