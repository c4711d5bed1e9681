// The output builder over real IR modules: the container it leaves in the
// output word stream reads back, field by field, with the container reader.
#include <cstring>
#include <string>
#include <vector>

#include "Qtk2Support.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "api/qtk2_builder.h"
#include "support/word_stream.h"
#include "codegen/cg_output.h"
#include "codegen/emit.h"
#include "ir/ir_meta.h"
#include "ir/ir_target.h"
#include "support/IrTestContext.h"

using vornoc_test::Qtk2Harness;

namespace {

// Builds small IR modules by hand, serialises each with qtk2_build_output and compares the parsed
// container with the values that went in. A test calls make first, because the other building
// helpers allocate from the pool of the context it creates, then adds metadata, symbols and entry
// functions, and ends in build_and_read, which hands back the root's single format. The log,
// output stream, reader and byte copy are shared fixture state, so finish with one result before
// building the next. Refusal cases call the builder directly instead and look at the log and the
// untouched stream.
struct Qtk2Output : testing::Test {
    ir_context *c = nullptr;
    message_log log;
    word_stream out;
    Qtk2Harness reader;
    std::vector<uint8_t> bytes;

    // The stage is passed on minus one, so it has to be at least 1; 0 would wrap around to
    // 0xFFFFFFFF. The order counts: the heap is reset before a new context is made, and both the
    // log and the output stream take their memory from that context's pool. The ASSERT lines
    // return from make alone, so the calling test carries on after a failed setup.
    void make(uint32_t stage, uint32_t hw_id = 0x20001)
    {
        vornoc_test::TestHeap::reset();
        c = vornoc_test::make_ir_context(stage - 1, hw_id);
        ASSERT_NE(nullptr, c);
        ASSERT_EQ(1, message_log_init(&log, c->pool, "", nullptr, 0));
        c->log = &log;
        ASSERT_EQ(1, word_stream_init(&out, c->pool));
    }
    void TearDown() override
    {
        // The pointer is null when make was not called or a test has destroyed its last context
        // itself. Such a test must clear the pointer or call make again, or the context would be
        // destroyed twice.
        if (c)
            ir_context_destroy(c);
    }
    // The length comes from used, so the buffer needs no terminator; a null buffer counts as an
    // empty log.
    std::string text() const { return std::string(log.text ? log.text : "", log.used); }

    // A type's shape shows in which of its pointers is set: tpge here, tpar in array_of, tpib in
    // block_type. The tests rely on this when they check what shape came back.
    qtk2_type *scalar_type()
    {
        qtk2_type *t = (qtk2_type *)pool_alloc(c->pool, sizeof(qtk2_type));
        t->tpge = (qtk2_tpge *)pool_alloc(c->pool, sizeof(qtk2_tpge));
        t->tpge->scalar_type = 2;
        t->tpge->vector_size = 4;
        t->tpge->scalar_size = 2;
        return t;
    }
    // The element is copied by value, but what it points to is shared: a block inside the array is
    // the same tpib object the caller passed in.
    qtk2_type *array_of(qtk2_type *element, uint32_t size)
    {
        qtk2_type *t = (qtk2_type *)pool_alloc(c->pool, sizeof(qtk2_type));
        t->tpar = (qtk2_tpar *)pool_alloc(c->pool, sizeof(qtk2_tpar));
        t->tpar->array_size = size;
        t->tpar->element = *element;
        return t;
    }
    // The arguments steer the symbol tables. A block with layout 1 is written when its member has
    // flags 4 and left out with flags 0, and kind 1 puts a global symbol into the storage-block
    // table.
    qtk2_type *block_type(uint32_t kind, uint32_t layout, uint32_t member_flags)
    {
        qtk2_type *t = (qtk2_type *)pool_alloc(c->pool, sizeof(qtk2_type));
        t->tpib = (qtk2_tpib *)pool_alloc(c->pool, sizeof(qtk2_tpib));
        t->tpib->kind = kind;
        t->tpib->layout = layout;
        t->tpib->nof_members = 1;
        t->tpib->members = (qtk2_member *)pool_alloc(c->pool, sizeof(qtk2_member));
        t->tpib->members[0].name = {1, "m"};
        t->tpib->members[0].flags = member_flags;
        t->tpib->members[0].location = 0xFFFF;
        t->tpib->members[0].type = *scalar_type();
        return t;
    }
    // An address of -1 means that none was assigned; where such a symbol is still written, it
    // reads back as 0xFFFFFFFF. Symbols of one space stay linked in the order of creation, and the
    // checks on table order depend on that.
    ir_symbol *symbol(const char *name, uint32_t space, int64_t address, uint64_t size, qtk2_type *type = nullptr)
    {
        ir_symbol *s = ir_symbol_create(c, name, space, size, 4);
        s->address = address;
        s->type = type ? type : scalar_type();
        return s;
    }
    // An entry function whose code is the given words.
    ir_function *entry(const char *name, std::vector<uint32_t> words)
    {
        ir_function *f = ir_build_function(c, 0, nullptr, name, 1, 0, nullptr);
        // The stream lives in the pool and goes away with the context. Each value is put as a full
        // 32 bits, so the code stays a whole number of words. Entries come out in the order in
        // which they are created.
        f->code = (word_stream *)pool_alloc(c->pool, sizeof(word_stream));
        word_stream_init(f->code, c->pool);
        for (uint32_t w : words)
            word_stream_put_bits(f->code, 32, w);
        return f;
    }
    // A list is written from the front by nesting calls: the outer call is the head and its last
    // argument the rest. The target names an entry by its code stream, which the builder has to
    // turn into an entry index.
    code_reloc *reloc(int32_t kind, word_stream *target, int32_t offset, code_reloc *next = nullptr)
    {
        code_reloc *r = (code_reloc *)pool_alloc(c->pool, sizeof(code_reloc));
        r->kind = kind;
        r->stream = target;
        r->byte_offset = offset;
        r->next = next;
        return r;
    }
    // Builds, checks the hand-over and reads the container back.
    qtk2_fmt0 *build_and_read()
    {
        // Non-fatal checks are used because a fatal one needs a function that returns void. The
        // caller learns of a failed read through the null result, so each test asserts on it
        // before going on.
        EXPECT_EQ(1, qtk2_build_output(c->pool, &log, &out, c->module)) << text();
        // The container has to end on a word boundary, since the copy below takes its length from
        // word_count alone.
        EXPECT_EQ(0u, out.bit_offset);
        bytes.assign((const uint8_t *)out.words, (const uint8_t *)(out.words + out.word_count));
        // Compares two separate routes to the same index: one found by walking the finished bytes,
        // the other stored in the module while building.
        EXPECT_EQ(qtk2_first_objc_word(bytes.data(), (uint32_t)bytes.size()), c->module->first_code_word);
        qtk2_stream s;
        reader.initReader(&s, bytes);
        qtk2_block *root = nullptr;
        EXPECT_EQ(QTK2_OK, qtk2_read(&s, &root)) << reader.lastError();
        if (!root || root->count != 1)
            return nullptr;
        return root->formats[0];
    }
    static std::string str(const qtk2_string &s) { return std::string(s.text, s.length); }
    // The braces hold two pointers, which cannot become a list of uint8_t, so this picks the
    // iterator-range constructor and copies the code bytes.
    static std::vector<uint8_t> objc(const qtk2_ebin *e) { return {e->objc.data, e->objc.data + e->objc.length}; }
    // Spells out the expected byte order, lowest byte first: 0x33333333 looks the same either way,
    // but 0xAAAA0001 becomes 01 00 AA AA.
    static std::vector<uint8_t> le(std::vector<uint32_t> words)
    {
        std::vector<uint8_t> b;
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                b.push_back((uint8_t)(w >> (8 * i)));
        return b;
    }
};

// Fills in nearly everything a fragment module can carry, with two entries, relocations, four
// symbol spaces and render-target data, so that one read back covers how these parts are told
// apart.
TEST_F(Qtk2Output, FragmentContainerReadsBack)
{
    make(IR_STAGE_FRAGMENT);
    ir_module *m = c->module;
    ir_meta_set_string(m->meta, "gles.lang_desc", "VERSION_300_ES");
    // Each $ opens a field, so colors, other and plain are fields 0, 1 and 2, and the field number
    // is the render target the output starts at.
    ir_meta_set_string(m->meta, "entry_point_output_syms", "$colors$other$plain");
    // 0xA has bits 1 and 3 set, the same indices that are filled in render_targets below. It reads
    // back as the render_target of the second entry.
    ir_meta_set_int(m->meta, "mrt_mask", 0xA);
    ir_meta_set_int(m->meta, "gles.local_storage_size", 0x1FF);
    ir_meta_set_bool(m->meta, "gles.blend_advanced.screen", 1);
    ir_meta_set_bool(m->meta, "gles.blend_advanced.hsl_luminosity", 1);
    ir_meta_set_bool(m->meta, "buffer_usage.depth_read", 1);
    m->data_size = 0x140;
    m->data_size_without_rt_area = 0x50;
    m->uniform_registers = 3;

    ir_function *main0 = entry("main0", {0x11111111, 0x22222222});
    ir_function *main1 = entry("main1", {0x33333333});
    ir_meta_set_int(main0->meta, "mrtt", 1);
    ir_meta_set_int(main0->meta, "mrt_index", 5);
    ir_meta_set_int(main1->meta, "mrtt", 2);
    main0->work_registers = 7;
    main0->flag_byte = 0x1;
    // The two relocations cover both rules. Kind 7 passes through unchanged and kind 1 is
    // replaced; the first points at the other entry's code and gives index 1, the second at the
    // entry's own code and gives index 0.
    main0->relocations = reloc(7, main1->code, 12, reloc(1, main0->code, 4));

    ir_symbol *u = symbol("u", IR_SPACE_UNIFORM, 0x10010, 16);
    ir_meta_set_bool(u->meta, "cpu_usage", 1);
    symbol("gl_unaddressed", IR_SPACE_UNIFORM, -1, 4);
    symbol("kept_unaddressed", IR_SPACE_UNIFORM, -1, 4);
    // It sits at address 0 with 4 bytes, so if it were counted, buffer 0 would get a size. The
    // size of 0 expected below shows that a skipped symbol also stays out of the buffer sizes.
    symbol("hidden", IR_SPACE_UNIFORM, 0, 4)->flag_byte = 2;
    symbol("varying", IR_SPACE_ATTRIBUTE_SECONDARY, 16, 16);
    ir_symbol *coord = symbol("gl_FragCoord", IR_SPACE_SPECIAL, 32, 16);
    coord->semantics = 40;
    ir_meta_set_bool(coord->meta, "gles.is_used", 1);
    symbol("gl_unused_special", IR_SPACE_SPECIAL, -1, 16)->semantics = 41;
    symbol("colors", IR_SPACE_THREAD_LOCAL, 0, 32, array_of(scalar_type(), 2));
    symbol("other", IR_SPACE_THREAD_LOCAL, 0, 16);
    symbol("plain", IR_SPACE_THREAD_LOCAL, 0, 16);
    // Slots 1 and 3 are filled and the others left alone, yet the table read back is dense:
    // channels 0 and 1 carry the slot number in render_target. The kind is translated on the way,
    // 2 to 3 and 8 to 2, and the symbol stored as second comes out as first_name.
    m->render_targets[1].kind = 2;
    m->render_targets[1].second = u;
    m->render_targets[1].values[0] = 9;
    m->render_targets[3].kind = 8;

    qtk2_fmt0 *fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    // The low byte of hw_id shows up as the minor revision and the byte above it as the major one:
    // 0x20001 gives 0 and 1, while 0x40100 in the vertex test gives 1 and 0, with a different
    // core.
    EXPECT_EQ(1u, fmt->vehw->core);
    EXPECT_EQ(0, fmt->vehw->revision_major);
    EXPECT_EQ(1, fmt->vehw->revision_minor);
    qtk2_cfra *f = fmt->cfra;
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(2u, f->vela->lang);

    ASSERT_EQ(2u, f->ebin_count);
    const qtk2_ebin *e0 = f->ebins[0], *e1 = f->ebins[1];
    // An entry with mrtt 1 gets all ones even though its mrt_index is 5; the one with mrtt 2 gets
    // the mask from the module.
    EXPECT_EQ(0xFFFFFFFFu, e0->render_target);
    EXPECT_EQ(0xAu, e1->render_target);
    EXPECT_EQ(le({0x11111111, 0x22222222}), objc(e0));
    EXPECT_EQ(le({0x33333333}), objc(e1));
    // The names cross over: the module's data_size goes out as data_area_size, and
    // data_size_without_rt_area goes out as data_size.
    EXPECT_EQ(0x140u, e0->fsha->data_area_size);
    EXPECT_EQ(0x50u, e0->fsha->data_size);
    EXPECT_EQ(7u, e0->fsha->work_registers);
    EXPECT_EQ(3u, e0->fsha->uniform_registers);
    EXPECT_EQ((1u << 2) | (1u << 16), e0->fsha->flags);
    EXPECT_EQ((1u << 2) | (1u << 23), e1->fsha->flags);
    ASSERT_NE(nullptr, e0->grel);
    ASSERT_EQ(2u, e0->grel->count);
    EXPECT_EQ(7u, e0->grel->relos[0]->kind);
    EXPECT_EQ(12u, e0->grel->relos[0]->offset);
    EXPECT_EQ(1u, e0->grel->relos[0]->entry_index);
    EXPECT_EQ(2u, e0->grel->relos[1]->kind);     // kinds outside 3 to 12 become 2
    EXPECT_EQ(0u, e0->grel->relos[1]->entry_index);
    EXPECT_EQ(nullptr, e1->grel);

    // "gl_" without an address is left out, the flagged one skipped.
    ASSERT_EQ(2u, f->uniforms->count);
    const qtk2_symb *su = f->uniforms->symbols[0];
    EXPECT_EQ("u", str(su->name));
    EXPECT_EQ(0x10010u, su->address);           // used through cpu_usage
    EXPECT_EQ(4u, su->flags);
    EXPECT_EQ(0xFFFFu, su->location);
    EXPECT_EQ("kept_unaddressed", str(f->uniforms->symbols[1]->name));
    EXPECT_EQ(0xFFFFFFFFu, f->uniforms->symbols[1]->address);
    // A uniform address splits at 16 bits: 0x10010 is offset 0x10 in buffer 1. Offset 16 plus 16
    // bytes makes that buffer 32 bytes long. Buffer 0 holds nothing here but keeps its slot,
    // because the position in the table is the buffer number.
    ASSERT_EQ(2u, f->ubuf->count);
    EXPECT_EQ(0u, f->ubuf->buffers[0]->size);
    EXPECT_EQ(32u, f->ubuf->buffers[1]->size);
    EXPECT_EQ(3u, f->ubuf->buffers[1]->flags);

    // Inputs merge the secondary and special lists; an unused built-in
    // without an address is dropped; the module lists stay apart.
    ASSERT_EQ(2u, f->inputs->count);
    EXPECT_EQ("varying", str(f->inputs->symbols[0]->name));
    // This symbol was given address 16 but is not marked as used, so its address is withheld.
    // gl_FragCoord carries gles.is_used and keeps its 32.
    EXPECT_EQ(0xFFFFFFFFu, f->inputs->symbols[0]->address);
    EXPECT_EQ("gl_FragCoord", str(f->inputs->symbols[1]->name));
    EXPECT_EQ(32u, f->inputs->symbols[1]->address);
    EXPECT_EQ(40u, f->inputs->symbols[1]->semantics);
    EXPECT_EQ(nullptr, m->symbols[IR_SPACE_ATTRIBUTE_SECONDARY]->next);
    EXPECT_EQ(nullptr, f->outputs);             // only for the Direct3D kind

    // An array of 2 in field 0 covers render target 1: field 1 is never read.
    ASSERT_NE(nullptr, f->fotv);
    ASSERT_EQ(2u, f->fotv->count);
    EXPECT_EQ("colors", str(f->fotv->outputs[0]->name));
    EXPECT_EQ(0u, f->fotv->outputs[0]->first_render_target);
    EXPECT_EQ(2u, f->fotv->outputs[0]->render_target_count);
    ASSERT_NE(nullptr, f->fotv->outputs[0]->type.tpar);
    EXPECT_EQ("plain", str(f->fotv->outputs[1]->name));
    EXPECT_EQ(2u, f->fotv->outputs[1]->first_render_target);
    EXPECT_EQ(1u, f->fotv->outputs[1]->render_target_count);

    ASSERT_NE(nullptr, f->lcal);
    // 0x1FF went in; the field reads back as 0xFF.
    EXPECT_EQ(0xFFu, f->lcal->local_storage_size);
    ASSERT_NE(nullptr, f->bldm);
    EXPECT_EQ((1u << 1) | (1u << 14), f->bldm->flags);
    ASSERT_NE(nullptr, f->ainf);
    ASSERT_EQ(2u, f->ainf->count);
    EXPECT_EQ(3u, f->ainf->channels[0]->kind);
    EXPECT_EQ(1u, f->ainf->channels[0]->render_target);
    EXPECT_EQ("u", str(f->ainf->channels[0]->first_name));
    EXPECT_EQ(9u, f->ainf->channels[0]->first_value);
    EXPECT_EQ(2u, f->ainf->channels[1]->kind);
    EXPECT_EQ(3u, f->ainf->channels[1]->render_target);
    // Blocks that nothing in the module asks for are absent rather than empty, unlike the uniform
    // buffer table, which is present even with no entries.
    EXPECT_EQ(nullptr, f->psir);
    EXPECT_EQ(nullptr, fmt->d3ds);

    // The recorded index is where the first entry's code starts.
    ASSERT_LT(m->first_code_word, out.word_count);
    EXPECT_EQ(0x11111111u, out.words[m->first_code_word]);
}

// Covers what a vertex stage adds: position symbols, view count, a raw blob, and one uniform that
// has a buffer address, registers and a constant all at once. The second entry is there to show
// that it is not written.
TEST_F(Qtk2Output, VertexSymbolsAndSingleEntry)
{
    make(IR_STAGE_VERTEX, 0x40100);
    ir_module *m = c->module;
    ir_meta_set_string(m->meta, "gles.gl_pos_sym_A", "posA");
    ir_meta_set_string(m->meta, "gles.gl_pos_sym_B", "posB");
    ir_meta_set_int(m->meta, "gles.gl_pos_kind", 1);
    ir_meta_set_int(m->meta, "gles.vert.num_views", 2);
    const uint8_t pilot[] = {1, 2, 3, 4, 5};
    ir_meta_set_blob(m->meta, "gles.cpu_pilot", pilot, sizeof pilot);
    ir_function *first = entry("first", {0xAAAA0001});
    entry("second", {0xBBBB0002});
    ir_meta_set_int(first->meta, "mrtt", 1);       // no render target outside fragment stages
    ir_meta_set_bool(first->meta, "gles.is_epta", 1);

    // A uniform placed in two uniform registers and carrying a constant.
    ir_symbol *u = symbol("u", IR_SPACE_UNIFORM, 0x20, 12);
    u->flag_byte = 4;
    // Both records are allocated before either is filled, since the first links to the second. The
    // list order becomes the order of the rlocs read back.
    rmu_mapping *m0 = (rmu_mapping *)pool_alloc(c->pool, sizeof(rmu_mapping));
    rmu_mapping *m1 = (rmu_mapping *)pool_alloc(c->pool, sizeof(rmu_mapping));
    *m0 = {m1, IR_SIZE_32, 0, 2, 0, 20, {1, 2}};
    *m1 = {nullptr, IR_SIZE_16, 8, 1, 0, 0, {3}};
    u->rmu_mappings = m0;
    ir_block *b = ir_build_block(c, first);
    // The last value has its top bit set, so the check also shows that the words pass through as
    // raw 32-bit values.
    const uint32_t init[3] = {7, 8, 0xFFFFFFFF};
    ir_node *constant = ir_new_constant_u32(c, b, ir_type_make(IR_KIND_INT, IR_SIZE_32, 3), 3, init);
    u->initialisers = (ir_node **)pool_alloc(c->pool, 2 * sizeof(ir_node *));
    u->initialisers[0] = constant;
    ir_meta_set_int(u->meta, "gles.binding", 3);
    ir_meta_set_int(u->meta, "gles.location", 5);
    ir_meta_set_int(u->meta, "gles.is_invariant", 1);
    // Blocks of layout bit 0 go in only with a used member.
    symbol("unused_block", IR_SPACE_UNIFORM, 0x100, 16, block_type(0, 1, 0));
    ir_symbol *named = symbol("inst", IR_SPACE_UNIFORM, 0x10000, 16, array_of(block_type(0, 1, 4), 2));
    ir_meta_set_string(named->meta, "gles.is_named_name", "Block");
    // Storage-block tables keep only blocks of kind 1.
    symbol("ssbo", IR_SPACE_GLOBAL, -1, 16, block_type(1, 0, 0));
    symbol("plain_global", IR_SPACE_GLOBAL, 0, 16);
    ir_symbol *view = symbol("view_out", IR_SPACE_ATTRIBUTE_SECONDARY, -1, 32, array_of(scalar_type(), 2));
    ir_meta_set_bool(view->meta, "gles.is_view_dependent", 1);

    qtk2_fmt0 *fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    EXPECT_EQ(2u, fmt->vehw->core);
    EXPECT_EQ(1, fmt->vehw->revision_major);
    EXPECT_EQ(0, fmt->vehw->revision_minor);
    qtk2_cver *v = fmt->cver;
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(1u, v->vela->lang);
    ASSERT_EQ(1u, v->ebin_count);               // without the multiple-entry flag
    EXPECT_EQ(0u, v->ebins[0]->render_target);
    EXPECT_EQ(le({0xAAAA0001}), objc(v->ebins[0]));
    // gles.is_epta on the entry accounts for this bit. The mrtt value set next to it adds nothing
    // outside the fragment stages.
    EXPECT_EQ(1u << 24, v->ebins[0]->fsha->flags);
    ASSERT_NE(nullptr, v->gpos);
    EXPECT_EQ(1u, v->gpos->kind);
    EXPECT_EQ("posA", str(v->gpos->position_symbol_a));
    EXPECT_EQ("posB", str(v->gpos->position_symbol_b));
    ASSERT_NE(nullptr, v->vmvw);
    EXPECT_EQ(2u, v->vmvw->views);
    ASSERT_NE(nullptr, v->psir);
    // Five bytes are compared without looking at the stored length, because raw blocks are padded
    // to whole words and 5 bytes take up 8.
    EXPECT_EQ(std::vector<uint8_t>(pilot, pilot + 5), std::vector<uint8_t>(v->psir->data, v->psir->data + 5));

    ASSERT_EQ(2u, v->uniforms->count);
    const qtk2_symb *su = v->uniforms->symbols[0];
    EXPECT_EQ(0x20u, su->address);
    EXPECT_EQ(3u, su->binding);
    EXPECT_EQ(5u, su->location);
    // The 4 is also there for the plain uniform of the fragment test; 1 and 2 come from what this
    // one has in addition.
    EXPECT_EQ(1u | 2u | 4u, su->flags);
    ASSERT_EQ(2u, su->rloc_count);
    EXPECT_EQ(0u, su->rlocs[0]->symbol_offset);
    // A register address is the register number times 16 plus the component size times the first
    // component: 20 * 16 + 4 * 1 = 324, with two components of 4 bytes giving 8. The second
    // mapping gives 0 * 16 + 2 * 3 = 6 and one component of 2 bytes.
    EXPECT_EQ(20u * 16 + 4 * 1, su->rlocs[0]->register_address);
    EXPECT_EQ(8u, su->rlocs[0]->byte_count);
    EXPECT_EQ(8u, su->rlocs[1]->symbol_offset);
    EXPECT_EQ(0u * 16 + 2 * 3, su->rlocs[1]->register_address);
    EXPECT_EQ(2u, su->rlocs[1]->byte_count);
    ASSERT_NE(nullptr, su->sini);
    ASSERT_EQ(3u, su->sini->count);
    EXPECT_EQ(7u, su->sini->values[0]);
    EXPECT_EQ(0xFFFFFFFFu, su->sini->values[2]);
    const qtk2_symb *sb = v->uniforms->symbols[1];
    // A named block swaps names: the block name from the metadata becomes the symbol's name, and
    // the symbol's own name moves into the type as instance_name. The builder must do this on a
    // copy, because the IR type is checked for staying unchanged.
    EXPECT_EQ("Block", str(sb->name));
    ASSERT_NE(nullptr, sb->type.tpar);
    ASSERT_NE(nullptr, sb->type.tpar->element.tpib);
    ASSERT_NE(nullptr, sb->type.tpar->element.tpib->instance_name);
    EXPECT_EQ("inst", str(*sb->type.tpar->element.tpib->instance_name));
    EXPECT_EQ(nullptr, named->type->tpar->element.tpib->instance_name) << "the IR type is left alone";
    // The block array fills buffers 1 and 2.
    ASSERT_EQ(3u, v->ubuf->count);
    EXPECT_EQ(44u, v->ubuf->buffers[0]->size);   // last byte 0x2B, rounded up
    EXPECT_EQ(16u, v->ubuf->buffers[1]->size);
    EXPECT_EQ(16u, v->ubuf->buffers[2]->size);

    ASSERT_EQ(1u, v->storage_blocks->count);
    EXPECT_EQ("ssbo", str(v->storage_blocks->symbols[0]->name));
    ASSERT_EQ(1u, v->outputs->count);
    EXPECT_EQ(8u, v->outputs->symbols[0]->flags);
    EXPECT_NE(nullptr, v->outputs->symbols[0]->type.tpge) << "view dependence drops the outer array";
    EXPECT_EQ(0u, v->inputs->count);
}

// The same kind of module as above, but with mrt_flag set on the target before building. That flag
// is what lets the second entry through in a vertex stage.
TEST_F(Qtk2Output, MultipleEntryVertexStage)
{
    make(IR_STAGE_VERTEX);
    c->module->target->mrt_flag = 1;
    entry("a", {1});
    entry("b", {2});
    qtk2_fmt0 *fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    ASSERT_EQ(2u, fmt->cver->ebin_count);
    EXPECT_EQ(le({2}), objc(fmt->cver->ebins[1]));
    EXPECT_EQ(0u, fmt->cver->ubuf->count) << "no uniforms: an empty table";
    EXPECT_EQ(nullptr, fmt->cver->gpos);
}

// Refusals leave the output stream as it was.
TEST_F(Qtk2Output, RefusalsLeaveTheOutputAlone)
{
    // One row per reason to refuse; a null message means a refusal that logs nothing. 0xFFFC + 8 =
    // 0x10004 runs past a 64 KiB buffer. Address 24 * 0x10000 falls in buffer 24, which would be
    // the twenty-fifth. The next two have a size and an address of 0x100000000, one more than 32
    // bits can hold.
    struct refusal {
        uint32_t stage, hw_id;
        int64_t address;
        uint64_t size;
        const char *message;
    } cases[] = {
        {IR_STAGE_VERTEX, 0x30000, 0, 4, nullptr},
        {IR_STAGE_VERTEX, 0x20001, 0xFFFC, 8, "L0005: Uniform buffer too large\n"},
        {IR_STAGE_VERTEX, 0x20001, 24 * 0x10000, 4, "L0005: Too many uniform buffers\n"},
        {IR_STAGE_VERTEX, 0x20001, 0, 0x100000000ull, "F0003: Required size for symbol big too large\n"},
        {IR_STAGE_FRAGMENT, 0x20001, 0x100000000ll, 4, "F0003: Required address for symbol big too large\n"},
        // The writer refuses a built-in number beyond its maximum.
        {IR_STAGE_FRAGMENT, 0x20001, 0, 4, "Serialization error"},
    };
    for (const refusal &r : cases) {
        make(r.stage, r.hw_id);
        entry("main", {5});
        // The row for the writer's own refusal is recognised by the S its message starts with and
        // is the one that gets a built-in number of 80. The null test comes first, since one row
        // has no message.
        symbol("big", IR_SPACE_UNIFORM, r.address, r.size)->semantics = r.message && r.message[0] == 'S' ? 80 : 0;
        // A plain copy of the stream's fields. An equal pointer and count afterwards show that
        // nothing was appended and that the buffer was not replaced.
        word_stream before = out;
        EXPECT_EQ(0, qtk2_build_output(c->pool, &log, &out, c->module)) << r.hw_id;
        EXPECT_EQ(before.words, out.words);
        EXPECT_EQ(before.word_count, out.word_count);
        if (r.message)
            EXPECT_NE(std::string::npos, text().find(r.message)) << text();
        else
            EXPECT_EQ("", text());
        // Each row needs a fresh context, and the pointer is cleared so that TearDown does not
        // destroy the last one again.
        ir_context_destroy(c);
        c = nullptr;
    }
}

// Address 25 * 0x10000 lies in buffer 25, so 26 buffers are accepted here, while a vertex stage
// already refuses buffer 24. A blend container also holds one ebin directly instead of a list.
TEST_F(Qtk2Output, BlendStageTakesTwentySixBuffers)
{
    make(IR_STAGE_BLEND);
    entry("blend", {0xB1E0D});
    symbol("last", IR_SPACE_UNIFORM, 25 * 0x10000, 4);
    symbol("out", IR_SPACE_ATTRIBUTE_SECONDARY, 0, 16);
    qtk2_fmt0 *fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    ASSERT_NE(nullptr, fmt->cble);
    EXPECT_EQ(le({0xB1E0D}), objc(fmt->cble->ebin));
    EXPECT_EQ(26u, fmt->cble->ubuf->count);
    EXPECT_EQ(1u, fmt->cble->outputs->count);
}

TEST_F(Qtk2Output, TessellationListsSplitByPatch)
{
    make(IR_STAGE_TESS_EVALUATION);
    ir_module *m = c->module;
    ir_meta_set_int(m->meta, "gles.tess.primitive_mode", 2);
    ir_meta_set_int(m->meta, "gles.tess.vertex_spacing", 3);
    ir_meta_set_int(m->meta, "gles.tess.ordering", 1);
    entry("main", {9});
    ir_symbol *a = symbol("vert_a", IR_SPACE_ATTRIBUTE_PRIMARY, -1, 16);
    // The patch input stands between the two per-vertex ones, so splitting the list has to take an
    // element out of the middle. That makes the check on the restored order below meaningful.
    ir_symbol *p = symbol("patch", IR_SPACE_ATTRIBUTE_PRIMARY, -1, 16);
    ir_symbol *b = symbol("vert_b", IR_SPACE_ATTRIBUTE_PRIMARY, -1, 16);
    ir_meta_set_bool(p->meta, "gles.per_patch", 1);
    ir_symbol *level = symbol("gl_TessLevel", IR_SPACE_SPECIAL, 64, 16);
    level->semantics = 50;
    ir_meta_set_bool(level->meta, "gles.is_used", 1);
    qtk2_fmt0 *fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    qtk2_ctse *t = fmt->ctse;
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1u, t->per_patch_inputs->count);
    EXPECT_EQ("patch", str(t->per_patch_inputs->symbols[0]->name));
    ASSERT_EQ(3u, t->per_vertex_inputs->count);
    EXPECT_EQ("vert_a", str(t->per_vertex_inputs->symbols[0]->name));
    EXPECT_EQ("vert_b", str(t->per_vertex_inputs->symbols[1]->name));
    EXPECT_EQ("gl_TessLevel", str(t->per_vertex_inputs->symbols[2]->name));
    // The settings are translated one by one: primitive mode 2 and ordering 1 come back one
    // higher, while vertex spacing 3 stays 3.
    EXPECT_EQ(3u, t->mtse->primitive_mode);
    EXPECT_EQ(3u, t->mtse->vertex_spacing);
    EXPECT_EQ(2u, t->mtse->ordering);
    // The module's list is back in its order.
    EXPECT_EQ(a, m->symbols[IR_SPACE_ATTRIBUTE_PRIMARY]);
    EXPECT_EQ(p, a->next);
    EXPECT_EQ(b, p->next);
    EXPECT_EQ(nullptr, b->next);
    EXPECT_EQ(nullptr, level->next);
}

// Runs three stages in one test. Each context is destroyed before the next make, which overwrites
// the pointer; the last one is left to TearDown. workgroup_local_storage lands in a different
// block by stage, mtsc for tessellation control and kern for compute.
TEST_F(Qtk2Output, ControlGeometryAndComputeValues)
{
    make(IR_STAGE_TESS_CONTROL);
    ir_meta_set_int(c->module->meta, "gles.tess.n_vertices", 4);
    c->module->workgroup_local_storage = 96;
    entry("main", {1});
    ir_symbol *po = symbol("patch_out", IR_SPACE_ATTRIBUTE_SECONDARY, -1, 16);
    ir_meta_set_bool(po->meta, "gles.per_patch", 1);
    symbol("vertex_out", IR_SPACE_ATTRIBUTE_SECONDARY, -1, 16);
    qtk2_fmt0 *fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    ASSERT_NE(nullptr, fmt->ctsc);
    EXPECT_EQ(4u, fmt->ctsc->mtsc->output_patch_vertices);
    EXPECT_EQ(96u, fmt->ctsc->mtsc->local_storage_size);
    EXPECT_EQ(nullptr, fmt->ctsc->mtse);
    ASSERT_EQ(1u, fmt->ctsc->per_patch_outputs->count);
    EXPECT_EQ("patch_out", str(fmt->ctsc->per_patch_outputs->symbols[0]->name));
    ASSERT_EQ(1u, fmt->ctsc->per_vertex_outputs->count);
    ir_context_destroy(c);

    make(IR_STAGE_GEOMETRY);
    ir_meta_set_int(c->module->meta, "gles.geom.invocations", 3);
    ir_meta_set_int(c->module->meta, "gles.geom.max_vertices", 12);
    ir_meta_set_bool(c->module->meta, "gles.geom.layered_rendering", 1);
    ir_meta_set_int(c->module->meta, "gles.geom.in_primitive_mode", 3);
    ir_meta_set_int(c->module->meta, "gles.geom.out_primitive_mode", 2);
    entry("main", {1});
    fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    ASSERT_NE(nullptr, fmt->cgeo);
    EXPECT_EQ(3u, fmt->cgeo->mgeo->invocations);
    EXPECT_EQ(12u, fmt->cgeo->mgeo->max_vertices);
    EXPECT_EQ(1u, fmt->cgeo->mgeo->layered_rendering);
    // Input mode 3 becomes 4 but output mode 2 stays 2, so the two directions have separate
    // mappings.
    EXPECT_EQ(4u, fmt->cgeo->mgeo->input_primitive_mode);
    EXPECT_EQ(2u, fmt->cgeo->mgeo->output_primitive_mode);
    ir_context_destroy(c);

    make(IR_STAGE_COMPUTE);
    ir_meta_set_string(c->module->meta, "gles.lang_desc", "VERSION_310_ES");
    c->module->workgroup_local_storage = 256;
    entry("main", {1});
    // Zero is a real address, so this built-in is kept without gles.is_used; the one dropped in
    // the fragment test had -1.
    symbol("gl_GlobalInvocationID", IR_SPACE_SPECIAL, 0, 12)->semantics = 60;
    fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    qtk2_ccom *k = fmt->ccom;
    ASSERT_NE(nullptr, k);
    // The language number depends on the description and the backend: 2 for VERSION_300_ES, 4 for
    // VERSION_310_ES, 1 in the vertex test without a description, and 3 for the compute-library
    // kind.
    EXPECT_EQ(4u, k->vela->lang);
    EXPECT_EQ(256u, k->kern->local_storage_size);
    ASSERT_NE(nullptr, k->coma);
    ASSERT_EQ(1u, k->coma->inputs->count);
    EXPECT_EQ(0u, k->coma->outputs->count);
}

// Builds similar modules under different backends. The backend is switched after make and before
// the build, because make creates a new context each time.
TEST_F(Qtk2Output, OtherBackendKinds)
{
    make(IR_STAGE_FRAGMENT);
    c->backend = IR_BACKEND_D3D;
    ir_meta_set_int(c->module->meta, "dx.output_type", 2);
    ir_meta_set_bool(c->module->meta, "coverage_modified", 1);
    const uint8_t d3ds[] = {9, 8, 7};
    ir_meta_set_blob(c->module->meta, "dx.d3ds", d3ds, sizeof d3ds);
    ir_function *f = entry("main", {4});
    ir_symbol *target = symbol("target", IR_SPACE_ATTRIBUTE_PRIMARY, -1, 16);
    ir_symbol *source = symbol("source", IR_SPACE_ATTRIBUTE_SECONDARY, -1, 16);
    // The two links cover both forms. One with a symbol takes its name and the single number at
    // the end, so values[0] is 6; one without a symbol has no name and takes all four numbers, 10
    // to 13. The four small numbers go to bytes in both cases.
    cg_attribute_link links[2] = {{source, {0}, {1, 2, 3, 4}, 6}, {nullptr, {10, 11, 12, 13}, {5, 6, 7, 8}, 0}};
    // The attribute and its links live on the stack and are reached by pointer, so they have to
    // outlast the build.
    cg_entry_attribute attr = {nullptr, target, 3, 2, links};
    f->attributes = &attr;
    qtk2_fmt0 *fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    qtk2_cfra *fr = fmt->cfra;
    ASSERT_NE(nullptr, fr);
    ASSERT_NE(nullptr, fr->outputs);
    EXPECT_EQ(1u, fr->outputs->count);
    const qtk2_ebin *e = fr->ebins[0];
    ASSERT_NE(nullptr, e->fd3d);
    EXPECT_EQ(2u, e->fd3d->output_type);
    EXPECT_EQ(1u, e->fd3d->shader_modifies_coverage);
    EXPECT_EQ(0u, e->epta_count);
    ASSERT_NE(nullptr, e->xpta);
    ASSERT_EQ(1u, e->xpta->count);
    const qtk2_xptl *l = e->xpta->lists[0];
    EXPECT_EQ("target", str(l->name));
    EXPECT_EQ(3u, l->value);
    ASSERT_EQ(2u, l->count);
    ASSERT_NE(nullptr, l->refs[0]->name);
    EXPECT_EQ("source", str(*l->refs[0]->name));
    EXPECT_EQ(6u, l->refs[0]->values[0]);
    EXPECT_EQ(4u, l->refs[0]->bytes[3]);
    EXPECT_EQ(nullptr, l->refs[1]->name);
    EXPECT_EQ(13u, l->refs[1]->values[3]);
    EXPECT_EQ(5u, l->refs[1]->bytes[0]);
    ASSERT_NE(nullptr, fmt->d3ds);
    ASSERT_EQ(4u, fmt->d3ds->length);          // raw blocks are padded to whole words
    EXPECT_EQ(std::vector<uint8_t>({9, 8, 7, 0}), std::vector<uint8_t>(fmt->d3ds->data, fmt->d3ds->data + 4));
    ir_context_destroy(c);

    // The OpenGL ES kind writes the same attribute as an EPTA.
    make(IR_STAGE_FRAGMENT);
    f = entry("main", {4});
    // The old symbols went away with the previous context, so both pointers are renewed before the
    // attribute is used again. The numbers in it stay valid.
    attr.symbol = symbol("target", IR_SPACE_ATTRIBUTE_PRIMARY, -1, 16);
    links[0].symbol = symbol("source", IR_SPACE_ATTRIBUTE_SECONDARY, -1, 16);
    f->attributes = &attr;
    fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    e = fmt->cfra->ebins[0];
    // An EPTA has room for one link, and it is the first one that supplies link_name and
    // link_value.
    ASSERT_EQ(1u, e->epta_count);
    EXPECT_EQ("target", str(e->eptas[0]->name));
    EXPECT_EQ(3u, e->eptas[0]->value);
    EXPECT_EQ("source", str(e->eptas[0]->link_name));
    EXPECT_EQ(6u, e->eptas[0]->link_value);
    EXPECT_EQ(nullptr, e->xpta);
    ir_context_destroy(c);

    // The compute-library kind names the entry and keeps every address.
    make(IR_STAGE_COMPUTE);
    c->backend = IR_BACKEND_CL;
    entry("kernel_main", {4});
    symbol("gl_arg", IR_SPACE_UNIFORM, 0x40, 4);
    fmt = build_and_read();
    ASSERT_NE(nullptr, fmt);
    ASSERT_NE(nullptr, fmt->ccom->ebins[0]->entry_name);
    EXPECT_EQ("kernel_main", str(*fmt->ccom->ebins[0]->entry_name));
    EXPECT_EQ(3u, fmt->ccom->vela->lang);
    ASSERT_EQ(1u, fmt->ccom->uniforms->count);
    EXPECT_EQ(0x40u, fmt->ccom->uniforms->symbols[0]->address);
    EXPECT_EQ(nullptr, fmt->ccom->coma);
}

} // namespace
