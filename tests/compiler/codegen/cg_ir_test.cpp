// The code generator's reading of real IR nodes and symbols.
#include "support/qtk2.h"
#include "codegen/cg_ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"
#include "support/word_stream.h"
#include "stream_decoder.h"
#include "ir/shader_statistics.h"
#include "support/IrTestContext.h"

namespace {

// Gives the tests one function with one block to build nodes in; the context c and the f32, i32
// and function helpers come from IrFixture.
struct CgIr : vornoc_test::IrFixture {
    ir_function *f = nullptr;
    ir_block *b = nullptr;

    void SetUp() override
    {
        // The base set-up comes first, because function() and ir_build_block work on the context
        // it prepares.
        IrFixture::SetUp();
        f = function();
        b = ir_build_block(c, f);
    }
    // An undefined value of pointer type is enough here: opcode selection looks at the address
    // space, and no address is ever read.
    ir_node *pointer(uint32_t space)
    {
        return ir_node_alloc(b, IR_OP_UNDEF, ir_type_make_pointer(IR_SIZE_32, space));
    }
    // Returns the hardware opcode, or -1 if the node has none. Through swap it reports whether the
    // two operands must change places.
    int32_t select(const ir_node *n, int32_t *swap)
    {
        return hw_opcode_for_node(n, swap);
    }
};

TEST_F(CgIr, HardwareOpcodesOfNodes)
{
    ir_node *x = f32(b, 1.0f), *y = f32(b, 2.0f);
    int32_t swap = 0;
    // x > y is selected as y < x: the same opcode 130 as for the less-than comparison, with swap
    // set to 1. The less-than case then has to write 0 itself, since swap still holds the 1.
    EXPECT_EQ(130, select(ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OGT, x, y), &swap));
    EXPECT_EQ(1, swap);
    EXPECT_EQ(130, select(ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OLT, x, y), &swap));
    EXPECT_EQ(0, swap);
    ir_type i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
    EXPECT_EQ(388, select(ir_new_mem_op1(c, b, IR_OP_LOAD, i16, 0, pointer(IR_SPACE_GLOBAL)), &swap));
    // The opcode depends on the address space as well as the type: the same 16-bit load from space
    // 9 has no opcode, though a uniform load from that space does.
    EXPECT_EQ(-1, select(ir_new_mem_op1(c, b, IR_OP_LOAD, i16, 0, pointer(9)), &swap));
    ir_node *sel = ir_new_op3(c, b, IR_OP_MUX, IR_TYPE_FLOAT32, x, y, i32(b, 1));
    EXPECT_EQ(197, select(sel, &swap));
    EXPECT_EQ(498, select(ir_new_fence(b, IR_OP_MEMORY_FENCE, 0, 0, 1), &swap));
    EXPECT_EQ(496, select(ir_new_fence(b, IR_OP_MEMORY_FENCE, 0, 1, 1), &swap));
    ir_node *conv = ir_new_op1_mod(c, b, IR_OP_FPTOSI, IR_TYPE_INT32, IR_ROUND_RTN, x);
    EXPECT_EQ(154, select(conv, &swap));
    // Negation needs no arithmetic opcode; it is selected as the float move 48 and therefore
    // counts as move-like.
    ir_node *neg = ir_new_op1(c, b, IR_OP_FNEG, IR_TYPE_FLOAT32, x);
    EXPECT_EQ(48, select(neg, &swap));
    EXPECT_TRUE(node_is_move_like(neg));
    // A uniform load read from a uniform register is a move.
    ir_node *u = ir_new_mem_op1(c, b, IR_OP_LD_UNIFORM, IR_TYPE_FLOAT32, 0, pointer(9));
    EXPECT_EQ(424, select(u, &swap));
    EXPECT_FALSE(node_is_move_like(u));
    // Without an annotation the uniform load selects 424. Setting the flag switches the same node
    // to move 48, so the opcode has to be asked for again after annotations change.
    node_annot *a = node_annot_attach(c->pool, u);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(-999999, a->max_dist);
    a->flags = ANNOT_UNIFORM_REGISTER;
    EXPECT_EQ(48, select(u, &swap));
    EXPECT_TRUE(node_is_move_like(u));
    // An integer constant moves with 123, where the float values above used 48.
    EXPECT_EQ(123, isel_move_opcode(i32(b, 4)));
}

// What passes keep of a node in its annotation belongs to the node: a
// fresh annotation in its place keeps it, and starts the rest anew.
TEST_F(CgIr, ReplacedAnnotationKeepsThePassRecordsOfItsNode)
{
    // Run ids grow with each call, so a record stamped in one run can be told from a later one.
    uint64_t run = cg_next_run_id();
    EXPECT_LT(run, cg_next_run_id());
    ir_node *n = pointer(9);
    node_annot *a = node_annot_attach(c->pool, n);
    ASSERT_NE(nullptr, a);
    int marker = 0;
    // The run fields get different values, so a field copied into the wrong place would show up
    // below.
    a->walk_run = run;
    a->walk_place = b;
    a->walk_ready = run + 1;
    a->rc_run = run + 2;
    a->rc_entry = &marker;
    a->max_dist = 7;
    a->height = 5;
    // Attaching again allocates a second annotation and makes it the node's current one. A pointer
    // held from before, such as a, no longer reaches what the node uses.
    node_annot *fresh = node_annot_attach(c->pool, n);
    ASSERT_NE(nullptr, fresh);
    ASSERT_NE(a, fresh);
    EXPECT_EQ(fresh, node_annot_of(n));
    EXPECT_EQ(run, fresh->walk_run);
    EXPECT_EQ(b, fresh->walk_place);
    EXPECT_EQ(run + 1, fresh->walk_ready);
    EXPECT_EQ(run + 2, fresh->rc_run);
    EXPECT_EQ(&marker, fresh->rc_entry);
    // Distance and height are not carried over: the 7 and 5 set above are back at their starting
    // values, so whoever needs them has to compute them again.
    EXPECT_EQ(-999999, fresh->max_dist);
    EXPECT_EQ(0, fresh->height);
}

TEST_F(CgIr, ValuesTouchedPerWord)
{
    ir_node *x = f32(b, 1.0f);
    ir_node *sum = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, x);
    ir_node *store = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, pointer(5), sum);
    gpu_instr add = {}, st = {}, fwd = {};
    add.node = sum;
    add.dest_reg = 3;
    // Both operands name the same node, and each use is counted: two reads and one result make 3.
    // The third operand is in use but has no IR value, so it adds nothing.
    add.operands[0].used = add.operands[1].used = 1;
    add.operands[0].value = add.operands[1].value = x;
    add.operands[2].used = 1;   // a constant: no IR value
    // The store yields no value, so its one operand is the whole count, even though the zeroed
    // dest_reg would name register 0.
    st.node = store;
    st.operands[0].used = 1;
    st.operands[0].value = sum;
    fwd = add;
    // A forwarded result occupies no register and is left out, so the same addition drops from 3
    // to 2.
    fwd.dest_reg = REG_FORWARD;
    EXPECT_EQ(3u, instr_value_count(&add));
    EXPECT_EQ(1u, instr_value_count(&st));
    EXPECT_EQ(2u, instr_value_count(&fwd));
    instruction_word w = {};
    // The word total is the sum over its slots, 3 + 1 + 2, and mixes arithmetic and load-store
    // slots because the count does not ask for the word's kind.
    w.slot_v0 = &add;
    w.slot_ls1 = &st;
    w.slot_branch = &fwd;
    EXPECT_EQ(6u, word_value_count(&w));
}

TEST_F(CgIr, EmissionReadsNodesSymbolsAndMeta)
{
    emit_ir_access access;
    // The emitter reaches the IR through a table of functions, and this user record supplies the
    // module to them. Its second field stays null here.
    cg_emit_user user = {c->module, nullptr};
    cg_ir_access_init(&access, &user);
    const uint32_t params[7] = {1, 2, 0, 0, 5, 0, 0};
    ir_node *coords = ir_new_float_splat(c, b, 2, IR_SIZE_32, 0.5);
    ir_node *t = ir_new_texture(c, b, IR_OP_TEX_TEX, IR_TYPE_FLOAT32X4, params, 1, &coords);
    ASSERT_NE(nullptr, t);
    // Payload entries come back by their index in params, so entry 4 is the 5 and not the third
    // nonzero value.
    EXPECT_EQ(1u, access.tex_payload(t, 0));
    EXPECT_EQ(2u, access.tex_payload(t, 1));
    EXPECT_EQ(5u, access.tex_payload(t, 4));
    EXPECT_EQ(0.5, access.constant_element_double(coords, 1));
    ir_node *shared = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, pointer(IR_SPACE_WORKGROUP_LOCAL), coords);
    ir_node *local = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, pointer(5), coords);
    // The two stores differ in nothing but the address space of their pointer, and that decides
    // the answer.
    EXPECT_TRUE(access.node_is_shared_store(shared));
    EXPECT_FALSE(access.node_is_shared_store(local));

    ir_symbol *s = ir_symbol_create(c, "block", 9, 16, 16);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(9u, access.symbol_address_space(s));
    EXPECT_FALSE(access.symbol_is_layout0_block(s));
    // The chain runs from the symbol's type through an array to its element block, so an array of
    // blocks is judged by the block inside. These records are locals, and the symbol points at
    // them for the rest of the test.
    qtk2_tpib block = {};
    qtk2_tpar array = {};
    array.array_size = 2;
    array.element.tpib = &block;
    qtk2_type type = {};
    type.tpar = &array;
    s->type = &type;
    EXPECT_TRUE(access.symbol_is_layout0_block(s));
    block.layout = 1;
    EXPECT_FALSE(access.symbol_is_layout0_block(s));
    // The address of the list head is handed out, not the first entry, so relocations can be
    // linked in at the front.
    EXPECT_EQ((code_reloc **)&s->uses, access.symbol_use_list(s));
    // With the user's second field null there is no copy to find, and the lookup returns null.
    EXPECT_EQ(nullptr, access.symbol_copy(&user, s));

    EXPECT_EQ(0u, ir_meta_get_bool(c->module->meta, "buffer_usage.tilebuffer_read"));
    ASSERT_EQ(1, access.set_module_flag(&user, "buffer_usage.tilebuffer_read"));
    EXPECT_EQ(1u, ir_meta_get_bool(c->module->meta, "buffer_usage.tilebuffer_read"));
}


// Each entry point gets a stream with its callees and its own copy of the
// constant data; the copies replace the originals in the module.
struct CgEmitModule : vornoc_test::IrFixture {
    // The original constant symbol. Words are built against it, while emission redirects their
    // relocations to the copy made for the entry point.
    ir_symbol *table = nullptr;

    // Builds a word with one V0 instruction writing dest. With a symbol, the word also holds an
    // embedded constant whose relocation sits at byte 12, which is stream word 3 when this word
    // comes first; the test reads the patched address there.
    instruction_word *word_reading(ir_symbol *symbol, int32_t dest)
    {
        instruction_word *w = instruction_word_create(c->pool, WORD_KIND_ARITH, 0, nullptr);
        gpu_instr *in = gpu_instr_create(c->pool, UNIT_V0, 16, 0);
        in->op_size = in->dest_size = SIZE_32;
        in->dest_reg = dest;
        swizzle_identity_padded(&in->dest_lanes, 4, 16);
        w->slot_v0 = in;
        if (symbol) {
            w->consts.used_mask = 0xC0;
            w->consts.reloc_count = 1;
            w->consts.relocs[0] = {symbol, SIZE_32, 12};
        }
        return w;
    }
    // Gives the function a layout of exactly one block, replacing any earlier layout. Emission
    // walks that layout and the block's word list, so both have to be in place before
    // codegen_emit_module runs.
    ir_block *block_with(ir_function *f, instruction_word *w)
    {
        ir_block *b = ir_build_block(c, f);
        cg_block_fields *cg = (cg_block_fields *)pool_alloc(c->pool, sizeof(cg_block_fields));
        cg->word_head = cg->word_tail = w;
        cg->exec_weight = 1;
        b->codegen = cg;
        b->kind = IR_TERM_EXIT;
        f->cfg->layout = (ir_block **)pool_alloc(c->pool, sizeof(ir_block *));
        f->cfg->layout[0] = b;
        f->cfg->layout_count = 1;
        return b;
    }
    // Returns a copy, so the contents compared afterwards do not change when data layout patches
    // the stream in place.
    static std::vector<uint32_t> words_of(const word_stream *s)
    {
        return std::vector<uint32_t>(s->words, s->words + s->word_count);
    }
};

TEST_F(CgEmitModule, StreamsPerEntryPointWithConstantCopies)
{
    const uint32_t values[2] = {0x11111111u, 0x22222222u};
    ir_node *init = ir_new_constant_u32(c, c->init_block, ir_type_make(IR_KIND_INT, IR_SIZE_32, 2), 2, values);
    table = ir_symbol_create_initialised(c, "c", 8, 8, 8, 1, &init);
    ASSERT_NE(nullptr, table);
    ir_function *helper = function("helper");
    // Clearing entry_point makes the helper a plain callee: it gets no stream of its own, and its
    // word appears in main's stream because main calls it.
    helper->entry_point = 0;
    ir_function *main_fn = function("main");
    ir_function *other = function("other");
    // Destinations 7, 1 and 2 act as labels, so a decoded word can be traced back to the function
    // it came from.
    block_with(helper, word_reading(nullptr, 7));
    ir_block *mb = block_with(main_fn, word_reading(table, 1));
    ASSERT_NE(nullptr, ir_new_call(c, mb, helper, 0, nullptr));
    block_with(other, word_reading(table, 2));
    // The functions are ordered once the call exists, so the order can take the helper's place
    // below main into account.
    uint32_t recursion = 0;
    ASSERT_EQ(1, ir_module_order_functions(c, &recursion));

    ASSERT_EQ(1, codegen_emit_module(c->pool, c->module, c->log));
    ASSERT_NE(nullptr, main_fn->code);
    ASSERT_NE(nullptr, other->code);
    EXPECT_EQ(nullptr, helper->code);
    std::vector<uint32_t> m = words_of(main_fn->code), o = words_of(other->code);
    // main: its word and the helper's, the data, four zero words.
    ASSERT_EQ(4u + 4 + 2 + 4, m.size());
    ASSERT_EQ(4u + 2 + 4, o.size());
    // The data follows the code, which is eight words in main and four in the other entry, hence
    // indices 8 and 4.
    EXPECT_EQ(0x11111111u, m[8]);
    EXPECT_EQ(0x22222222u, m[9]);
    EXPECT_EQ(0x11111111u, o[4]);
    std::vector<decoded_word> d;
    std::string error;
    // Only the eight code words are decoded; the constant data behind them is not instructions.
    // The caller's word comes first and the callee's second.
    std::vector<uint32_t> code(m.begin(), m.begin() + 8);
    ASSERT_TRUE(decode_stream(code, &d, &error)) << error;
    ASSERT_EQ(2u, d.size());
    EXPECT_EQ(1u, d[0].units[0].regs.dest);
    EXPECT_EQ(7u, d[1].units[0].regs.dest);

    // List 8 holds the symbols of address space 8. The original is gone and the copy made last
    // stands at the head, so other_c precedes main_c.
    ir_symbol *first = c->module->symbols[8];
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->next);
    EXPECT_EQ(nullptr, first->next->next);
    EXPECT_STREQ("other_c", first->name);
    EXPECT_STREQ("main_c", first->next->name);
    ir_symbol *main_c = first->next;
    // Addresses are byte offsets in the entry's own stream: eight words of code put main's data at
    // 32, and four words put the other's at 16.
    EXPECT_EQ(32, main_c->address);
    EXPECT_EQ(16, first->address);
    // The relocation hangs on the copy and keeps the byte offset 12 given in word_reading, while
    // the original ends with no uses. The function lists it too.
    code_reloc *r = (code_reloc *)main_c->uses;
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(3, r->kind);
    EXPECT_EQ(12, r->byte_offset);
    EXPECT_EQ(main_fn->code, r->stream);
    EXPECT_EQ(nullptr, table->uses);
    ASSERT_NE(nullptr, main_fn->relocations);
    EXPECT_EQ(12, ((code_reloc *)main_fn->relocations)->byte_offset);
    EXPECT_EQ(0u, main_fn->flag_byte & 0x1D);

    // Data layout adds each copy's address into the constant that names it.
    cg_module_fields fields = {};
    // The stack's 8 bytes and the 20 thread-local bytes set below make 28, and the per-thread size
    // comes out rounded up to 32.
    fields.stack_bytes = 8;
    fields.uniform_regs_used = 5;
    c->module->codegen = &fields;
    c->module->thread_local_size = 20;
    ASSERT_EQ(1, codegen_layout_data(c->module));
    // Word 3 is byte 12, where the relocation points; the two streams receive different addresses
    // because they have separate copies.
    EXPECT_EQ(32u, main_fn->code->words[3]);
    EXPECT_EQ(16u, other->code->words[3]);
    EXPECT_EQ(32u, fields.data_size_word);
    EXPECT_EQ(32u, fields.per_thread_size);
    EXPECT_EQ(32u, c->module->data_size);
    EXPECT_EQ(32u, c->module->data_size_without_rt_area);
    EXPECT_EQ(5u, c->module->uniform_registers);

    // The statistics of the entry points, from the same words.
    fields.uniform_regs_used = 2;
    c->module->codegen = &fields;
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    stats_print_module(c->pool, c->module, out);
    // The memory stream's buffer and length are valid after the close, and the buffer then belongs
    // to the caller, so it is copied into a string and freed.
    fclose(out);
    std::string report(text, length);
    free(text);
    EXPECT_NE(std::string::npos, report.find("\nEntry point: main\n1 work registers used, 2 uniform registers used\n"))
        << report;
    EXPECT_NE(std::string::npos, report.find("\nEntry point: other\n")) << report;
    EXPECT_EQ(std::string::npos, report.find("Entry point: helper"));
    EXPECT_NE(std::string::npos, report.find("Number of instruction words emitted:      1 + 0 + 0 =  1\n"));
    EXPECT_NE(std::string::npos, report.find("printf are not included"));
    shader_statistics record;
    EXPECT_EQ(1, stats_collect_entry(c->pool, main_fn, &record));
    EXPECT_EQ(1, record.work_registers);
    EXPECT_EQ(2, record.uniform_registers);
    EXPECT_EQ(1.0f, record.cycles[0]);
    EXPECT_EQ(1.0f, record.cycles[1]);  // half a cycle, raised to one in a fragment shader
    // The fields are a local of this test, so the module must let go of them before the function
    // returns.
    c->module->codegen = nullptr;
}

TEST_F(CgEmitModule, ModuleWithoutCodeGetsNoConstantData)
{
    const uint32_t value = 5;
    ir_node *init = ir_new_constant_u32(c, c->init_block, IR_TYPE_INT32, 1, &value);
    ASSERT_NE(nullptr, ir_symbol_create_initialised(c, "k", 8, 4, 4, 1, &init));
    ir_function *main_fn = function("main");
    // An empty layout still yields a stream object, with zero words. No word reads the constant,
    // so the list ends up with neither the original nor a copy.
    main_fn->cfg->layout_count = 0;
    ASSERT_EQ(1, codegen_emit_module(c->pool, c->module, c->log));
    ASSERT_NE(nullptr, main_fn->code);
    EXPECT_EQ(0u, main_fn->code->word_count);
    EXPECT_EQ(nullptr, c->module->symbols[8]);
}

TEST_F(CgIr, MovesAndCopiesOfValues)
{
    // The three nodes cover the cases of a move: a 32-bit float takes 48, a 16-bit integer takes
    // 123 with modifier 8, and a constant is named through const_node with value left null.
    ir_node *x = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, f32(b, 1.0f), f32(b, 2.0f));
    ir_node *n = ir_new_op2(c, b, IR_OP_ADD, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), i32(b, 1), i32(b, 2));
    ir_node *k = f32(b, 3.0f);
    swizzle_mask lanes;
    swizzle_fill_unused(&lanes);
    // The sources 3 and 1 are there to be discarded: the move keeps which lanes are used and
    // numbers them by place, so lane 0 holds 0 and lane 2 holds 2, in the destination and the
    // operand alike.
    lanes.lanes[0] = 3;
    lanes.lanes[2] = 1;
    struct move_case {
        ir_node *node;
        int32_t opcode;
        uint32_t size, modifier;
        int32_t names_constant;
    } cases[] = {{x, 48, IR_SIZE_32, 0, 0}, {n, 123, IR_SIZE_16, 8, 0}, {k, 48, IR_SIZE_32, 0, 1}};
    for (const move_case &mc : cases) {
        gpu_instr *m = gpu_instr_new_move(c->pool, f->cfg, mc.node, mc.node, lanes, 4);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(mc.opcode, m->opcode);
        EXPECT_EQ(mc.node, m->node);
        EXPECT_EQ(mc.size, m->op_size);
        EXPECT_EQ(mc.size, m->dest_size);
        EXPECT_EQ(0u, m->dest_lanes.lanes[0]);
        EXPECT_EQ(0xFFu, m->dest_lanes.lanes[1]);
        EXPECT_EQ(2u, m->dest_lanes.lanes[2]);
        const gpu_operand &op = m->operands[1];
        EXPECT_EQ(1, op.used);
        EXPECT_EQ(mc.names_constant ? nullptr : mc.node, op.value);
        EXPECT_EQ(mc.names_constant ? mc.node : nullptr, op.const_node);
        EXPECT_EQ(mc.modifier, op.modifier);
        EXPECT_EQ(0, std::memcmp(&op.swizzle, &m->dest_lanes, sizeof lanes));
        EXPECT_NE(0u, m->units);
        EXPECT_EQ((uint32_t)WORD_KIND_ARITH, m->word_kind);
        // Building a move also records it under its node, so the map leads from a value to the
        // instructions that produce it.
        node_instr_entry *e = node_instr_entry_get(c->pool, cg_cfg_of(f->cfg)->node_instr_map, mc.node);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(1u, e->reg_class);
        EXPECT_EQ(4u, e->reg_class2);
        ASSERT_NE(nullptr, e->instrs);
        EXPECT_EQ(m, e->instrs->instr);
    }
    // A second instruction goes in front; a fresh entry has its markers.
    ptr_map *map = cg_cfg_of(f->cfg)->node_instr_map;
    gpu_instr *other = gpu_instr_new_empty(c->pool);
    ASSERT_EQ(1, node_instr_add(c->pool, map, x, other));
    EXPECT_EQ(other, node_instr_entry_get(c->pool, map, x)->instrs->instr);
    EXPECT_NE(nullptr, node_instr_entry_get(c->pool, map, x)->instrs->next);
    // Asking for an unknown node creates its entry. The largest position starts very low and the
    // smallest very high, so a first real position replaces both.
    node_instr_entry *fresh = node_instr_entry_get(c->pool, map, i32(b, 9));
    EXPECT_EQ(-999999, fresh->max_user_pos);
    EXPECT_EQ(9999999, fresh->min_user_pos);
    EXPECT_EQ(nullptr, fresh->instrs);

    // Copies carry flag bits 1-16 and one more level of height.
    x->flags |= 0x30003u;
    node_annot_attach(c->pool, x)->height = 3;
    // The copy is a new node that applies the opcode to x, and the instruction reads x through
    // operand 1. Its height is one above the 3 set on x.
    gpu_instr *cm = gpu_instr_new_copy(c->pool, f, IR_OP_FNEG, x, lanes, 1, b);
    ASSERT_NE(nullptr, cm);
    ir_node *copy = cm->node;
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ((uint32_t)IR_OP_FNEG, copy->opcode);
    EXPECT_EQ(x->type, copy->type);
    EXPECT_EQ(x, ir_node_operand(copy, 0));
    EXPECT_EQ(0x10002u, copy->flags & 0x30003u);
    ASSERT_NE(nullptr, node_annot_of(copy));
    EXPECT_EQ(4, node_annot_of(copy)->height);
    EXPECT_EQ(x, cm->operands[1].value);
    EXPECT_EQ(nullptr, node_annot_of(cg_copy_ir_node(c->pool, IR_OP_FNEG, n, b))) << "no annotation to carry";

    // A new undefined value comes with an annotation of its own, unlike the copy of an unannotated
    // node just above.
    ir_node *u = cg_new_undef(c->pool, b, IR_TYPE_INT32X4);
    ASSERT_NE(nullptr, u);
    EXPECT_EQ((uint32_t)IR_OP_UNDEF, u->opcode);
    EXPECT_EQ(IR_TYPE_INT32X4, u->type);
    EXPECT_NE(nullptr, node_annot_of(u));
}

TEST_F(CgIr, WordsByNumber)
{
    ir_block *b2 = ir_build_block(c, f);
    // The block fields are locals, so both blocks are detached from them at the end of the test.
    cg_block_fields fields[2] = {};
    b->codegen = &fields[0];
    b2->codegen = &fields[1];
    // Numbered backwards: the first word has the largest number.
    instruction_word *w[4];
    for (uint32_t i = 0; i < 4; ++i)
        w[i] = instruction_word_create(c->pool, WORD_KIND_ARITH, 5 - i, nullptr);
    fields[0].word_head = w[0];
    w[0]->next = w[1];
    fields[1].word_head = w[2];
    w[2]->next = w[3];

    ir_block *where = nullptr;
    // The first lookup builds the table with one entry per number up to the largest, 5, hence a
    // size of 6. It also reports the block that holds the word.
    EXPECT_EQ(w[2], cfg_word_by_index(c->pool, f->cfg, 3, &where));
    EXPECT_EQ(b2, where);
    EXPECT_EQ(6u, cg_cfg_of(f->cfg)->word_index_size);
    EXPECT_EQ(w[0], cfg_word_by_index(c->pool, f->cfg, 5, &where));
    EXPECT_EQ(b, where);
    // Renumbered words are found after the table is rebuilt.
    w[0]->index = 9;
    w[3]->index = 5;
    // Number 9 lies outside the table of 6, which triggers a rebuild to 10 entries. Afterwards 5
    // finds w[3] and not w[0], its former holder.
    EXPECT_EQ(w[0], cfg_word_by_index(c->pool, f->cfg, 9, &where));
    EXPECT_EQ(10u, cg_cfg_of(f->cfg)->word_index_size);
    EXPECT_EQ(w[3], cfg_word_by_index(c->pool, f->cfg, 5, &where));
    EXPECT_EQ(b2, where);
    // No word has number 0, so the result is null, and a caller that does not want the block may
    // pass null for it.
    EXPECT_EQ(nullptr, cfg_word_by_index(c->pool, f->cfg, 0, nullptr));
    cfg_word_index_reset(f->cfg);
    EXPECT_EQ(nullptr, cg_cfg_of(f->cfg)->word_index_table);
    EXPECT_EQ(0u, cg_cfg_of(f->cfg)->word_index_size);

    cg_word_positions map;
    ASSERT_EQ(1, cfg_word_map_build(&map, c->pool, f->cfg));
    // A position is ten times the word number plus an offset below ten: 42 belongs to word 4 and
    // 99 to word 9. Positions 0 and 70 fall on numbers without a word.
    EXPECT_EQ(w[1], word_by_position(&map, 4 * 10 + 2));
    EXPECT_EQ(w[0], word_by_position(&map, 9 * 10 + 9));
    EXPECT_EQ(nullptr, word_by_position(&map, 0));
    EXPECT_EQ(nullptr, word_by_position(&map, 70));
    b->codegen = b2->codegen = nullptr;
}

} // namespace
