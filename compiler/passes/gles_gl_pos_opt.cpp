// Recognises a transform-feedback position computed as a plain matrix times
// attribute product, so that it can be computed outside the shader; the IR
// is left as it is.
#include <cstring>

#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

// A column is four 32-bit floats, so column k starts at byte 16 * k.
enum : uint32_t { COLUMN_BYTES = 16 };

// What the product is made of; every part must name the same two symbols,
// or the position is not that product.
struct pos_match {
    ir_symbol *matrix;
    ir_symbol *attribute;
};

// The first call records the symbol and later calls must name the same one, which ties all the
// terms to one matrix and one attribute.
bool same_or_first(ir_symbol **seen, ir_symbol *symbol)
{
    if (*seen && *seen != symbol)
        return false;
    *seen = symbol;
    return true;
}

bool gl_pos_column_load(const ir_node *n, uint32_t k, pos_match *m)
{
    if (!n || n->opcode != IR_OP_LOAD || n->type != IR_TYPE_FLOAT32X4)
        return false;
    const ir_node *address = ir_node_operand(n, 0);
    // Column 0 is loaded from the symbol's own address, with no ADD. Column 2, for example, needs
    // an ADD whose second operand is the constant 32.
    if (k > 0) {
        if (!address || address->opcode != IR_OP_ADD || ir_node_operand_count(address) != 2)
            return false;
        const ir_node *offset = ir_node_operand(address, 1);
        if (offset->opcode != IR_OP_CONSTANT || ir_constant_element(offset, 0) != COLUMN_BYTES * k)
            return false;
        address = ir_node_operand(address, 0);
    }
    ir_symbol *s = pass_addr_of_symbol(address);
    // Symbols filled by the pilot shader are refused: their contents are produced by another entry
    // point, so they cannot stand for the matrix.
    if (!s || s->address_space != IR_SPACE_UNIFORM || (s->flag_byte & PASS_SYMBOL_PILOT_WRITTEN))
        return false;
    return same_or_first(&m->matrix, s);
}

// One term is column k times the attribute's component k copied to four lanes; for k = 1 that is
// the column at byte 16 times lanes 1,1,1,1. The column must be the first factor.
bool gl_pos_term(const ir_node *n, uint32_t k, uint32_t components, pos_match *m)
{
    if (!n || n->opcode != IR_OP_FMUL || ir_node_operand_count(n) != 2 ||
        !gl_pos_column_load(ir_node_operand(n, 0), k, m))
        return false;
    const ir_node *lane = ir_node_operand(n, 1);
    if (lane->opcode != IR_OP_SWIZZLE || ir_type_lanes(lane->type) < 4)
        return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (lane->payload.lanes[i] != k)
            return false;
    const ir_node *load = ir_node_operand(lane, 0);
    // The width must match exactly, so a 3-component attribute cannot pass as a 4-component one.
    if (load->opcode != IR_OP_FLOAD || load->type != ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, components))
        return false;
    ir_symbol *s = pass_addr_of_symbol(ir_node_operand(load, 0));
    if (!s || s->address_space != IR_SPACE_ATTRIBUTE_PRIMARY)
        return false;
    return same_or_first(&m->attribute, s);
}

// Gives null for anything but a two-operand FADD, so the nested calls in gl_pos_match fail quietly
// on a tree of another shape.
const ir_node *fadd_operand(const ir_node *n, uint32_t i)
{
    return n && n->opcode == IR_OP_FADD && ir_node_operand_count(n) == 2 ? ir_node_operand(n, i) : nullptr;
}

// kind 0: four terms of a 4-component attribute; kind 1: three terms of a
// 3-component attribute plus the fourth column (w taken as 1).
bool gl_pos_match(const ir_node *v, uint32_t kind, pos_match *m)
{
    *m = {};
    uint32_t components = kind == 0 ? 4 : 3;
    // Only the left-leaning sum ((t0 + t1) + t2) + last is recognised; the same terms grouped or
    // ordered differently do not match.
    const ir_node *a = fadd_operand(v, 0), *last = fadd_operand(v, 1);
    const ir_node *b = fadd_operand(a, 0), *t2 = fadd_operand(a, 1);
    const ir_node *t0 = fadd_operand(b, 0), *t1 = fadd_operand(b, 1);
    bool tail = kind == 0 ? gl_pos_term(last, 3, components, m) : gl_pos_column_load(last, 3, m);
    return tail && gl_pos_term(t2, 2, components, m) && gl_pos_term(t1, 1, components, m) &&
           gl_pos_term(t0, 0, components, m);
}

} // namespace

int32_t gles_gl_pos_opt(pass_context *p)
{
    ir_meta_dict *meta = p->module->meta;
    for (ir_block *b = ir_function_first_block(p->function); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        // Only the first store to the position symbol in each block is examined.
        ir_node *store = nullptr;
        while (ir_node *n = ir_node_iter_next(&it)) {
            ir_symbol *s = n->opcode == IR_OP_FSTORE ? pass_addr_of_symbol(ir_node_operand(n, 0)) : nullptr;
            if (s && s->name && strcmp(s->name, "gl_vorn_XFB_Position") == 0) {
                store = n;
                break;
            }
        }
        if (!store || ir_node_operand_count(store) < 2)
            continue;
        const ir_node *v = ir_node_operand(store, 1);
        pos_match m;
        // At most one kind can match, since the last addend must be an FMUL for kind 0 and a LOAD
        // for kind 1.
        for (uint32_t kind = 0; kind < 2; ++kind) {
            if (!gl_pos_match(v, kind, &m))
                continue;
            // A full match has set both symbols, so neither pointer is null here; only their names
            // may be.
            if (!ir_meta_set_int(meta, "gles.gl_pos_kind", kind) ||
                !ir_meta_set_string(meta, "gles.gl_pos_sym_A", m.matrix->name ? m.matrix->name : "") ||
                !ir_meta_set_string(meta, "gles.gl_pos_sym_B", m.attribute->name ? m.attribute->name : ""))
                return 0;
        }
    }
    return 1;
}
