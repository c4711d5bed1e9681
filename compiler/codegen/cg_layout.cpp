// Block layout after inserted blocks, and the placeholder instructions that
// keep a fragment or blend shader's output registers live at its exits.
#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "ir/ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

// OP_STACK_LOAD and OP_STACK_STORE are the values that stack_access takes as its opcode, and it
// builds a load for anything other than OP_STACK_STORE.
enum {
    OP_FLOAT_MOVE = 48,
    OP_INT_MOVE = 123,
    OP_IADD = 64,
    OP_STACK_LOAD = 392,
    OP_STACK_STORE = 448,
    OP_WRITEOUT = 775,
    REG_STACK = 49,
    FEATURE_OUTPUT_MODE = 2
};

// A null node means the block binds no output of that kind; cg_add_output_writes then adds nothing
// for it.
struct output_value {
    ir_node *node;
    const uint8_t *lanes;
};

// The colour (location 0) and the two classified location-1 values; the
// last binding of each kind wins.
void output_bindings_by_kind(const ir_block *b, output_value *colour, output_value *first, output_value *second)
{
    *colour = *first = *second = {nullptr, nullptr};
    // Location 1 is split by the first lane: 0 or 1 goes to *first and 2 to *second. A binding
    // there with first lane 3, or one at a higher location, matches no branch and is ignored.
    for (const ir_output_binding *o = b->outputs; o; o = o->next) {
        if (o->location == 0)
            *colour = {o->node, o->lanes};
        else if (o->location == 1 && o->lanes[0] <= 1)
            *first = {o->node, o->lanes};
        else if (o->location == 1 && o->lanes[0] == 2)
            *second = {o->node, o->lanes};
    }
}

bool is_float(const ir_node *n)
{
    return n && ir_type_kind(n->type) == IR_KIND_FLOAT;
}

// Looks at element 0 alone, and answers false for a null node.
bool is_zero_constant(const ir_node *n)
{
    return n && n->opcode == IR_OP_CONSTANT && ir_constant_element(n, 0) == 0;
}

// Takes a null instruction so that callers can nest the creating call and test one result: 0 then
// means the allocation failed and the word is unchanged. Otherwise the instruction's units, the
// word's slot and slot_mask are set together. A previous occupant of the slot is replaced, so the
// caller picks the unit.
int32_t put(instruction_word *w, uint32_t unit, gpu_instr *i)
{
    if (!i)
        return 0;
    i->units = unit;
    *word_slot_for_unit(w, unit) = i;
    w->slot_mask |= unit;
    return 1;
}

// A null `before` appends at the block's tail, which also covers an empty block. The new word is
// created with the index of `before`, or 0 when appended, and nothing is renumbered here, so
// indices are not unique afterwards.
instruction_word *insert_word_before(mem_pool *pool, ir_block *b, instruction_word *before, uint32_t kind)
{
    cg_block_fields *bf = cg_block_of(b);
    instruction_word *w = instruction_word_create(pool, kind, before ? before->index : 0, before);
    if (!w)
        return nullptr;
    w->next = before;
    w->prev = before ? before->prev : bf->word_tail;
    if (w->prev)
        w->prev->next = w;
    else
        bf->word_head = w;
    if (before)
        before->prev = w;
    else
        bf->word_tail = w;
    return w;
}

swizzle_mask four_lanes()
{
    swizzle_mask m;
    swizzle_fill_unused(&m);
    for (uint8_t i = 0; i < 4; ++i)
        m.lanes[i] = i;
    return m;
}

// A whole register through temporary `temp` (32 or 33).
gpu_instr *save_move(mem_pool *pool, int32_t reg, int32_t temp)
{
    gpu_instr *i = gpu_instr_create(pool, 0, OP_INT_MOVE, 0);
    if (!i)
        return nullptr;
    i->op_size = i->dest_size = SIZE_32;
    i->dest_reg = temp;
    i->dest_lanes = four_lanes();
    i->word_kind = WORD_KIND_ARITH;
    gpu_operand &op = i->operands[1];
    op.used = 1;
    op.reg = reg;
    op.size = SIZE_32;
    op.swizzle = i->dest_lanes;
    // Integer moves carry modifier 8 on the source, as in cg_output_placeholder, where the float
    // move has 0.
    op.modifier = 8;
    return i;
}

// A stack access of one whole register at `offset`: a store of `reg`
// (opcode 448) or a load into it (opcode 392).
gpu_instr *stack_access(mem_pool *pool, int32_t opcode, int32_t reg, int32_t offset)
{
    gpu_instr *i = gpu_instr_create(pool, 0, opcode, 0);
    if (!i)
        return nullptr;
    i->word_kind = WORD_KIND_LS;
    i->op_size = i->dest_size = SIZE_32;
    i->dest_lanes = four_lanes();
    gpu_operand &base = i->operands[0];
    base.used = 1;
    base.reg = REG_STACK;
    base.size = SIZE_64;
    // The 64-bit base address is read from lane 1 of the stack register; `offset` is added as a
    // constant.
    base.swizzle.lanes[0] = 1;
    base.index_scale = 1;
    base.const_offset = offset;
    // The register is a source for a store, in operand 2, but the destination for a load. Both
    // cover the same four 32-bit lanes, 16 bytes in all.
    if (opcode == OP_STACK_STORE) {
        gpu_operand &v = i->operands[2];
        v.used = 1;
        v.reg = reg;
        v.size = SIZE_32;
        v.swizzle = i->dest_lanes;
    } else {
        i->dest_reg = reg;
    }
    return i;
}

// A blend shader that keeps its inputs saves registers 1 to n - 1 at its
// entry and restores them before every writeout that does not end it.
int32_t save_blend_registers(mem_pool *pool, ir_function *function, ir_target *target)
{
    ir_cfg *cfg = function->cfg;
    const cg_cfg_fields *cf = cg_cfg_of(cfg);
    uint32_t n = cf ? cf->regs_used : 0;
    ir_block *entry = cfg->layout_count ? cfg->layout[0] : nullptr;
    // Register 0 is never saved, so with n of 0 or 1 there is nothing to do and no stack is
    // reserved.
    if (n <= 1 || !entry)
        return 1;
    // One 16-byte slot for each saved register: with n = 4, registers 1, 2 and 3 take 48 bytes, at
    // slot + 0, + 16 and + 32.
    int32_t slot = codegen_alloc_stack(function, 16 * (n - 1), 16);
    instruction_word *first = cg_block_of(entry)->word_head;
    instruction_word *moves = nullptr, *stores = nullptr;
    // k is the place within a pair and starts at 2 to force new words at once. With n = 4,
    // register 1 gets k = 0, register 2 gets k = 1, and register 3 finds k = 2, opens a second
    // pair of words and takes k = 0.
    for (uint32_t i = 1, k = 2; i < n; ++i, ++k) {
        if (k == 2) {
            // Both words go before the same original head, so the order is moves, stores, moves,
            // stores, and then the old code. Each store word must stay ahead of the next move
            // word, which reuses the same two temporaries.
            moves = insert_word_before(pool, entry, first, WORD_KIND_ARITH);
            stores = moves ? insert_word_before(pool, entry, first, WORD_KIND_LS) : nullptr;
            if (!stores)
                return 0;
            k = 0;
        }
        int32_t offset = slot + 16 * (int32_t)(i - 1);
        if (!put(moves, k ? UNIT_V1 : UNIT_V0, save_move(pool, (int32_t)i, REG_TEMP_FIRST + (int32_t)k)) ||
            !put(stores, k ? UNIT_LS1 : UNIT_LS0,
                 stack_access(pool, OP_STACK_STORE, REG_TEMP_READ_0 + (int32_t)k, offset)))
            return 0;
    }
    for (uint32_t b = 0; b < cfg->layout_count; ++b) {
        ir_block *block = cfg->layout[b];
        cg_block_fields *bf = cg_block_of(block);
        instruction_word *w = bf ? bf->word_tail : nullptr;
        // The same test picks the exit blocks in cg_guard_fragment_outputs: no writeout follows
        // the shader's end, so nothing is restored there.
        bool exit = block->kind == IR_TERM_BRNDOUT && !block->outputs;
        if (exit || !w || !w->slot_branch || w->slot_branch->opcode != OP_WRITEOUT)
            continue;
        instruction_word *loads = nullptr;
        // Appended behind the writeout's word for now; the writeout itself is moved past them
        // below. Loads write the registers directly, so no temporaries are needed, and two fit in
        // a word.
        for (uint32_t i = 1, k = 2; i < n; ++i, ++k) {
            if (k == 2) {
                if (!(loads = insert_word_before(pool, block, nullptr, WORD_KIND_LS)))
                    return 0;
                k = 0;
            }
            if (!put(loads, k ? UNIT_LS1 : UNIT_LS0,
                     stack_access(pool, OP_STACK_LOAD, (int32_t)i, slot + 16 * (int32_t)(i - 1))))
                return 0;
        }
        // The writeout must remain the block's last instruction, so it moves to a new word after
        // the loads and takes the ends_block mark with it.
        instruction_word *tail = insert_word_before(pool, block, nullptr, WORD_KIND_ARITH);
        if (!tail)
            return 0;
        tail->ends_block = w->ends_block;
        w->ends_block = 0;
        if (!put(tail, UNIT_BRANCH, w->slot_branch))
            return 0;
        // Cleared only after put has read the slot. Slot and mask bit go together, or the writeout
        // would appear in two words.
        w->slot_branch = nullptr;
        w->slot_mask &= ~(uint32_t)UNIT_BRANCH;
        // The new tail word gets its own placeholders, so the output registers stay live up to the
        // moved writeout. is_exit is 0 because this writeout does not end the shader.
        output_value colour, v1a, v1b;
        output_bindings_by_kind(block, &colour, &v1a, &v1b);
        if (!cg_add_output_writes(pool, target, block, tail, 0, colour.node, v1a.node, v1b.node))
            return 0;
    }
    return 1;
}

} // namespace

// Keeps the layout array, the block's layout_index and the arena's vertex list in step. Call it
// with indices 0, 1, 2 and so on without gaps, since each call links to array[index - 1]. The list
// is properly ended after every call.
void cg_append_block(ir_cfg *cfg, ir_block **array, ir_block *block, uint32_t index)
{
    array[index] = block;
    block->layout_index = index;
    graph_vertex *v = &block->vertex;
    v->next = nullptr;
    if (index == 0) {
        v->prev = nullptr;
        cfg->arena->vertex_list = v;
    } else {
        v->prev = &array[index - 1]->vertex;
        array[index - 1]->vertex.next = v;
    }
}

// `inserted` maps a block to the one that is to follow it. Null layout entries are dropped: A,
// null, B with A mapped to X becomes A, X, B with indices 0 to 2. A block placed from the map is
// not itself looked up at that point, so chains are not followed. On failure the old layout is
// untouched.
int32_t cg_relayout_with_inserted(mem_pool *pool, ir_function *function, ptr_map *inserted)
{
    ir_cfg *cfg = function->cfg;
    // Counts keys even if they map to null, so the array may be larger than needed but not too
    // small.
    uint32_t extra = 0;
    for (uint32_t i = 0; i < cfg->layout_count; ++i)
        if (cfg->layout[i] && ptr_map_contains(inserted, cfg->layout[i]))
            ++extra;
    ir_block **array = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * (cfg->layout_count + extra + 1));
    if (!array)
        return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < cfg->layout_count; ++i) {
        ir_block *b = cfg->layout[i];
        if (!b)
            continue;
        cg_append_block(cfg, array, b, n++);
        void *after = nullptr;
        if (ptr_map_find(inserted, b, &after) && after)
            cg_append_block(cfg, array, (ir_block *)after, n++);
    }
    cfg->layout = array;
    cfg->layout_count = n;
    return 1;
}

// Builds a move of a register onto itself, which changes no value but reads and writes the chosen
// lanes. byte_mask has four bits for each 32-bit lane, and any set bit selects the whole lane:
// 0xF000 gives lane 3, 0x00FF gives lanes 0 and 1.
gpu_instr *cg_output_placeholder(mem_pool *pool, int32_t reg, uint32_t byte_mask, int32_t floating)
{
    gpu_instr *i = gpu_instr_new_empty(pool);
    if (!i)
        return nullptr;
    i->opcode = floating ? OP_FLOAT_MOVE : OP_INT_MOVE;
    i->op_size = i->dest_size = SIZE_32;
    i->dest_reg = reg;
    swizzle_fill_unused(&i->dest_lanes);
    for (uint32_t lane = 0; lane < 4; ++lane)
        if ((byte_mask >> (4 * lane)) & 0xF)
            i->dest_lanes.lanes[lane] = (uint8_t)lane;
    gpu_operand &src = i->operands[1];
    src.used = 1;
    src.reg = reg;
    src.size = SIZE_32;
    src.swizzle = i->dest_lanes;
    src.modifier = floating ? 0 : 8;
    i->sub_kind = 1;
    i->word_kind = WORD_KIND_ARITH;
    return i;
}

// `first` occupies all of register 0; `second` and `third` share register 1 with lane 3, which is
// filled only when is_exit is set. On a 0 return the word may already hold some of the
// instructions.
int32_t cg_add_output_writes(mem_pool *pool, ir_target *target, ir_block *block, instruction_word *w,
                             int32_t is_exit, ir_node *first, ir_node *second, ir_node *third)
{
    if (is_exit) {
        if (target->stage == IR_STAGE_FRAGMENT) {
            gpu_instr *i = gpu_instr_new_empty(pool);
            ir_context *c = block->function->module->context;
            // A null k stands for either allocation failing, so one test covers both.
            ir_node *k = i ? ir_new_int_splat(c, block, 0, 1, SIZE_32) : nullptr;
            if (!k)
                return 0;
            i->opcode = OP_IADD;
            i->op_size = i->dest_size = SIZE_32;
            // Lane 3 of register 1, where the writeout's own address lane
            // lives: without a register the word cannot be encoded.
            i->dest_reg = 1;
            swizzle_fill_unused(&i->dest_lanes);
            i->dest_lanes.lanes[3] = 3;
            i->operands[0].used = 1;
            i->operands[0].reg = REG_CALL_SOURCE;
            i->operands[0].size = SIZE_32;
            swizzle_single(&i->operands[0].swizzle, 0);
            i->operands[1].used = 1;
            i->operands[1].const_node = k;
            i->operands[1].size = SIZE_32;
            swizzle_single(&i->operands[1].swizzle, 0);
            i->word_kind = WORD_KIND_ARITH;
            if (!put(w, UNIT_V1, i))
                return 0;
        } else if (!put(w, UNIT_V1, cg_output_placeholder(pool, 1, 0xF000, 1))) {
            return 0;
        }
    }
    // `third` is lane 2 of register 1; a constant zero needs no placeholder.
    if (third && !is_zero_constant(third) && !put(w, UNIT_S0, cg_output_placeholder(pool, 1, 0x0F00, is_float(third))))
        return 0;
    if (first && !put(w, UNIT_V0, cg_output_placeholder(pool, 0, 0xFFFF, is_float(first))))
        return 0;
    if (second) {
        // A scalar takes lane 0 of register 1 when float and lane 1 otherwise; a vector takes
        // both.
        if (ir_type_lanes(second->type) == 1) {
            bool f = is_float(second);
            if (!put(w, UNIT_S1, cg_output_placeholder(pool, 1, f ? 0x000F : 0x00F0, f)))
                return 0;
        } else {
            // The exit's lane 3 instruction, if there is one, already holds UNIT_V1. This is why
            // the is_exit part must run first.
            uint32_t unit = (w->slot_mask & UNIT_V1) ? UNIT_LUT : UNIT_V1;
            if (!put(w, unit, cg_output_placeholder(pool, 1, 0x00FF, 1)))
                return 0;
        }
    }
    return 1;
}

// For each exit block, finds the outputs bound upstream and adds their placeholders to the exit's
// last word. Blend shaders with the feature then get extra work at the entry, chosen by
// switch_words. Returns 0 when memory runs out.
int32_t cg_guard_fragment_outputs(mem_pool *pool, ir_function *function, ir_target *target)
{
    uint32_t hw = ir_target_hw_id(target);
    bool feature2 = hw_has_feature(hw, FEATURE_OUTPUT_MODE) != 0;
    bool blend = target->stage == IR_STAGE_BLEND;
    ir_module *m = function->module;
    bool output_mode = feature2 && (blend || !ir_meta_get_bool(m->meta, "gles.noblendshader"));
    ir_cfg *cfg = function->cfg;
    for (uint32_t i = cfg->layout_count; i-- > 0;) {
        ir_block *exit = cfg->layout[i];
        if (!exit || exit->kind != IR_TERM_BRNDOUT || exit->outputs)
            continue;
        // Up the first predecessors to the block that binds the outputs.
        ir_block *supplier = exit;
        // The step limit ends the walk when the first predecessors form a cycle. If no binding
        // block is reached, all three outputs stay null.
        for (uint32_t steps = 0; supplier && !supplier->outputs && steps <= cfg->layout_count; ++steps)
            supplier = supplier->preds ? ir_edge_source_block(supplier->preds) : nullptr;
        output_value colour, v1a, v1b;
        if (supplier)
            output_bindings_by_kind(supplier, &colour, &v1a, &v1b);
        else
            colour = v1a = v1b = {nullptr, nullptr};
        instruction_word *w = cg_block_of(exit)->word_tail;
        if (!w && !(w = insert_word_before(pool, exit, nullptr, WORD_KIND_ARITH)))
            return 0;
        if (!cg_add_output_writes(pool, target, exit, w, output_mode, colour.node, v1a.node, v1b.node))
            return 0;
        // Lane 3 of register 1 is also held in the supplier's last word, unless its flag_byte and
        // switch_words[0] are both set.
        if (blend && feature2 && supplier && (!supplier->flag_byte || !target->switch_words[0])) {
            instruction_word *sw = cg_block_of(supplier)->word_tail;
            if (sw && !put(sw, UNIT_V1, cg_output_placeholder(pool, 1, 0xF000, 1)))
                return 0;
        }
    }
    if (!(blend && feature2))
        return 1;
    // Without switch_words[0] no registers are saved; at most one placeholder is added, depending
    // on the load/store instruction that opens the entry block.
    if (!target->switch_words[0]) {
        ir_block *entry = cfg->entry;
        instruction_word *first = entry ? cg_block_of(entry)->word_head : nullptr;
        gpu_instr *ls = first ? first->slot_ls0 : nullptr;
        if (!target->switch_words[1] || !ls)
            return 1;
        bool wanted = ls->opcode == 4280 || ls->opcode == 4282;
        if (ls->opcode == 414) {
            uint32_t operands = 0;
            for (const gpu_operand &o : ls->operands)
                operands += o.used ? 1 : 0;
            uint32_t descriptor = ls->operands[0].const_node ? (uint32_t)ir_constant_element(ls->operands[0].const_node, 0)
                                                             : 0;
            bool known = descriptor == 96 || descriptor == 98 || (descriptor >= 100 && descriptor <= 103);
            // Opcode 414 is passed over only if operand 0 is the sole one used, has no register
            // and its constant is not in the list: 99 is passed over, 100 is not. A missing
            // constant counts as 0, which is not in the list.
            wanted = !(operands == 1 && ls->operands[0].reg < 0 && !known);
        }
        if (!wanted)
            return 1;
        // Goes ahead of the entry's first word and covers lane 0 of register 0.
        instruction_word *w = insert_word_before(pool, entry, first, WORD_KIND_ARITH);
        return w && put(w, UNIT_S0, cg_output_placeholder(pool, 0, 0x000F, 1));
    }
    return save_blend_registers(pool, function, target);
}
