// A fragment shader that reads the framebuffer must wait until earlier
// fragments of its pixel have written it: a waiting construct goes in front
// of the region that holds the reads, outside every loop.
#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/loop_nest.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

enum : uint64_t { LAST_FRAMEBUFFER_ADDRESS = 95 };
enum : uint32_t {
    ISSUE_WAIT_CHAIN = 6,
    ISSUE_RAW_SAMPLES = 13,
    WAIT_CHAIN_BLOCKS = 7,
    COLOUR_ADDRESS = 1,
    COVERAGE_ADDRESS = 96,
    LOW_SAMPLES_ADDRESS = 16,
    HIGH_SAMPLES_ADDRESS = 17,
    DECODE_CODE = 67,
    ACCESS_WORD = 4
};

bool is_framebuffer_read(const ir_node *n)
{
    if (n->opcode == IR_OP_LD_TILEBUFFER || n->opcode == IR_OP_LD_TILEBUFFER_RAW)
        return true;
    if (n->opcode != IR_OP_FLOAD && n->opcode != IR_OP_SLOAD && n->opcode != IR_OP_ULOAD)
        return false;
    const ir_node *a = ir_node_operand_count(n) ? ir_node_operand(n, 0) : nullptr;
    if (!a || ir_type_kind(a->type) != IR_KIND_POINTER || ir_type_address_space(a->type) != IR_SPACE_SPECIAL)
        return false;
    return a->opcode != IR_OP_CONSTANT || ir_constant_element(a, 0) <= LAST_FRAMEBUFFER_ADDRESS;
}

bool is_colour_read(const ir_node *n)
{
    if (n->opcode != IR_OP_FLOAD || !is_framebuffer_read(n))
        return false;
    const ir_node *a = ir_node_operand(n, 0);
    uint64_t value = 0;
    if (a->opcode == IR_OP_CONSTANT) {
        value = ir_constant_element(a, 0);
    } else if (a->opcode == IR_OP_ADDR_OF) {
        const ir_symbol *s = (const ir_symbol *)(uintptr_t)a->payload.words[0];
        value = s ? (uint64_t)s->address : 0;
    }
    return value == COLOUR_ADDRESS;
}

int32_t loop_depth(const ir_block *b) { return b->loop ? ((const ir_loop *)b->loop)->depth : 0; }

ir_block *new_entry_block(ir_context *c, ir_function *f)
{
    ir_block *old = f->cfg->entry;
    ir_block *e = ir_block_create(f);
    if (!e || !ir_block_set_terminator(c, e, IR_OP_BR, nullptr, old, nullptr))
        return nullptr;
    f->cfg->entry = e;
    f->doms_valid = 0;
    return e;
}

// The head block H takes C's PHIs, each also fed by itself from `back`.
int32_t move_phis(ir_context *c, ir_block *from, ir_block *head, ir_block *back)
{
    while (from->phis) {
        ir_node *old = from->phis->node;
        ir_node *phi = ir_new_phi(c, head, old->type);
        if (!phi)
            return 0;
        for (ir_edge *e = old->operands; e; e = e->next_in) {
            ir_edge *cfg = ir_edge_phi_cfg_edge(e);
            if (!cfg || !ir_phi_add_incoming(c, head, phi, ir_edge_source_node(e), ir_edge_source_block(cfg)))
                return 0;
        }
        if (!ir_phi_add_incoming(c, head, phi, phi, back))
            return 0;
        ir_node_replace_uses(old, phi);
        ir_node_delete(old);
    }
    return 1;
}

int32_t wait_before(ir_context *c, ir_function *f, ir_block *target, bool chain)
{
    if (target == f->cfg->entry && !new_entry_block(c, f))
        return 0;
    uint32_t count = chain ? WAIT_CHAIN_BLOCKS + 1 : 1;
    ir_block *blocks[WAIT_CHAIN_BLOCKS + 1];
    for (uint32_t i = 0; i < count; ++i)
        if (!(blocks[i] = ir_block_create(f)))
            return 0;
    ir_block *head = blocks[0], *wait = blocks[count - 1];
    while (target->preds)
        graph_edge_set_end(target->preds, 1, &head->vertex);
    // B0 .. B6 leave to the reads or go on down the chain; the waiting
    // block W loops back to the head.
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *yes = ir_new_bool_splat(c, blocks[i], 1, 1, IR_SIZE_32);
        if (!yes)
            return 0;
        ir_function *ok = i + 1 < count ? ir_block_set_terminator(c, blocks[i], IR_OP_BRD, yes, target, blocks[i + 1])
                                        : ir_block_set_terminator(c, blocks[i], IR_OP_BRND, yes, head, target);
        if (!ok)
            return 0;
    }
    f->doms_valid = 0;
    return move_phis(c, target, head, wait);
}

// ---- the sample-averaging variant ----

ir_node *int8(ir_context *c, ir_block *b, uint64_t v) { return ir_new_int_splat(c, b, v, 1, IR_SIZE_8); }

ir_node *special_pointer(ir_context *c, ir_block *b, uint32_t address)
{
    return ir_new_constant_u32(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_SPECIAL), 1, &address);
}

ir_node *fb_special_load(ir_context *c, ir_block *b, ir_type t, uint32_t address)
{
    ir_node *at = special_pointer(c, b, address);
    uint32_t op = ir_type_kind(t) == IR_KIND_FLOAT ? IR_OP_FLOAD : IR_OP_ULOAD;
    return at ? ir_new_mem_op1(c, b, op, t, ACCESS_WORD, at) : nullptr;
}

ir_node *differs_from_zero(ir_context *c, ir_block *b, ir_node *x)
{
    ir_node *zero = ir_new_zero(c, b, x->type);
    ir_type t = ir_type_make(IR_KIND_BOOL, ir_type_size_class(x->type), ir_type_lanes(x->type));
    return zero ? ir_new_op2_mod(c, b, IR_OP_ICMP, t, IR_COND_NE, x, zero) : nullptr;
}

struct sample_loop {
    ir_node *count, *sum;  // PHIs of the exit block
    ir_node *data;         // the sample-data load
};

// Adds the decoded samples whose bits are set in `bits` to `sum`, counting
// them, on a loop from block a to block x at special address `address`.
int32_t fb_sample_loop(ir_context *c, ir_function *f, ir_block *a, ir_block *x, ir_node *count, ir_node *bits,
                       ir_node *sum, uint32_t address, sample_loop *out)
{
    ir_block *pb = ir_block_create(f), *q = ir_block_create(f), *r = ir_block_create(f), *u = ir_block_create(f),
             *v = ir_block_create(f);
    if (!pb || !q || !r || !u || !v)
        return 0;
    ir_type vt = sum->type;
    ir_node *any = differs_from_zero(c, a, bits);
    if (!any || !ir_block_set_terminator(c, a, IR_OP_BR, any, pb, x))
        return 0;
    ir_node *raw = fb_special_load(c, pb, IR_TYPE_INT32X4, address);
    ir_node *data = raw ? ir_new_op1(c, pb, IR_OP_BITCAST, IR_TYPE_FLOAT32X4, raw) : nullptr;
    ir_node *zero8 = data ? int8(c, pb, 0) : nullptr;
    if (!zero8 || !ir_block_set_terminator(c, pb, IR_OP_BR, nullptr, q, nullptr))
        return 0;
    ir_type i8 = zero8->type;
    ir_node *m = ir_new_phi(c, q, i8), *n = ir_new_phi(c, q, i8), *i = ir_new_phi(c, q, i8), *s = ir_new_phi(c, q, vt);
    ir_node *more = s ? differs_from_zero(c, q, m) : nullptr;
    if (!more || !ir_block_set_terminator(c, q, IR_OP_BR, more, r, x))
        return 0;
    ir_node *one = int8(c, r, 1);
    ir_node *low = one ? ir_new_op2(c, r, IR_OP_AND, i8, m, one) : nullptr;
    ir_node *set = low ? differs_from_zero(c, r, low) : nullptr;
    if (!set || !ir_block_set_terminator(c, r, IR_OP_BR, set, u, v))
        return 0;
    ir_node *i16 = ir_new_op1(c, u, IR_OP_ZEXT, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), i);
    ir_node *i32 = i16 ? ir_new_op1(c, u, IR_OP_ZEXT, IR_TYPE_INT32, i16) : nullptr;
    ir_node *e = i32 ? ir_new_op2(c, u, IR_OP_INDEX, IR_TYPE_FLOAT32, data, i32) : nullptr;
    ir_node *wide = nullptr;
    if (e && ir_type_size_class(vt) == IR_SIZE_32) {
        wide = ir_new_lane_splat(c, e, vt, 0);
    } else if (e) {
        const uint8_t twice[16] = {0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        ir_node *pair = pass_swizzle(c, u, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2), twice, e);
        wide = pair ? ir_new_op1(c, u, IR_OP_BITCAST, vt, pair) : nullptr;
    }
    ir_node *code = wide ? ir_new_int_splat(c, u, DECODE_CODE, 1, IR_SIZE_32) : nullptr;
    ir_node *zero32 = code ? ir_new_int_splat(c, u, 0, 1, IR_SIZE_32) : nullptr;
    ir_node *decoded = zero32 ? ir_new_op3(c, u, IR_OP_FDECODE, vt, wide, code, zero32) : nullptr;
    ir_node *added = decoded ? ir_new_op2(c, u, IR_OP_FADD, vt, s, decoded) : nullptr;
    ir_node *one_u = added ? int8(c, u, 1) : nullptr;
    ir_node *counted = one_u ? ir_new_op2(c, u, IR_OP_ADD, i8, n, one_u) : nullptr;
    if (!counted || !ir_block_set_terminator(c, u, IR_OP_BR, nullptr, v, nullptr))
        return 0;
    ir_node *s2 = ir_new_phi(c, v, vt), *n2 = ir_new_phi(c, v, i8);
    ir_node *one_v = n2 ? int8(c, v, 1) : nullptr;
    ir_node *next = one_v ? ir_new_op2(c, v, IR_OP_ADD, i8, i, one_v) : nullptr;
    ir_node *shifted = next ? ir_new_op2(c, v, IR_OP_LSHR, i8, m, one_v) : nullptr;
    if (!shifted || !ir_block_set_terminator(c, v, IR_OP_BR, nullptr, q, nullptr))
        return 0;
    ir_node *total = ir_new_phi(c, x, vt), *counted_all = ir_new_phi(c, x, i8);
    bool ok = total && counted_all && ir_phi_add_incoming(c, v, s2, s, r) && ir_phi_add_incoming(c, v, s2, added, u) &&
              ir_phi_add_incoming(c, v, n2, n, r) && ir_phi_add_incoming(c, v, n2, counted, u) &&
              ir_phi_add_incoming(c, q, m, bits, pb) && ir_phi_add_incoming(c, q, n, count, pb) &&
              ir_phi_add_incoming(c, q, i, zero8, pb) && ir_phi_add_incoming(c, q, s, sum, pb) &&
              ir_phi_add_incoming(c, q, m, shifted, v) && ir_phi_add_incoming(c, q, n, n2, v) &&
              ir_phi_add_incoming(c, q, i, next, v) && ir_phi_add_incoming(c, q, s, s2, v) &&
              ir_phi_add_incoming(c, x, total, s, q) && ir_phi_add_incoming(c, x, total, sum, a) &&
              ir_phi_add_incoming(c, x, counted_all, n, q) && ir_phi_add_incoming(c, x, counted_all, count, a);
    if (!ok)
        return 0;
    *out = {counted_all, total, raw};
    return 1;
}

int32_t average_samples(ir_context *c, ir_function *f, ir_node *h)
{
    uint32_t size = ir_type_size_class(h->type);
    ir_type vt = ir_type_make(IR_KIND_FLOAT, size, 4), ft = ir_type_with_lanes(vt, 1);
    ir_block *l = h->block;
    ir_block *t = ir_block_split(l, h, 1);
    ir_block *k = t ? ir_block_create(f) : nullptr;
    if (!k)
        return 0;
    ir_type i8 = ir_type_make(IR_KIND_INT, IR_SIZE_8, 1), i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
    ir_node *coverage = fb_special_load(c, l, IR_TYPE_INT32, COVERAGE_ADDRESS);
    ir_node *c16 = coverage ? ir_new_op1(c, l, IR_OP_ITRUNC, i16, coverage) : nullptr;
    ir_node *c8 = c16 ? ir_new_op1(c, l, IR_OP_ITRUNC, i8, c16) : nullptr;
    ir_symbol *samples = ir_module_find_symbol(c, "gl_vorn_SampleNumMask", IR_SPACE_UNIFORM);
    if (!c8 || !samples)
        return 0;
    ir_node *at = ir_new_addr_of(c, l, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM), samples);
    ir_node *wanted16 = at ? ir_new_mem_op1(c, l, IR_OP_LOAD, i16, 1, at) : nullptr;
    ir_node *wanted = wanted16 ? ir_new_op1(c, l, IR_OP_ITRUNC, i8, wanted16) : nullptr;
    ir_node *mask = wanted ? ir_new_op2(c, l, IR_OP_AND, i8, wanted, c8) : nullptr;
    ir_node *fifteen = mask ? int8(c, l, 15) : nullptr;
    ir_node *low = fifteen ? ir_new_op2(c, l, IR_OP_AND, i8, mask, fifteen) : nullptr;
    ir_node *zero_count = low ? int8(c, l, 0) : nullptr;
    ir_node *zero_sum = zero_count ? ir_new_zero(c, l, vt) : nullptr;
    sample_loop first, second;
    if (!zero_sum ||
        !fb_sample_loop(c, f, l, k, zero_count, low, zero_sum, LOW_SAMPLES_ADDRESS, &first))
        return 0;
    ir_node *four = int8(c, k, 4);
    ir_node *high = four ? ir_new_op2(c, k, IR_OP_LSHR, i8, mask, four) : nullptr;
    if (!high || !fb_sample_loop(c, f, k, t, first.count, high, first.sum, HIGH_SAMPLES_ADDRESS, &second))
        return 0;
    ir_type it = ir_type_make(IR_KIND_INT, size, 1);
    ir_node *n = ir_new_op1(c, t, IR_OP_ZEXT, it, second.count);
    ir_node *fn = n ? ir_new_op1_mod(c, t, IR_OP_UITOFP, ft, IR_ROUND_RTE, n) : nullptr;
    ir_node *one = fn ? ir_new_float_splat(c, t, 1, size, 1.0) : nullptr;
    ir_node *at_least = one ? ir_new_op2(c, t, IR_OP_FMAX, ft, fn, one) : nullptr;
    ir_node *inverse = at_least ? ir_new_op1(c, t, IR_OP_FRCP, ft, at_least) : nullptr;
    ir_node *spread = inverse ? ir_new_lane_splat(c, inverse, vt, 0) : nullptr;
    ir_node *average = spread ? ir_new_op2(c, t, IR_OP_FMUL, vt, second.sum, spread) : nullptr;
    if (average && ir_type_lanes(h->type) < 4) {
        uint8_t map[16];
        ir_swizzle_identity(map, ir_type_lanes(h->type));
        average = pass_swizzle(c, t, h->type, map, average);
    }
    if (!average)
        return 0;
    if (ir_node_is_ordered(h)) {
        ir_node_pin(first.data, first.data->block);
        ir_node_pin(second.data, second.data->block);
    }
    ir_node_replace_uses(h, average);
    ir_node_delete(h);
    return ir_function_update_dominators(c->pool, f);
}

// The function under a new name with averaged colour reads; its unchanged
// clone keeps the old name and the function's place in the list.
int32_t make_average_variant(pass_context *p, ir_function_list *cell, ir_node **reads, uint32_t count,
                             ir_function_list ***variants)
{
    ir_context *c = p->context;
    ir_function *f = cell->function;
    char *name = pass_variant_name(c, f->name, "_decode_average");
    if (!name || !ir_function_sweep_dead(f))
        return 0;
    ir_function *whole = ir_function_clone(c, f->name, f);
    ir_function_list *entry = whole ? (ir_function_list *)pool_alloc(c->pool, sizeof(ir_function_list)) : nullptr;
    if (!entry || !ir_function_update_dominators(c->pool, whole))
        return 0;
    cell->function = whole;
    f->name = name;
    *entry = {nullptr, f};
    **variants = entry;
    *variants = &entry->next;
    for (uint32_t i = 0; i < count; ++i)
        if (!average_samples(c, f, reads[i]))
            return 0;
    return ir_meta_set_bool(f->meta, "gles.raw_format", 1);
}

int32_t check_function(pass_context *p, ir_function_list *cell, bool chain, bool raw,
                       ir_function_list ***variants)
{
    ir_function *f = cell->function;
    ir_block *common = nullptr;
    uint32_t colour_reads = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next) {
            if (!is_framebuffer_read(n))
                continue;
            common = common ? ir_block_common_dominator(common, b) : b;
            colour_reads += is_colour_read(n) ? 1 : 0;
        }
    if (!common)
        return 1;
    ir_node **reads = (ir_node **)pool_alloc(p->pool, sizeof(ir_node *) * (colour_reads ? colour_reads : 1));
    if (!reads)
        return 0;
    uint32_t k = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (is_colour_read(n))
                reads[k++] = n;
    if (!loop_tree_build(p->context->pool, p->pool, f))
        return 0;
    while (loop_depth(common) != 0 && common->idom)
        common = common->idom;
    if (!wait_before(p->context, f, common, chain) || !ir_function_update_dominators(p->context->pool, f))
        return 0;
    // The variant reads the sample mask the driver sets; a module without it
    // gets none.
    if (!raw || !colour_reads || ir_meta_get_int(f->meta, "mrtt") == 3 ||
        !ir_module_find_symbol(p->context, "gl_vorn_SampleNumMask", IR_SPACE_UNIFORM))
        return 1;
    return make_average_variant(p, cell, reads, colour_reads, variants);
}

} // namespace

int32_t fb_reads_pixel_check(pass_context *p)
{
    uint32_t hw = ir_target_hw_id(p->context->target);
    bool chain = hw_has_issue(hw, ISSUE_WAIT_CHAIN) != 0, raw = hw_has_issue(hw, ISSUE_RAW_SAMPLES) != 0;
    ir_function_list *variants = nullptr, **tail = &variants;
    for (ir_function_list *l = p->module->functions; l; l = l->next)
        if (ir_function_is_entry_point(l->function) && !check_function(p, l, chain, raw, &tail))
            return 0;
    for (ir_function_list *l = variants; l; l = l->next)
        if (!ir_module_append_function(p->module, l->function))
            return 0;
    return 1;
}
