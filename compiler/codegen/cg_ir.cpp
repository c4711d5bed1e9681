/*
 * Links IR nodes and symbols to the code generator and the encoder. A node's annotation hangs off
 * its first stage word, and passes tag what they cache there with run numbers. The opcode choice
 * and the move test both judge one snapshot of a node's facts, while the value counters work on
 * built instructions and words. The remaining helpers are callbacks, gathered into the table
 * through which emission queries the IR.
 */
#include "codegen/cg_ir.h"

#include <atomic>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/qtk2.h"
#include "codegen/hw_opcodes.h"
#include "ir/ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"

node_annot *node_annot_attach(mem_pool *pool, ir_node *node)
{
    node_annot *a = (node_annot *)pool_alloc(pool, sizeof(node_annot));
    // When memory runs out the node keeps the annotation it had, as its stage word is written only
    // at the end.
    if (!a)
        return nullptr;
    a->max_dist = -999999;
    a->min_dist = 9999999;
    // The old annotation must be read before the stage word is overwritten below. Flags, user
    // counts and the scheduler's entry are not carried over.
    if (const node_annot *old = node_annot_of(node)) {
        a->walk_run = old->walk_run;
        a->walk_place = old->walk_place;
        a->walk_ready = old->walk_ready;
        a->rc_run = old->rc_run;
        a->rc_entry = old->rc_entry;
    }
    node->stage_words[0] = (uint64_t)(uintptr_t)a;
    return a;
}

uint64_t cg_next_run_id()
{
    // Compiles may run on several threads at once: the runs number alike.
    static std::atomic<uint64_t> runs{0};
    // Incrementing before returning makes the first number 1, so a run field of 0 names no run.
    return ++runs;
}

namespace {

void gather_facts(const ir_node *node, hw_select_facts *f)
{
    *f = {};
    f->opcode = node->opcode;
    f->type = node->type;
    // Condition and rounding are the same payload word under two names; the snapshot does not
    // decide which one applies to the opcode.
    f->condition = node->payload.u32[0];
    f->rounding = node->payload.u32[0];
    uint32_t count = ir_node_operand_count(node);
    // An operand may be null even when it is counted; its type then stays 0 from the clearing
    // above.
    if (count > 0 && ir_node_operand(node, 0))
        f->operand0_type = ir_node_operand(node, 0)->type;
    if (count > 2 && ir_node_operand(node, 2))
        f->operand2_type = ir_node_operand(node, 2)->type;
    if (node->opcode == IR_OP_MEMORY_FENCE)
        f->fence_bits = node->payload.u32[1];
    const node_annot *a = node_annot_of(node);
    f->uniform_register = a && (a->flags & ANNOT_UNIFORM_REGISTER) ? 1 : 0;
}

} // namespace

int32_t hw_opcode_for_node(const ir_node *node, int32_t *swap)
{
    hw_select_facts f;
    gather_facts(node, &f);
    return hw_opcode_for_facts(&f, swap);
}

int32_t isel_move_opcode(const ir_node *node)
{
    return isel_move_opcode_for_type(node->type);
}

int32_t node_is_move_like(const ir_node *node)
{
    hw_select_facts f;
    gather_facts(node, &f);
    return facts_are_move_like(&f);
}

// A result counts unless it is forwarded or the node is a store. Operands are not compared, so a
// value read twice counts twice: an add of x and x into a register gives 3, and 2 when its result
// is forwarded.
uint32_t instr_value_count(const gpu_instr *instr)
{
    uint32_t n = 0;
    if (instr->node && instr->node->opcode != IR_OP_STORE && instr->dest_reg != REG_FORWARD)
        n = 1;
    for (const gpu_operand &op : instr->operands)
        if (op.used && op.value)
            ++n;
    return n;
}

uint32_t word_value_count(const instruction_word *word)
{
    const gpu_instr *slots[9] = {word->slot_ls0, word->slot_ls1, word->slot_tex, word->slot_v0, word->slot_s0,
                                 word->slot_v1, word->slot_s1, word->slot_lut, word->slot_branch};
    uint32_t n = 0;
    for (const gpu_instr *in : slots)
        if (in)
            n += instr_value_count(in);
    return n;
}

namespace {

uint32_t tex_payload(const ir_node *node, uint32_t index)
{
    return index < 8 ? node->payload.u32[index] : 0;
}

uint64_t constant_element(const ir_node *node, uint32_t index)
{
    return node ? ir_constant_element(node, index) : 0;
}

double constant_element_double(const ir_node *node, uint32_t index)
{
    return node ? ir_constant_element_double(node, index) : 0.0;
}

int32_t node_is_kill(const ir_node *node)
{
    return node->opcode == IR_OP_KILL;
}

int32_t node_is_shared_store(const ir_node *node)
{
    if (node->opcode != IR_OP_STORE || ir_node_operand_count(node) == 0)
        return 0;
    const ir_node *address = ir_node_operand(node, 0);
    uint32_t space = address ? ir_type_address_space(address->type) : 0;
    return space == IR_SPACE_WORKGROUP_LOCAL || space == IR_SPACE_GLOBAL;
}

uint32_t symbol_address_space(const ir_symbol *s)
{
    return s->address_space;
}

uint32_t symbol_semantics(const ir_symbol *s)
{
    return s->semantics;
}

int32_t symbol_is_layout0_block(const ir_symbol *s)
{
    const qtk2_type *t = s->type;
    // Looks through one level only: an element that has a tpar of its own is not opened further.
    if (t && t->tpar)
        t = &t->tpar->element;
    return t && t->tpib && (t->tpib->layout & 3) == 0;
}

code_reloc **symbol_use_list(ir_symbol *s)
{
    // Hands out the address of the field, not its value, so the caller can replace the list's
    // head.
    return (code_reloc **)&s->uses;
}

ir_symbol *symbol_copy(void *user, ir_symbol *s)
{
    cg_emit_user *u = (cg_emit_user *)user;
    void *copy = nullptr;
    // A symbol without a copy gives null, not the symbol itself; so does a missing user or map.
    if (u && u->symbol_copies && ptr_map_find(u->symbol_copies, s, &copy))
        return (ir_symbol *)copy;
    return nullptr;
}

int32_t set_module_flag(void *user, const char *key)
{
    cg_emit_user *u = (cg_emit_user *)user;
    return ir_meta_set_bool(u->module->meta, key, 1);
}

} // namespace

// The table keeps the `user` pointer, so that record must outlive it, and its module must be set
// before set_module_flag is called.
void cg_ir_access_init(emit_ir_access *access, cg_emit_user *user)
{
    *access = {};
    access->tex_payload = tex_payload;
    access->constant_element = constant_element;
    access->constant_element_double = constant_element_double;
    access->node_is_kill = node_is_kill;
    access->node_is_shared_store = node_is_shared_store;
    access->symbol_address_space = symbol_address_space;
    access->symbol_semantics = symbol_semantics;
    access->symbol_is_layout0_block = symbol_is_layout0_block;
    access->symbol_use_list = symbol_use_list;
    access->symbol_copy = symbol_copy;
    access->set_module_flag = set_module_flag;
    access->user = user;
}
