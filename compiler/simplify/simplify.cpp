// The node simplifier's driver and its vector width step: values wider
// than one 128-bit register are cut into per-register pieces.
#include "simplify/simplify.h"

#include <cstring>

#include "ir/ir.h"
#include "simplify/constant_fold.h"
#include "simplify/expand.h"
#include "simplify/simplify_build.h"

namespace {

// Marks a map lane that carries no value. In a SWIZZLE map, entry l names the operand lane read
// into result lane l. In a VECTOR_COMBINE map it names the operand that supplies lane l, taken
// from that operand's own lane l. The splits below rely on both readings.
const uint8_t UNUSED = 255;

// A node built bare, with its payload and operands, then simplified.
ir_node *build(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops,
               const ir_payload *payload)
{
    // A NULL among the operands comes back as NULL from bare and again from simplify_node, so
    // callers need to test only the result. Since the new node is simplified at once, it may
    // itself be split, and what returns need not have opcode op.
    return simplify_node(c, simp::bare(b, op, t, count, ops, payload));
}

ir_payload lane_payload(const uint8_t map[16])
{
    ir_payload p;
    // Clears the whole payload first, so nothing outside the lane map is left indeterminate.
    memset(&p, 0, sizeof p);
    memcpy(p.lanes, map, 16);
    return p;
}

ir_node *swizzle(ir_context *c, ir_block *b, ir_type t, const uint8_t map[16], ir_node *value)
{
    ir_payload p = lane_payload(map);
    return build(c, b, IR_OP_SWIZZLE, t, 1, &value, &p);
}

ir_node *combine(ir_context *c, ir_block *b, ir_type t, const uint8_t map[16], uint32_t count, ir_node *const *ops)
{
    ir_payload p = lane_payload(map);
    return build(c, b, IR_OP_VECTOR_COMBINE, t, count, ops, &p);
}

uint32_t lanes_of(ir_type t)
{
    uint32_t n = ir_type_lanes(t);
    // Lane maps hold 16 entries; the clamp keeps every loop over lanes inside them.
    return n > 16 ? 16 : n;
}

bool is_wide(const ir_node *n) { return n->type != IR_TYPE_VOID && ir_type_is_wide(n->type); }

// Piece i of an operand: a scalar serves every piece.
ir_node *operand_piece(ir_context *c, ir_node *operand, uint32_t i)
{
    return ir_type_lanes(operand->type) < 2 ? operand : wide_vector_extract_piece(c, operand, i);
}

// Applies the same opcode and payload to each piece and joins the results. Conversions stay out
// because operand and result pieces can cover different lanes: with 8 lanes going from 32 to 64
// bits, operand piece 0 holds lanes 0-3 but result piece 0 only lanes 0-1.
ir_node *split_generic(ir_context *c, ir_node *n)
{
    uint32_t count = ir_node_operand_count(n);
    // Memory, texture and side-effect nodes need more than a lane split
    // (addresses, ordering): those are expansion's, not this step's.
    if (count == 0 || count > 3 || ir_op_is_memory_access(n) || ir_op_is_texture(n) || ir_node_has_side_effects(n) ||
        n->opcode == IR_OP_PHI || n->opcode == IR_OP_CALL || ir_op_is_conversion(n))
        return n;
    uint32_t p = vector_piece_count(n->type);
    ir_node *pieces[16];
    for (uint32_t i = 0; i < p; ++i) {
        ir_node *ops[3];
        for (uint32_t k = 0; k < count; ++k) {
            ops[k] = operand_piece(c, ir_node_operand(n, k), i);
            if (!ops[k])
                return nullptr;
        }
        pieces[i] = build(c, n->block, n->opcode, vector_piece_type(n->type, i), count, ops, &n->payload);
        if (!pieces[i])
            return nullptr;
    }
    return wide_vector_combine_pieces(c, n, p, pieces);
}

// Turns an index into a wide value into two narrower lookups: every piece is indexed, the answers
// are gathered in a vector with one lane per piece, and the high part of the index picks among
// them. For 8 lanes of 32 bits and index 6, piece 1 gives its lane 2 and 6 >> 2 = 1 selects that
// answer.
ir_node *split_index(ir_context *c, ir_node *n)
{
    ir_node *x = ir_node_operand(n, 0), *index = ir_node_operand(n, 1);
    uint32_t px = vector_piece_count(x->type), cx = vector_piece_max_lanes(x->type);
    ir_type v = ir_type_with_lanes(n->type, px);
    ir_node *parts[16];
    uint8_t cmap[16];
    memset(cmap, UNUSED, 16);
    for (uint32_t i = 0; i < px; ++i) {
        ir_node *piece = wide_vector_extract_piece(c, x, i);
        if (!piece)
            return nullptr;
        // The index goes to each piece whole, so the split depends on INDEX over a piece using
        // only the low bits of the index.
        ir_node *ops[2] = {piece, index};
        ir_node *e = build(c, n->block, IR_OP_INDEX, n->type, 2, ops, nullptr);
        if (!e)
            return nullptr;
        uint8_t map[16];
        memset(map, UNUSED, 16);
        // Piece i's answer moves to lane i, where the combine map expects to find it.
        map[i] = 0;
        parts[i] = swizzle(c, n->block, v, map, e);
        if (!parts[i])
            return nullptr;
        cmap[i] = (uint8_t)i;
    }
    ir_node *joined = combine(c, n->block, v, cmap, px, parts);
    if (!joined)
        return nullptr;
    // Log2 of the lanes per piece, so that the shift leaves the piece number.
    uint32_t shift = cx == 2 ? 1 : cx == 4 ? 2 : cx == 8 ? 3 : 4;
    ir_node *amount = ir_new_int_splat(c, n->block, shift, 1, ir_type_size_class(index->type));
    if (!amount)
        return nullptr;
    ir_node *sops[2] = {index, amount};
    ir_node *j = build(c, n->block, IR_OP_LSHR, index->type, 2, sops, nullptr);
    if (!j)
        return nullptr;
    ir_node *ops[2] = {joined, j};
    // The joined vector can still be wide: 16 lanes of 64 bits give 8 answers of 64 bits. This
    // INDEX is then split again while being built, with fewer lanes each time.
    return build(c, n->block, IR_OP_INDEX, n->type, 2, ops, nullptr);
}

// True for the form wide_vector_combine_pieces produces, such as 0,0,0,0,1,1,1,1 for 8 lanes of 32
// bits. Leaving that form alone is what ends the recursion, as every split finishes by building
// one. An unused lane fails the test.
bool combine_is_per_piece(const ir_node *n)
{
    uint32_t cpp = vector_piece_max_lanes(n->type), lanes = lanes_of(n->type);
    for (uint32_t l = 0; l < lanes; ++l)
        if (n->payload.lanes[l] != l / cpp)
            return false;
    return true;
}

// Cuts a combine with an arbitrary map into one narrow combine per piece. For each piece, every
// operand is narrowed to the lanes it supplies there, and the piece's section of the map then
// chooses among the narrowed operands.
ir_node *split_combine(ir_context *c, ir_node *n)
{
    ir_type t = n->type;
    uint32_t cpp = vector_piece_max_lanes(t), p = vector_piece_count(t), k = ir_node_operand_count(n);
    if (k == 0 || k > 16)
        return n;
    ir_node *ops[16], *pieces[16];
    for (uint32_t o = 0; o < k; ++o)
        ops[o] = ir_node_operand(n, o);
    for (uint32_t i = 0; i < p; ++i) {
        uint32_t base = i * cpp;
        ir_type pt = vector_piece_type(t, i);
        uint32_t len = lanes_of(pt);
        uint8_t local[16];
        memset(local, UNUSED, 16);
        bool any = false;
        for (uint32_t j = 0; j < len; ++j) {
            local[j] = n->payload.lanes[base + j];
            any |= local[j] != UNUSED;
            // An operand number out of range leaves the node as it was; nodes already built for
            // earlier pieces are simply not used.
            if (local[j] != UNUSED && local[j] >= k)
                return n;
        }
        ir_node *piece;
        if (!any) {
            piece = build(c, n->block, IR_OP_UNDEF, pt, 0, nullptr, nullptr);
        } else {
            ir_node *parts[16];
            for (uint32_t o = 0; o < k; ++o) {
                uint8_t map[16];
                memset(map, UNUSED, 16);
                // Lane j of the piece is lane base + j of the whole value. In piece 1 of 8 lanes
                // of 32 bits, local lane 2 reads operand lane 6.
                for (uint32_t j = 0; j < len; ++j)
                    if (local[j] == o)
                        map[j] = (uint8_t)(base + j);
                parts[o] = swizzle(c, n->block, pt, map, ops[o]);
                if (!parts[o])
                    return nullptr;
            }
            ir_node *joined = combine(c, n->block, pt, local, k, parts);
            if (!joined)
                return nullptr;
            pieces[i] = joined;
            piece = joined;
        }
        if (!piece)
            return nullptr;
        pieces[i] = piece;
    }
    return wide_vector_combine_pieces(c, n, p, pieces);
}

} // namespace

uint32_t vector_piece_max_lanes(ir_type type)
{
    return ir_size_class_max_lanes(ir_type_size_class(type));
}

uint32_t vector_piece_count(ir_type type)
{
    uint32_t c = vector_piece_max_lanes(type);
    // Rounds up, so a partly filled last piece counts: 6 lanes of 32 bits make (6 + 3) / 4 = 2
    // pieces, the second with 2 lanes.
    return (lanes_of(type) + c - 1) / c;
}

uint32_t vector_piece_lanes(ir_type type, uint32_t i)
{
    uint32_t c = vector_piece_max_lanes(type), lanes = lanes_of(type);
    // A piece number past the end has no lanes; testing this first also keeps the unsigned
    // subtraction below from wrapping.
    if (i * c >= lanes)
        return 0;
    return lanes - i * c < c ? lanes - i * c : c;
}

ir_type vector_piece_type(ir_type type, uint32_t i)
{
    if (ir_type_kind(type) == IR_KIND_POINTER)
        return ir_type_make_pointer(ir_type_size_class(type), ir_type_address_space(type));
    return ir_type_with_lanes(type, vector_piece_lanes(type, i));
}

ir_node *wide_vector_extract_piece(ir_context *c, ir_node *value, uint32_t i)
{
    ir_type pt = vector_piece_type(value->type, i);
    uint32_t cpp = vector_piece_max_lanes(value->type);
    uint8_t map[16];
    memset(map, UNUSED, 16);
    for (uint32_t j = 0; j < lanes_of(pt); ++j)
        map[j] = (uint8_t)(i * cpp + j);
    // The piece is built in the block of the value, not in that of the node that wants it.
    return swizzle(c, value->block, pt, map, value);
}

// Widens each piece to the full type with its lanes at their final positions, then combines them
// with a map naming piece i for each of its lanes. The caller's pieces array is overwritten with
// the widened nodes. A NULL piece makes the result NULL.
ir_node *wide_vector_combine_pieces(ir_context *c, ir_node *templ, uint32_t count, ir_node **pieces)
{
    ir_type t = templ->type;
    uint32_t cpp = vector_piece_max_lanes(t);
    uint8_t cmap[16];
    memset(cmap, UNUSED, 16);
    for (uint32_t i = 0; i < count && i < 16; ++i) {
        uint32_t len = vector_piece_lanes(t, i);
        uint8_t map[16];
        memset(map, UNUSED, 16);
        for (uint32_t j = 0; j < len; ++j) {
            map[i * cpp + j] = (uint8_t)j;
            cmap[i * cpp + j] = (uint8_t)i;
        }
        pieces[i] = swizzle(c, templ->block, t, map, pieces[i]);
        if (!pieces[i])
            return nullptr;
    }
    return combine(c, templ->block, t, cmap, count, pieces);
}

// Reduces a swizzle with a wide source or result to moves that each read one source piece and
// write one result piece. Simpler outcomes are tried first: UNDEF when no lane is used, and
// reading past a VECTOR_COMBINE that takes all the wanted lanes from one operand.
ir_node *split_wide_swizzle(ir_context *c, ir_node *s)
{
    ir_node *x = ir_node_operand(s, 0);
    ir_type t = s->type;
    const uint8_t *m = s->payload.lanes;
    uint32_t lanes = lanes_of(t), xlanes = lanes_of(x->type);
    bool x_wide = is_wide(x), s_wide = is_wide(s);
    if (!x_wide && !s_wide)
        return s;
    int first = -1;
    for (uint32_t l = 0; l < lanes; ++l) {
        if (m[l] == UNUSED)
            continue;
        if (m[l] >= xlanes)
            return s;  // a lane past the source: nothing sound to split
        if (first < 0)
            first = (int)l;
    }
    if (first < 0)
        return build(c, s->block, IR_OP_UNDEF, t, 0, nullptr, nullptr);
    if (x->opcode == IR_OP_VECTOR_COMBINE) {
        uint8_t src = x->payload.lanes[m[first]];
        bool one = src != UNUSED && src < ir_node_operand_count(x);
        for (uint32_t l = 0; l < lanes && one; ++l)
            if (m[l] != UNUSED && x->payload.lanes[m[l]] != src)
                one = false;
        if (one) {
            // The map can stay as it is, because a combine takes lane l from lane l of its
            // operand. The node is edited in place and simplified again, since the new source may
            // allow more.
            ir_node_replace_operand(s, 0, ir_node_operand(x, src));
            return simplify_node(c, s);
        }
    }
    uint32_t cpp = vector_piece_max_lanes(t), p = vector_piece_count(t);
    uint32_t pieces_used = 0;
    bool crosses = false;
    for (uint32_t i = 0; i < p; ++i) {
        int from = -1;
        bool any = false;
        for (uint32_t j = 0; j < vector_piece_lanes(t, i); ++j) {
            uint8_t v = m[i * cpp + j];
            if (v == UNUSED)
                continue;
            any = true;
            // The source piece this lane comes from. A result piece reading lanes 3 and 4 of a
            // 32-bit vector draws on pieces 0 and 1, so it crosses.
            int piece = v / cpp;
            if (from >= 0 && from != piece)
                crosses = true;
            from = piece;
        }
        pieces_used += any;
    }
    // One result piece fed by one source piece is already the basic move. The swizzles built below
    // have this form or are all unused, so simplifying them does not split them again.
    if (!crosses && pieces_used <= 1)
        return s;
    ir_node *r[16];
    uint8_t cmap[16];
    memset(cmap, UNUSED, 16);
    for (uint32_t i = 0; i < p; ++i) {
        uint32_t base = i * cpp, len = vector_piece_lanes(t, i);
        for (uint32_t j = 0; j < len; ++j)
            cmap[base + j] = (uint8_t)i;
        // A narrow source is a single piece, so each result piece needs just one swizzle with its
        // share of the map.
        if (!x_wide) {
            uint8_t map[16];
            memset(map, UNUSED, 16);
            for (uint32_t j = 0; j < len; ++j)
                map[base + j] = m[base + j];
            r[i] = swizzle(c, s->block, t, map, x);
        } else {
            // With a wide source, every source piece gets its own swizzle of the lanes it
            // contributes, and a narrow combine merges them. If result lane 0 reads source lane 6
            // of a 32-bit vector, then 6 / 4 = 1, so qmap[0] = 1 and masks[1][0] = 6.
            uint32_t px = vector_piece_count(x->type), cx = vector_piece_max_lanes(x->type);
            ir_type q = vector_piece_type(x->type, 0);
            uint8_t masks[16][16], qmap[16];
            memset(masks, UNUSED, sizeof masks);
            memset(qmap, UNUSED, 16);
            // Lanes with no wanted source default to source lane 0 through part 0, so the merged
            // piece has no unused lanes. Wanted lanes overwrite their qmap entry next.
            for (uint32_t j = 0; j < cx && j < 16; ++j) {
                masks[0][j] = 0;
                qmap[j] = 0;
            }
            for (uint32_t j = 0; j < len; ++j) {
                uint8_t src = m[base + j];
                if (src == UNUSED)
                    continue;
                qmap[j] = (uint8_t)(src / cpp);
                masks[src / cpp][j] = src;
            }
            ir_node *parts[16];
            for (uint32_t k = 0; k < px; ++k) {
                parts[k] = swizzle(c, s->block, q, masks[k], x);
                if (!parts[k])
                    return nullptr;
            }
            ir_node *joined = combine(c, s->block, q, qmap, px, parts);
            if (!joined)
                return nullptr;
            uint8_t map[16];
            memset(map, UNUSED, 16);
            for (uint32_t j = 0; j < len; ++j)
                map[base + j] = (uint8_t)j;
            // Moves the merged piece from lanes 0 and up to its place in the result.
            r[i] = swizzle(c, s->block, t, map, joined);
        }
        if (!r[i])
            return nullptr;
    }
    return combine(c, s->block, t, cmap, p, r);
}

ir_node *split_wide_node(ir_context *c, ir_node *n)
{
    if (n->opcode == IR_OP_INDEX)
        return split_index(c, n);
    if (n->opcode == IR_OP_VECTOR_COMBINE)
        return combine_is_per_piece(n) ? n : split_combine(c, n);
    return split_generic(c, n);
}

ir_node *simplify_vector_node(ir_context *c, ir_node *n)
{
    // Every node passes here and few are wide: the splitting lives apart,
    // so that the test for width costs no more than itself.
    uint32_t op = n->opcode;
    // Swizzles are tested before the result's width because a narrow result can still read a wide
    // source. INDEX likewise is judged by its operand.
    if (op == IR_OP_SWIZZLE)
        return ir_node_operand_count(n) == 1 ? split_wide_swizzle(c, n) : n;
    if (op == IR_OP_INDEX)
        return ir_node_operand_count(n) == 2 && is_wide(ir_node_operand(n, 0)) ? split_wide_node(c, n) : n;
    if (op == IR_OP_SUBVECTOR_UPDATE || !is_wide(n) || op == IR_OP_UNDEF || op == IR_OP_CONSTANT)
        return n;
    return split_wide_node(c, n);
}

namespace {

// Places a replacement and the new nodes it reads, which were appended to
// the block, just before the node they replace, operands first.
void place_before(ir_node *anchor, ir_node *r, uint32_t depth)
{
    // Stops at nodes of other blocks, at those already ahead of the anchor, and at phis, which
    // must stay at the head of their block. The depth test bounds the recursion.
    if (r->block != anchor->block || r->position < anchor->position || r->opcode == IR_OP_PHI ||
        r->list_state == IR_LIST_HOLDER || depth > 64)
        return;
    // Operands move first, so each lands ahead of its reader. Phi inputs are skipped, as they
    // belong to the end of a predecessor and need not precede the reader.
    for (ir_edge *e = r->operands; e; e = e->next_in)
        if (!ir_edge_is_phi_input(e))
            place_before(anchor, ir_edge_source_node(e), depth + 1);
    if (r->position > anchor->position)
        ir_node_move_before(anchor, r);
}

// Puts the replacement in position before redirecting uses, so that readers of n find the new
// value defined ahead of them. NULL passes through with n's uses untouched.
ir_node *finish_step(ir_node *n, ir_node *r)
{
    if (r && r != n) {
        place_before(n, r, 0);
        ir_node_replace_uses(n, r);
    }
    return r;
}

} // namespace

bool simplify_leaves_alone(const ir_node *n)
{
    // No stage has a rule for these opcodes: every dispatch sends them to
    // its default, and with no operands the generic steps (constant
    // folding, width splitting) find nothing either. About a fifth of the
    // nodes of a small shader are such leaves.
    if (n->operands)
        return false;
    switch (n->opcode) {
    case IR_OP_CONSTANT: case IR_OP_ADDR_OF: case IR_OP_BUFFER_OF: case IR_OP_OFFSET_OF: case IR_OP_GETPARAM:
    case IR_OP_ALLOCA:
        return true;
    default:
        return false;
    }
}

// Tries the steps in a fixed order and stops at the first that returns something other than n,
// NULL included. A replacement is not run through the remaining steps here; nodes made by build
// have already been through them. NULL input gives NULL, which lets building calls be chained.
ir_node *simplify_node(ir_context *c, ir_node *n)
{
    if (!n)
        return nullptr;
    if (simplify_leaves_alone(n))
        return n;
    ir_node *r = expand_node(c, n);
    if (r != n)
        return finish_step(n, r);
    r = simplify_vector_node(c, n);
    if (r != n)
        return finish_step(n, r);
    r = constant_fold_node(c, n);
    if (r != n)
        return finish_step(n, r);
    r = algebraic_simplify_node(c, n);
    if (r != n)
        return finish_step(n, r);
    // Late expansion runs only when the context asks for it, and only on nodes that every earlier
    // step left unchanged.
    if (!c->late_expansion)
        return n;
    r = late_expand_node(c, n);
    return r != n ? finish_step(n, r) : n;
}
