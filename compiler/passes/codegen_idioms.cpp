// Code-generation idioms: node patterns rewritten into the forms the code
// generator has cheap instructions for — scalar address arithmetic, uniform
// loads with an explicit buffer and offset, loads that extend, texture
// reads with a built-in clamp, paired half-precision dot products — and a
// few local cleanups. Old nodes are left for the runner's sweep.
#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

// Marks a result lane with no source lane, in the 16-byte maps that swizzle() packs and in the
// selectors of a VECTOR_COMBINE.
enum : uint8_t { UNUSED = 255 };
// SCALARISE_DEPTH bounds the recursion of idiom_scalarise_lane, which falls back to a plain lane
// extraction past that depth.
enum : uint32_t { RESOURCE_REFERENCED = 1u << 2, ROUND_NEAREST_EVEN = 3, SCALARISE_DEPTH = 64 };

// State of one run over one function. The lane tables persist for the whole run, so a lane asked
// for twice yields the same node.
struct idiom_state {
    ir_context *c;
    mem_pool *pool;
    ptr_map lanes;  // node -> table of its one-lane values, one entry per lane
    // Set once a scalarising walk has gone through an ADD or a MUL. scalar_address_lanes clears
    // both before each walk, so a walk recomputes at most one of each.
    bool add_done, mul_done;
};

uint32_t lanes_of(const ir_node *n) { return ir_type_lanes(n->type); }
uint32_t class_of(const ir_node *n) { return ir_type_size_class(n->type); }
ir_type one_lane(ir_type t) { return ir_type_with_lanes(t, 1); }
// Gives null past the last operand, and is() accepts null, so patterns can be tested as nested
// calls without checking the operand count first.
ir_node *operand(const ir_node *n, uint32_t i) { return i < ir_node_operand_count(n) ? ir_node_operand(n, i) : nullptr; }
bool is(const ir_node *n, uint32_t op) { return n && n->opcode == op; }

ir_node *swizzle(ir_context *c, ir_block *b, ir_type t, const uint8_t map[16], ir_node *x)
{
    uint64_t lo, hi;
    pass_pack_lane_map(t, map, &lo, &hi);
    return ir_new_swizzle(c, b, t, lo, hi, x);
}

// Finds or creates the table of x. A type that reports zero lanes still gets one entry. Null means
// the pool or the map failed.
ir_node **lane_table(idiom_state *s, ir_node *x)
{
    void *found = nullptr;
    if (ptr_map_find(&s->lanes, x, &found))
        return (ir_node **)found;
    uint32_t n = lanes_of(x) ? lanes_of(x) : 1;
    ir_node **table = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * n);
    if (!table || !ptr_map_insert(&s->lanes, x, table))
        return nullptr;
    // A null entry means "not built yet", so the table must be cleared before a caller reads it.
    memset(table, 0, sizeof(ir_node *) * n);
    return table;
}

// Overwrites any earlier value for the lane. The index is not checked here: k must be below the
// lane count of x.
int32_t idiom_lane_memo_store(idiom_state *s, ir_node *x, uint32_t k, ir_node *value)
{
    ir_node **table = lane_table(s, x);
    if (!table)
        return 0;
    table[k] = value;
    return 1;
}

// Gives lane k of x as a one-lane value. A one-lane x is its own result, whatever k is; otherwise
// a SWIZZLE whose lane 0 reads lane k is built once and remembered. It sits in the block of x, not
// of the user, so users in different blocks can share it.
ir_node *idiom_extract_lane(idiom_state *s, ir_node *x, uint32_t k)
{
    if (lanes_of(x) == 1)
        return x;
    ir_node **table = lane_table(s, x);
    if (!table)
        return nullptr;
    if (table[k])
        return table[k];
    uint8_t map[16];
    memset(map, UNUSED, 16);
    map[0] = (uint8_t)k;
    ir_node *lane = swizzle(s->c, x->block, one_lane(x->type), map, x);
    if (lane)
        table[k] = lane;
    return lane;
}

// Makes a one-lane constant from element i of k, cut to the width of t. A 16-bit t keeps the low
// 16 bits of the element, so 0x12345 would become 0x2345. Size classes other than 8, 16 and 32
// bits take the 64-bit path.
ir_node *element_constant(idiom_state *s, ir_block *b, ir_type t, const ir_node *k, uint32_t i)
{
    uint64_t v = ir_constant_element(k, i);
    switch (ir_type_size_class(t)) {
    case IR_SIZE_8: {
        uint8_t x = (uint8_t)v;
        return ir_new_constant_u8(s->c, b, t, 1, &x);
    }
    case IR_SIZE_16: {
        uint16_t x = (uint16_t)v;
        return ir_new_constant_u16(s->c, b, t, 1, &x);
    }
    case IR_SIZE_32: {
        uint32_t x = (uint32_t)v;
        return ir_new_constant_u32(s->c, b, t, 1, &x);
    }
    default:
        return ir_new_constant_u64(s->c, b, t, 1, &v);
    }
}

// Computes lane k of x from scalars by moving the lane choice up through the operands. For x =
// ADD(SWIZZLE(w, lanes 2,0), <16,32>) and k = 1, the constant gives 32, the swizzle maps lane 1 to
// lane 0 of w, and the result is ADD(w lane 0, 32). Wherever the walk cannot continue it ends in
// idiom_extract_lane. Null means an allocation failed.
ir_node *idiom_scalarise_lane(idiom_state *s, ir_node *x, uint32_t k, uint32_t depth = 0)
{
    // A lane beyond the width of x falls back to lane 0 instead of reading past the lane table.
    if (depth > SCALARISE_DEPTH || k >= lanes_of(x))
        return idiom_extract_lane(s, x, k < lanes_of(x) ? k : 0);
    ir_node *v = nullptr, *constant = nullptr;
    uint32_t op = x->opcode;
    if ((op == IR_OP_ADD || op == IR_OP_MUL) && ir_node_operand_count(x) == 2) {
        ir_node *a = ir_node_operand(x, 0), *b = ir_node_operand(x, 1);
        // A reference, so that setting it below uses up the walk's single ADD or MUL. A second one
        // of the same kind, or one without a constant operand, is extracted as it stands.
        bool &done = op == IR_OP_ADD ? s->add_done : s->mul_done;
        if ((!is(a, IR_OP_CONSTANT) && !is(b, IR_OP_CONSTANT)) || done)
            return idiom_extract_lane(s, x, k);
        done = true;
        // The constant may be either operand. The rebuilt node always has it second, which is fine
        // because ADD and MUL commute.
        v = is(a, IR_OP_CONSTANT) ? b : a;
        constant = is(a, IR_OP_CONSTANT) ? a : b;
    } else if ((op == IR_OP_SEXT || op == IR_OP_ZEXT || op == IR_OP_SWIZZLE) && ir_node_operand_count(x) >= 1 &&
               class_of(ir_node_operand(x, 0)) != IR_SIZE_8) {
        v = ir_node_operand(x, 0);
    } else {
        return idiom_extract_lane(s, x, k);
    }
    // A swizzle needs no node of its own: its map only renames the lane to look for in the source.
    // An unused lane has no source to follow, so it is extracted from the swizzle itself.
    if (op == IR_OP_SWIZZLE) {
        uint8_t lane = x->payload.lanes[k];
        return lane == UNUSED ? idiom_extract_lane(s, x, k) : idiom_scalarise_lane(s, v, lane, depth + 1);
    }
    ir_node **table = lane_table(s, x);
    if (!table)
        return nullptr;
    // The table is shared with idiom_extract_lane, so a lane that was extracted earlier comes back
    // in that form and is not recomputed.
    if (table[k])
        return table[k];
    ir_node *q = idiom_scalarise_lane(s, v, k, depth + 1);
    if (!q)
        return nullptr;
    ir_type t = one_lane(x->type);
    ir_node *r;
    if (constant) {
        // The scalar operation and its constant go into the block of their input q, which may
        // differ from the block of x.
        ir_node *element = element_constant(s, q->block, t, constant, k);
        r = element ? ir_new_op2(s->c, q->block, op, t, q, element) : nullptr;
    } else {
        r = ir_new_op1(s->c, q->block, op, t, q);
    }
    if (r && !idiom_lane_memo_store(s, x, k, r))
        return nullptr;
    return r;
}

// A pending substitution. They are queued during the walk and applied after it, because the walk
// reads the use lists that a substitution changes.
struct replacement {
    replacement *next;
    ir_node *from, *to;
};

// One-lane address parts feeding a pointer ADD are computed on scalars.
int32_t scalar_address_lanes(idiom_state *s, ir_function *f)
{
    // From each SWIZZLE the walk follows SEXT and ZEXT users down to a pointer ADD. When it finds
    // one, the lane the swizzle picks is recomputed from scalars and a replacement is queued;
    // other swizzles stay as they are.
    replacement *head = nullptr, **tail = &head;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next) {
            if (n->opcode != IR_OP_SWIZZLE)
                continue;
            ir_node *cur = n;
            bool done = false;
            while (!done && lanes_of(cur) < 2 && cur->payload.lanes[0] != UNUSED && cur->users) {
                ir_node *src = operand(cur, 0);
                // Stops where a scalar form is not wanted: a swizzle of a value that already has
                // one lane, a 16-bit source of more than four lanes, or a byte source.
                if (!src || (cur->opcode == IR_OP_SWIZZLE && lanes_of(src) == 1) ||
                    (class_of(src) == IR_SIZE_16 && lanes_of(src) > 4) || class_of(src) == IR_SIZE_8)
                    break;
                ir_node *next = nullptr;
                // The first match in use-list order decides: a pointer ADD finishes the search,
                // while an extension becomes the next node to look below.
                for (ir_edge *e = cur->users; e && !next && !done; e = e->next_out) {
                    ir_node *u = ir_edge_target_node(e);
                    if (u->opcode == IR_OP_ADD && ir_type_kind(u->type) == IR_KIND_POINTER) {
                        s->add_done = s->mul_done = false;
                        // Starts from the swizzle n, not from cur, so extensions between n and the
                        // ADD stay in place and simply receive the scalar input.
                        ir_node *r = idiom_scalarise_lane(s, ir_node_operand(n, 0), n->payload.lanes[0]);
                        // A failed scalarisation and a failed allocation both leave cell null, and
                        // both fail the pass.
                        replacement *cell = r ? (replacement *)pool_alloc(s->pool, sizeof(replacement)) : nullptr;
                        if (!cell)
                            return 0;
                        *cell = {nullptr, n, r};
                        *tail = cell;
                        tail = &cell->next;
                        done = true;
                    } else if (u->opcode == IR_OP_SEXT || u->opcode == IR_OP_ZEXT) {
                        next = u;
                    }
                }
                if (!next)
                    break;
                cur = next;
            }
        }
    // A scalar result whose type differs from the swizzle's cannot stand in for it, so that entry
    // is dropped and the new nodes stay without these users.
    for (replacement *r = head; r; r = r->next)
        if (r->from != r->to && r->from->type == r->to->type)
            ir_node_replace_uses(r->from, r->to);
    return 1;
}

uint32_t address_space_of(const ir_node *address)
{
    // Anything but a pointer gives ~0u in place of an address space, so callers can compare
    // without checking the kind first.
    return ir_type_kind(address->type) == IR_KIND_POINTER ? ir_type_address_space(address->type) : ~0u;
}

// Joins a load and the extension of its value into one extending load. It returns ext itself when
// the pair does not qualify, null on failure, and otherwise the new load for the caller to put in
// place of ext.
ir_node *idiom_fuse_load_extend(ir_context *c, ir_node *load, ir_node *ext, bool sixteen)
{
    ir_node *address = operand(load, 0);
    // Uniform loads are left to rewrite_uniform_load. A load with other users would have to remain
    // beside the fused one, so memory would be read twice.
    if (!address || address_space_of(address) == IR_SPACE_UNIFORM || ir_node_user_count(load) > 1)
        return ext;
    uint32_t op;
    // The flag picks the width that is read, while the result type comes from ext. A byte load
    // widened to 16 bits therefore also uses the LOAD8 opcodes.
    if (ext->opcode == IR_OP_ZEXT)
        op = sixteen ? IR_OP_LOAD16_ZEXT32 : IR_OP_LOAD8_ZEXT32;
    else if (ext->opcode == IR_OP_SEXT)
        op = sixteen ? IR_OP_LOAD16_SEXT32 : IR_OP_LOAD8_SEXT32;
    else
        return ext;
    // Built in the load's block, not the extension's, so that the read does not move to another
    // point of the program.
    ir_node *fused = ir_new_mem_op1(c, load->block, op, ext->type, load->payload.u32[0], address);
    if (!fused)
        return nullptr;
    // An ordered load has a fixed place among the other ordered nodes. The fused load must be
    // pinned in the same block and take over the dependencies, or that order would be lost.
    if (ir_node_is_ordered(load)) {
        ir_node_pin(fused, load->block);
        if (!ir_node_take_dependencies(load, fused))
            return nullptr;
    }
    return fused;
}

// Copies a node and changes only the type of the copy, leaving the original for its other users. A
// failed clone comes back as null.
ir_node *idiom_clone_with_type(ir_node *n, ir_type t)
{
    ir_node *copy = ir_node_clone(n);
    if (copy)
        copy->type = t;
    return copy;
}

// Turns p + (q + constant) into (p + q) + constant, leaving the constant in the outermost ADD: p +
// (i + 16) becomes (p + i) + 16. Bases that are an ALLOCA, OFFSET_OF, ADDR_OF or BUFFER_OF are
// excluded from this.
ir_node *rewrite_pointer_add(ir_context *c, ir_node *n)
{
    ir_node *p = operand(n, 0), *q = operand(n, 1);
    if (!p || !q)
        return n;
    if (is(q, IR_OP_ADD) && is(operand(q, 1), IR_OP_CONSTANT) && !is(p, IR_OP_ALLOCA) && !is(p, IR_OP_OFFSET_OF) &&
        !is(p, IR_OP_ADDR_OF) && !is(p, IR_OP_BUFFER_OF)) {
        ir_node *inner = ir_new_op2(c, n->block, IR_OP_ADD, n->type, p, ir_node_operand(q, 0));
        return inner ? ir_new_op2(c, n->block, IR_OP_ADD, n->type, inner, ir_node_operand(q, 1)) : nullptr;
    }
    // A BUFFER_OF base with a variable offset only has its operands swapped; the sum is the same.
    if (is(p, IR_OP_BUFFER_OF) && !is(q, IR_OP_CONSTANT))
        return ir_new_op2(c, n->block, IR_OP_ADD, n->type, q, p);
    return n;
}

// Accepts null, so the result of only_user can be passed straight in.
bool clamp_user(const ir_node *u)
{
    if (!u)
        return false;
    return (u->opcode == IR_OP_FPTRUNC && u->payload.u32[0] == ROUND_NEAREST_EVEN) || u->opcode == IR_OP_FCLAMP_0_1 ||
           u->opcode == IR_OP_FCLAMP_0_INF || u->opcode == IR_OP_FCLAMP_M1_1;
}

// Counts use edges, not distinct nodes: a node that uses n twice, as in n * n, gives null here.
ir_node *only_user(const ir_node *n)
{
    return n->users && !n->users->next_out ? ir_edge_target_node(n->users) : nullptr;
}

// Handles two shapes. A chain of casts becomes one cast from the innermost source, since only the
// bits matter. An AND of a cast bool and a cast float, read as a float by a clamp or a rounding,
// becomes a MUX that picks the float when the flag is true and 0.0 when it is false.
ir_node *rewrite_bitcast(ir_context *c, ir_node *n)
{
    ir_node *x = operand(n, 0);
    if (!x)
        return n;
    if (is(x, IR_OP_BITCAST)) {
        while (is(x, IR_OP_BITCAST) && operand(x, 0))
            x = ir_node_operand(x, 0);
        return ir_new_op1(c, n->block, IR_OP_BITCAST, n->type, x);
    }
    // Both the cast and the AND must have a single use, so the bitwise form is not still needed by
    // another node once the MUX replaces it.
    if (ir_type_kind(n->type) != IR_KIND_FLOAT || !is(x, IR_OP_AND) || ir_node_operand_count(x) != 2 ||
        !clamp_user(only_user(n)) || !only_user(x))
        return n;
    ir_node *a = ir_node_operand(x, 0), *b = ir_node_operand(x, 1);
    if (!is(a, IR_OP_BITCAST) || !is(b, IR_OP_BITCAST) || !operand(a, 0) || !operand(b, 0))
        return n;
    ir_node *sa = ir_node_operand(a, 0), *sb = ir_node_operand(b, 0);
    // The bool may be on either side of the AND. If neither side is one, flag ends up as sb and
    // the kind test below rejects it.
    ir_node *flag = ir_type_kind(sa->type) == IR_KIND_BOOL ? sa : sb;
    ir_node *value = flag == sa ? sb : sa;
    // The MUX uses the float without a cast, so its type must equal the result type exactly, and
    // the flag needs one lane per result lane.
    if (ir_type_kind(flag->type) != IR_KIND_BOOL || ir_type_kind(value->type) != IR_KIND_FLOAT ||
        lanes_of(flag) != lanes_of(n) || lanes_of(value) != lanes_of(n) || value->type != n->type)
        return n;
    ir_node *zero = ir_new_float_splat(c, n->block, lanes_of(n), class_of(n), 0.0);
    return zero ? ir_new_op3(c, n->block, IR_OP_MUX, n->type, value, zero, flag) : nullptr;
}

// Simplifies a byte round trip, then tries to fuse a scalar extension with the load below it. The
// order of the tests matters, as each one returns.
ir_node *rewrite_extension(ir_context *c, ir_node *n)
{
    ir_node *x = operand(n, 0);
    if (!x)
        return n;
    uint32_t to = class_of(n);
    // Matches a 16-bit truncation cut to 8 bits, zero-extended to 16 and then extended to 32.
    // Masking with 255 gives the same 16-bit value: 0x1234 becomes 0x34 either way. Bit 15 is then
    // clear, so keeping the original opcode works for SEXT as well as ZEXT.
    if (to == IR_SIZE_32 && is(x, IR_OP_ZEXT) && class_of(x) == IR_SIZE_16) {
        ir_node *t8 = operand(x, 0);
        ir_node *t16 = is(t8, IR_OP_ITRUNC) && class_of(t8) == IR_SIZE_8 ? operand(t8, 0) : nullptr;
        if (is(t16, IR_OP_ITRUNC) && class_of(t16) == IR_SIZE_16) {
            uint32_t lanes = lanes_of(t16);
            uint16_t bytes[16];
            // Fills every possible lane, whatever the real width, since the constant takes one
            // element per lane.
            for (uint16_t &v : bytes)
                v = 255;
            ir_node *mask = ir_new_constant_u16(c, n->block, t16->type, lanes, bytes);
            ir_node *low = mask ? ir_new_op2(c, n->block, IR_OP_AND, t16->type, t16, mask) : nullptr;
            return low ? ir_new_op1(c, n->block, n->opcode, n->type, low) : nullptr;
        }
    }
    // The fused loads below produce a single lane; vector extensions stay separate.
    if (lanes_of(n) != 1)
        return n;
    if (to == IR_SIZE_16 && is(x, IR_OP_LOAD))
        return idiom_fuse_load_extend(c, x, n, false);
    if (to != IR_SIZE_32)
        return n;
    // Two extensions of one byte load collapse only if they are of the same kind. With 0x80, SEXT
    // to 16 bits gives 0xFF80 and ZEXT to 32 then gives 0x0000FF80, which neither a sign- nor a
    // zero-extending byte load returns.
    if (class_of(x) == IR_SIZE_16 && ir_node_user_count(x) <= 1 && x->opcode == n->opcode && is(operand(x, 0), IR_OP_LOAD))
        return idiom_fuse_load_extend(c, ir_node_operand(x, 0), n, false);
    // The width of the fused load is the loaded one (a byte load stays a
    // byte load).
    if (is(x, IR_OP_LOAD))
        return idiom_fuse_load_extend(c, x, n, class_of(x) == IR_SIZE_16);
    // The inner extension may already have been fused into a byte load with a narrower result.
    // Extending that the same way only needs the load rebuilt with the wider type.
    if ((n->opcode == IR_OP_ZEXT && is(x, IR_OP_LOAD8_ZEXT32)) || (n->opcode == IR_OP_SEXT && is(x, IR_OP_LOAD8_SEXT32)))
        return idiom_fuse_load_extend(c, x, n, false);
    return n;
}

// Hands a constant to ir_constant_dedupe_lanes once one of its users writes memory. Zero constants
// and constants without such a user are left alone.
ir_node *rewrite_constant(ir_context *c, ir_node *n)
{
    if (ir_node_is_zero(c, n))
        return n;
    for (ir_edge *e = n->users; e; e = e->next_out)
        if (ir_op_writes_memory(ir_edge_target_node(e)))
            return ir_constant_dedupe_lanes(c, n);
    return n;
}

// Gives the combine its own copy of each SWIZZLE operand that has other uses and reads a source
// narrower than the result. The shared swizzle stays for the remaining users.
ir_node *rewrite_vector_combine(ir_context *c, ir_node *n)
{
    uint32_t count = ir_node_operand_count(n);
    // The operand array below holds 16 entries, so larger combines must be turned away here.
    if (count > 16)
        return n;
    ir_node *ops[16];
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        ops[i] = ir_node_operand(n, i);
        ir_node *src = operand(ops[i], 0);
        if (is(ops[i], IR_OP_SWIZZLE) && src && lanes_of(src) < lanes_of(n) && ir_node_user_count(ops[i]) >= 2) {
            if (!(ops[i] = ir_node_clone(ops[i])))
                return nullptr;
            changed = true;
        }
    }
    if (!changed)
        return n;
    uint64_t lo, hi;
    // The selectors name operands by index. Each clone keeps the index of the node it replaces, so
    // they are copied unchanged.
    memcpy(&lo, n->payload.lanes, 8);
    memcpy(&hi, n->payload.lanes + 8, 8);
    return ir_new_vector_combine(c, n->block, n->type, lo, hi, count, ops);
}

// Uses a scalar condition directly where a 32-bit swizzle merely spread it over lanes. For the D3D
// backend, a 32-bit float select is then done on integers.
ir_node *rewrite_mux(ir_context *c, ir_node *n)
{
    ir_node *a = operand(n, 0), *b = operand(n, 1), *cond = operand(n, 2);
    if (!a || !b || !cond)
        return n;
    ir_node *r = n;
    if (is(cond, IR_OP_SWIZZLE) && class_of(cond) == IR_SIZE_32 && operand(cond, 0) &&
        lanes_of(ir_node_operand(cond, 0)) == 1) {
        // cond is updated as well as r, because the D3D form below is built from cond and would
        // otherwise bring the swizzle back.
        cond = ir_node_operand(cond, 0);
        if (!(r = ir_new_op3(c, n->block, IR_OP_MUX, n->type, a, b, cond)))
            return nullptr;
    }
    if (c->backend == IR_BACKEND_D3D && ir_type_kind(r->type) == IR_KIND_FLOAT && class_of(r) == IR_SIZE_32) {
        // Casting both values to integers, selecting and casting back moves the bits unchanged, so
        // the float result is the same.
        ir_type it = ir_type_with_kind(r->type, IR_KIND_INT);
        ir_node *ia = ir_new_op1(c, n->block, IR_OP_BITCAST, it, a);
        ir_node *ib = ia ? ir_new_op1(c, n->block, IR_OP_BITCAST, it, b) : nullptr;
        ir_node *m = ib ? ir_new_op3(c, n->block, IR_OP_MUX, it, ia, ib, cond) : nullptr;
        r = m ? ir_new_op1(c, n->block, IR_OP_BITCAST, n->type, m) : nullptr;
    }
    return r;
}

// Splits a uniform address into a buffer and an offset. A load from ADDR_OF(s) + 16 becomes
// LD_UNIFORM(BUFFER_OF(s), OFFSET_OF(s) + 16). Loads from other address spaces come back
// untouched.
ir_node *rewrite_uniform_load(ir_context *c, ir_node *n)
{
    ir_node *p = operand(n, 0);
    if (!p || address_space_of(p) != IR_SPACE_UNIFORM)
        return n;
    // The default offset type is a one-lane integer as wide as the pointer; it is replaced below
    // when the address already carries an offset.
    ir_type offset_type = ir_type_make(IR_KIND_INT, class_of(p), 1);
    ir_node *buffer, *offset;
    ir_node *base = is(p, IR_OP_ADD) ? operand(p, 0) : p;
    if (is(base, IR_OP_ADDR_OF) && (base == p || operand(p, 1))) {
        ir_symbol *sym = (ir_symbol *)(uintptr_t)base->payload.words[0];
        // An added offset keeps its own type (the lowering gives offsets the
        // pointer's), and the symbol's offset takes it too.
        ir_node *d = base != p ? ir_node_operand(p, 1) : nullptr;
        if (d)
            offset_type = d->type;
        buffer = ir_new_buffer_of(c, p->block, p->type, sym);
        offset = buffer ? ir_new_offset_of(c, p->block, offset_type, sym) : nullptr;
        if (offset && d)
            offset = ir_new_op2(c, n->block, IR_OP_ADD, offset_type, offset, d);
    } else {
        // No symbol is known at the base, so the buffer is zero and the whole pointer serves as
        // the offset.
        buffer = ir_new_zero(c, p->block, offset_type);
        offset = p;
    }
    if (!buffer || !offset)
        return nullptr;
    ir_node *load = ir_new_op2_mod(c, n->block, IR_OP_LD_UNIFORM, n->type, n->payload.u32[0], buffer, offset);
    // As with fused loads, an ordered load passes its dependencies on, so its replacement stays in
    // sequence.
    if (load && ir_node_is_ordered(n) && !ir_node_take_dependencies(n, load))
        return nullptr;
    return load;
}

// Returns n for no change, a new node to put in its place, or null on failure. The caller
// redirects the uses.
ir_node *rewrite(idiom_state *s, ir_node *n)
{
    ir_context *c = s->c;
    switch (n->opcode) {
    case IR_OP_ADD:
        return ir_type_kind(n->type) == IR_KIND_POINTER ? rewrite_pointer_add(c, n) : n;
    case IR_OP_BITCAST:
        return rewrite_bitcast(c, n);
    case IR_OP_ZEXT:
    case IR_OP_SEXT:
        return rewrite_extension(c, n);
    // Changes the symbol, not the node: an ADDR_OF reached by the walk sets the bit in its
    // symbol's flag_byte.
    case IR_OP_ADDR_OF:
        ((ir_symbol *)(uintptr_t)n->payload.words[0])->flag_byte |= RESOURCE_REFERENCED;
        return n;
    case IR_OP_CONSTANT:
        return rewrite_constant(c, n);
    case IR_OP_VECTOR_COMBINE:
        return rewrite_vector_combine(c, n);
    case IR_OP_MUX:
        return rewrite_mux(c, n);
    case IR_OP_LOAD:
        return rewrite_uniform_load(c, n);
    default:
        return n;
    }
}

// Turns combine(u0, u1) * w into combine(u0 * w, u1 * w), each product covering just the lanes
// taken from its part. With selectors 0,0,0,1, the first product computes lanes 0 to 2 and the
// second lane 3. A combine without exactly two operands is left alone, which counts as success.
int32_t idiom_split_writeout_multiply(ir_context *c, ir_node *m, ir_node *combine, ir_node *w, ir_node *ext)
{
    if (ir_node_operand_count(combine) != 2)
        return 1;
    ir_block *b = m->block;
    ir_node *parts[2];
    for (uint32_t k = 0; k < 2; ++k) {
        ir_node *u = ir_node_operand(combine, k);
        // When the combine sat below an FPEXT, each part is extended by itself, since the multiply
        // works at the wider size.
        if (ext && !(u = ir_new_op1(c, b, IR_OP_FPEXT, ir_type_with_size(u->type, class_of(ext)), u)))
            return 0;
        uint8_t map[16];
        memset(map, UNUSED, 16);
        // A combine takes lane i from lane i of the chosen operand, so the map keeps positions and
        // leaves the other part's lanes unused. The same map then picks the matching lanes of w.
        for (uint32_t i = 0; i < lanes_of(m) && i < 16; ++i)
            if (combine->payload.lanes[i] == k)
                map[i] = (uint8_t)i;
        ir_node *lanes = swizzle(c, b, m->type, map, u);
        ir_node *other = lanes ? swizzle(c, b, m->type, map, w) : nullptr;
        if (!other || !(parts[k] = ir_new_op2(c, b, m->opcode, m->type, lanes, other)))
            return 0;
    }
    uint64_t lo, hi;
    // Each product left its lanes where they were, so the original selectors also join the
    // products.
    memcpy(&lo, combine->payload.lanes, 8);
    memcpy(&hi, combine->payload.lanes + 8, 8);
    ir_node *joined = ir_new_vector_combine(c, b, m->type, lo, hi, 2, parts);
    if (!joined)
        return 0;
    ir_node_replace_uses(m, joined);
    return 1;
}

// Second step for each node, run on the result of rewrite(). It edits the graph itself rather than
// returning a replacement, and gives 0 only on failure.
int32_t follow_ups(idiom_state *s, ir_node *n, ptr_set *dots)
{
    ir_context *c = s->c;
    switch (n->opcode) {
    case IR_OP_MUX: {
        ir_node *cond = operand(n, 2);
        // A missing condition is treated as a bool, so the MUX is left alone.
        uint32_t kind = cond ? ir_type_kind(cond->type) : IR_KIND_BOOL;
        if (kind == IR_KIND_BOOL || kind == IR_KIND_INT)
            return 1;
        ir_type it = ir_type_with_kind(cond->type, IR_KIND_INT);
        // A condition that is itself a cast is replaced by one cast from its source, instead of
        // stacking a second cast on top.
        if (is(cond, IR_OP_BITCAST) && operand(cond, 0)) {
            ir_node *r = ir_new_op1(c, cond->block, IR_OP_BITCAST, it, ir_node_operand(cond, 0));
            if (!r)
                return 0;
            ir_node_replace_uses(cond, r);
            return 1;
        }
        ir_node *ic = ir_new_op1(c, n->block, IR_OP_BITCAST, it, cond);
        ir_node *r = ic ? ir_new_op3(c, n->block, IR_OP_MUX, n->type, ir_node_operand(n, 0), ir_node_operand(n, 1), ic)
                        : nullptr;
        if (!r)
            return 0;
        ir_node_replace_uses(n, r);
        return 1;
    }
    case IR_OP_CUBEMAP: {
        // Moves the negation into the sum or product: -(a + b) becomes (-a) + (-b), but -(a * b)
        // becomes (-a) * b, as negating both factors would cancel out. With 2 and 3 these give -5
        // and -6.
        ir_node *neg = operand(n, 0), *y = is(neg, IR_OP_FNEG) ? operand(neg, 0) : nullptr;
        if (!y || ir_node_operand_count(y) != 2 || (y->opcode != IR_OP_FADD && y->opcode != IR_OP_FMUL))
            return 1;
        ir_node *a = ir_node_operand(y, 0), *b = ir_node_operand(y, 1);
        ir_node *na = ir_new_op1(c, y->block, IR_OP_FNEG, a->type, a);
        ir_node *nb = y->opcode == IR_OP_FADD && na ? ir_new_op1(c, y->block, IR_OP_FNEG, b->type, b) : b;
        ir_node *r = na && nb ? ir_new_op2(c, y->block, y->opcode, neg->type, na, nb) : nullptr;
        if (!r)
            return 0;
        ir_node_replace_uses(neg, r);
        return 1;
    }
    case IR_OP_WRITEOUT: {
        ir_node *m = operand(n, 1);
        if (!is(m, IR_OP_FMUL) || ir_node_operand_count(m) != 2)
            return 1;
        // Either factor may be the combine, directly or below an FPEXT. The first that fits is
        // split, and the other factor is w.
        for (uint32_t k = 0; k < 2; ++k) {
            ir_node *f = ir_node_operand(m, k), *ext = nullptr;
            if (is(f, IR_OP_FPEXT) && operand(f, 0)) {
                ext = f;
                f = ir_node_operand(f, 0);
            }
            if (is(f, IR_OP_VECTOR_COMBINE) && ir_node_operand_count(f) == 2)
                return idiom_split_writeout_multiply(c, m, f, ir_node_operand(m, 1 - k), ext);
        }
        return 1;
    }
    case IR_OP_TEX_DELTA:
    case IR_OP_TEX_TEX:
    case IR_OP_TEX_TEX_GRD:
    case IR_OP_TEX_TEX_INDEX: {
        // The clamp moves into the texture read only if it is the sole use, because any other user
        // would then see a clamped value too.
        ir_node *u = only_user(n);
        uint32_t clamp = !u ? 0 : u->opcode == IR_OP_FCLAMP_0_INF ? 1 : u->opcode == IR_OP_FCLAMP_M1_1 ? 2
                                 : u->opcode == IR_OP_FCLAMP_0_1 ? 3 : 0;
        // The texture node takes the clamp's place, so the types must match. Stored codes are 1
        // for zero and up, 2 for -1 to 1, and 3 for 0 to 1.
        if (clamp && u->type == n->type) {
            n->payload.u32[IR_TEX_CLAMP] = clamp;
            ir_node_replace_uses(u, n);
        }
        return 1;
    }
    case IR_OP_DOT3R: {
        ir_node *a = operand(n, 0);
        // Just collected here; pairing waits until the whole block has been walked. Both operands
        // must be the same node, which lets pair_dot_products pass one vector twice.
        if (class_of(n) == IR_SIZE_16 && lanes_of(n) == 4 && is(a, IR_OP_FLD_VAR) && operand(n, 1) == a)
            return ptr_set_insert(dots, n);
        return 1;
    }
    default:
        return 1;
    }
}

// Retypes a copy of a three-lane vector so that it fills four lanes. Other widths pass through
// unchanged.
ir_node *four_lanes(ir_node *v)
{
    return lanes_of(v) == 3 ? idiom_clone_with_type(v, ir_type_with_lanes(v->type, 4)) : v;
}

// Takes the collected dots two at a time and computes each pair with one eight-lane DOT3R_2H. With
// an odd count the last one keeps its original form.
int32_t pair_dot_products(idiom_state *s, ptr_set *dots)
{
    ir_context *c = s->c;
    ptr_set_iter it;
    ptr_set_iter_init(&it, dots);
    for (;;) {
        ir_node *p1 = (ir_node *)ptr_set_iter_next(&it);
        ir_node *p2 = p1 ? (ir_node *)ptr_set_iter_next(&it) : nullptr;
        if (!p2)
            return 1;
        ir_node *v1 = four_lanes(ir_node_operand(p1, 0));
        ir_node *v2 = v1 ? four_lanes(ir_node_operand(p2, 0)) : nullptr;
        if (!v2)
            return 0;
        // The set is filled from a single block, so both dots of a pair live here.
        ir_block *b = p1->block;
        ir_type t8 = ir_type_with_lanes(v1->type, 8);
        uint8_t low[16], high[16], sel[16];
        memset(low, UNUSED, 16);
        memset(high, UNUSED, 16);
        memset(sel, UNUSED, 16);
        // The first vector stays in lanes 0 to 3 and the second moves to lanes 4 to 7, so the
        // selectors read 0,0,0,0,1,1,1,1.
        for (uint32_t i = 0; i < 4; ++i) {
            low[i] = (uint8_t)i;
            high[4 + i] = (uint8_t)i;
            sel[i] = 0;
            sel[4 + i] = 1;
        }
        ir_node *parts[2] = {swizzle(c, b, t8, low, v1), nullptr};
        if (!parts[0] || !(parts[1] = swizzle(c, b, t8, high, v2)))
            return 0;
        uint64_t lo, hi;
        memcpy(&lo, sel, 8);
        memcpy(&hi, sel + 8, 8);
        ir_node *w = ir_new_vector_combine(c, b, t8, lo, hi, 2, parts);
        ir_node *d = w ? ir_new_op2(c, b, IR_OP_DOT3R_2H, ir_type_with_lanes(p1->type, 8), w, w) : nullptr;
        // Lanes 0 to 3 of the result belong to the first dot, so the low map works again. The
        // second dot needs lanes 4 to 7 moved back to 0 to 3.
        ir_node *r1 = d ? swizzle(c, b, p1->type, low, d) : nullptr;
        uint8_t back[16];
        memset(back, UNUSED, 16);
        for (uint32_t i = 0; i < 4; ++i)
            back[i] = (uint8_t)(4 + i);
        ir_node *r2 = r1 ? swizzle(c, b, p1->type, back, d) : nullptr;
        if (!r2)
            return 0;
        ir_node_replace_uses(p1, r1);
        ir_node_replace_uses(p2, r2);
    }
}

} // namespace

// Entry point: returns 1 when done, whether or not anything changed, and 0 on failure, possibly
// with some rewrites already made.
int32_t codegen_idioms(pass_context *pass)
{
    ir_function *f = pass->function;
    idiom_state s = {pass->context, pass->pool, {}, false, false};
    ptr_map_init(&s.lanes, pass->pool, ptr_map_pool_alloc, nullptr);
    // Runs before the main walk, which reshapes the pointer ADDs this search looks for.
    if (!scalar_address_lanes(&s, f))
        return 0;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        // A fresh set for each block keeps dots of different blocks from being paired.
        ptr_set dots;
        ptr_set_init(&dots, pass->pool);
        ir_node_iter nodes;
        if (!ir_node_iter_init(pass->pool, b, &nodes))
            return 0;
        for (ir_node *n = ir_node_iter_next(&nodes); n; n = ir_node_iter_next(&nodes)) {
            ir_node *r = rewrite(&s, n);
            if (!r)
                return 0;
            // Continuing with r lets follow_ups see the new node, for instance a MUX that
            // rewrite_bitcast has just made.
            if (r != n) {
                ir_node_replace_uses(n, r);
                n = r;
            }
            if (!follow_ups(&s, n, &dots))
                return 0;
        }
        if (ptr_set_size(&dots) >= 2 && !pair_dot_products(&s, &dots))
            return 0;
    }
    return 1;
}
