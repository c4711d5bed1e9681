// Dead code elimination by demanded lanes: every node learns which of its
// lanes an observable effect needs; private stores nobody reads, dead PHIs
// and dead ordered nodes go, and partly demanded vectors are narrowed.
#include <cstring>

#include "ir/ir.h"
#include "ir/ir_hash.h"
#include "ir/ir_pass.h"
#include "ir/ir_simplify.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"
#include "simplify/simplify.h"
#include "simplify/swizzle_legal.h"

// Returns 1 when narrow() may recompute the node at a smaller lane count. The default case answers
// 1, so an opcode numbered up to IR_OP_TRUNC whose result lanes mix operand lanes has to be listed
// here, or it would be narrowed with the wrong inputs.
int32_t ir_op_is_lanewise(const ir_node *node)
{
    uint32_t op = node->opcode;
    // The range test comes first because the default case below would otherwise accept all the
    // higher opcodes.
    if (op > IR_OP_TRUNC)
        return 0;
    switch (op) {
    case IR_OP_ALL: case IR_OP_ANY: case IR_OP_BCMP_ALL: case IR_OP_BCMP_ALL_2H: case IR_OP_BCMP_ANY:
    case IR_OP_BCMP_ANY_2H: case IR_OP_CL_ALL: case IR_OP_CL_ANY: case IR_OP_FCMP_ALL: case IR_OP_FCMP_ALL_2H:
    case IR_OP_FCMP_ANY: case IR_OP_FCMP_ANY_2H: case IR_OP_ICMP_ALL: case IR_OP_ICMP_ALL_2H: case IR_OP_ICMP_ANY:
    case IR_OP_ICMP_ANY_2H: case IR_OP_ABORT: case IR_OP_BR: case IR_OP_BRD: case IR_OP_BRND: case IR_OP_BRNDOUT:
    case IR_OP_DISCARD: case IR_OP_KILL: case IR_OP_RET: case IR_OP_WRITEOUT: case IR_OP_WRITEOUT_D3D:
    case IR_OP_BITCAST: case IR_OP_ADDR_OF: case IR_OP_BUFFER_OF: case IR_OP_CALL: case IR_OP_CONSTANT:
    case IR_OP_GETPARAM: case IR_OP_GETRESULT: case IR_OP_OFFSET_OF: case IR_OP_PHI: case IR_OP_SWIZZLE:
    case IR_OP_UNDEF: case IR_OP_VA_ARG: case IR_OP_VA_COPY: case IR_OP_VA_END: case IR_OP_VA_START:
    case IR_OP_VECTOR_COMBINE: case IR_OP_SINCOS: case IR_OP_NOT: case IR_OP_FMA: case IR_OP_FMA_DOWN:
    case IR_OP_FMA_TRUNC: case IR_OP_FMA_UP: case IR_OP_FTO16: case IR_OP_FDECODE: case IR_OP_FENCODE:
    case IR_OP_INDEX: case IR_OP_SDECODE: case IR_OP_SENCODE: case IR_OP_SHUFFLE: case IR_OP_SHUFFLE2:
    case IR_OP_SUBVECTOR_UPDATE:
        return 0;
    case IR_OP_ACOS: case IR_OP_ASIN: case IR_OP_ATAN: case IR_OP_ATAN2: case IR_OP_ATAN2PI: case IR_OP_ATANPI:
    case IR_OP_COS: case IR_OP_COS_FAST: case IR_OP_COSPI: case IR_OP_SIN: case IR_OP_SIN_FAST: case IR_OP_SINPI:
    case IR_OP_TAN: case IR_OP_TAN_FAST: case IR_OP_TANPI: case IR_OP_CBRT: case IR_OP_EXP: case IR_OP_EXP10:
    case IR_OP_EXP2: case IR_OP_EXP_FAST: case IR_OP_LOG: case IR_OP_LOG10: case IR_OP_LOG2: case IR_OP_POW:
    case IR_OP_POWN: case IR_OP_POWR: case IR_OP_RSQ: case IR_OP_SQRT: case IR_OP_SQRT_FAST: case IR_OP_MAD24:
    case IR_OP_MUL24: case IR_OP_SABS: case IR_OP_SCLAMP: case IR_OP_SMAD_HI: case IR_OP_SMAD_SAT: case IR_OP_SMAX:
    case IR_OP_SMIN: case IR_OP_UABS: case IR_OP_UCLAMP: case IR_OP_UMAD_HI: case IR_OP_UMAD_SAT: case IR_OP_CL_FMA:
    case IR_OP_CL_FMA_DOWN: case IR_OP_CL_FMA_TRUNC: case IR_OP_CL_FMA_UP: case IR_OP_FABS: case IR_OP_FCLAMP:
    case IR_OP_CL_MIX: case IR_OP_DEGREES: case IR_OP_FMAD: case IR_OP_RADIANS: case IR_OP_ROTATE: case IR_OP_SIGN:
    case IR_OP_SMOOTHSTEP: case IR_OP_STEP:
        // These count as lane-wise up to four result lanes; an 8- or 16-lane version is left
        // whole.
        return ir_type_lanes(node->type) <= 4;
    default:
        return 1;
    }
}

namespace {

const uint8_t UNUSED = SWIZZLE_UNUSED;
const uint32_t kMaxRounds = 64;

// Bit i stands for lane i: four lanes give 0xf, and sixteen or more give 0xffff, the widest mask
// the marks word holds. A null node gives 0. A lane count of 0 or 1 gives 1, so a root handed to
// demand() ends up with a non-zero mask even if it yields no vector.
uint32_t all_lanes(const ir_node *n)
{
    if (!n)
        return 0;
    uint32_t lanes = ir_type_lanes(n->type);
    return lanes <= 1 ? 1 : lanes >= 16 ? 0xffffu : (1u << lanes) - 1;
}

// How propagate() turns the demand on a node's result into the demand on one of its operands.
enum demand_class {
    D_ALL,       // all lanes of every operand
    D_VARYING,   // all lanes of operands 0 and 1
    D_LOAD,      // all of operand 0, the demand to the rest
    D_SAME,      // the demand to every operand
    D_SWIZZLE,
    D_COMBINE,
    D_BITCAST,
    D_CROSS,
    D_FACEFORWARD,
    D_NOTHING,
    D_LANEWISE   // the demand to vector operands, lane 0 of scalars
};

// Opcodes not caught by a case or a range fall to D_LANEWISE. An operation that reads other lanes
// than it writes must therefore be named above the default, or its operands receive too little
// demand and live lanes are dropped.
demand_class demand_class_of(uint32_t op)
{
    switch (op) {
    case IR_OP_ALL: case IR_OP_ANY: case IR_OP_BCMP_ALL: case IR_OP_BCMP_ALL_2H: case IR_OP_BCMP_ANY:
    case IR_OP_BCMP_ANY_2H: case IR_OP_FCMP_ALL: case IR_OP_FCMP_ALL_2H: case IR_OP_FCMP_ANY: case IR_OP_FCMP_ANY_2H:
    case IR_OP_ICMP_ALL: case IR_OP_ICMP_ALL_2H: case IR_OP_ICMP_ANY: case IR_OP_ICMP_ANY_2H: case IR_OP_CL_ALL:
    case IR_OP_CL_ANY: case IR_OP_DISCARD: case IR_OP_KILL: case IR_OP_RET: case IR_OP_WRITEOUT:
    case IR_OP_WRITEOUT_D3D: case IR_OP_FMA: case IR_OP_FMA_DOWN: case IR_OP_FMA_TRUNC: case IR_OP_FMA_UP:
    case IR_OP_INDEX: case IR_OP_SHUFFLE: case IR_OP_SHUFFLE2: case IR_OP_SUBVECTOR_UPDATE: case IR_OP_DISTANCE:
    case IR_OP_DISTANCE_FAST: case IR_OP_DOT: case IR_OP_LENGTH: case IR_OP_LENGTH_FAST: case IR_OP_NORMALIZE:
    case IR_OP_REFLECT: case IR_OP_REFRACT: case IR_OP_CUBEMAP: case IR_OP_MOVDY: case IR_OP_MOVDZ: case IR_OP_MOVDW:
    case IR_OP_TEX_DELTA: case IR_OP_TEX_GRDESC: case IR_OP_TEX_GRDESC_DER: case IR_OP_TEX_TEX:
    case IR_OP_TEX_TEX_GRD: case IR_OP_TEX_TEX_INDEX: case IR_OP_DOT3R: case IR_OP_DOT3R_2H: case IR_OP_EXPFX:
    case IR_OP_FATAN2PI_IT1: case IR_OP_FATAN2_IT1: case IR_OP_FDIV_IT1: case IR_OP_FLUT_IT2: case IR_OP_FPOWN_IT1:
    case IR_OP_FPOWR_IT1: case IR_OP_FPOW_IT1: case IR_OP_FSINCOS_IT1: case IR_OP_FSQRT_IT1: case IR_OP_FSQRT_IT2:
    case IR_OP_REDUCE4: case IR_OP_TEX_MOV_TEX: case IR_OP_CALL: case IR_OP_FDECODE: case IR_OP_FENCODE:
    case IR_OP_SDECODE: case IR_OP_SENCODE: case IR_OP_UDECODE: case IR_OP_UENCODE: case IR_OP_FENCODE_I:
    case IR_OP_SENCODE_I: case IR_OP_UENCODE_I: case IR_OP_ALOAD_EI: case IR_OP_ASTORE: case IR_OP_ASTORE_EI:
    case IR_OP_FLD_TEX: case IR_OP_FST_TEX: case IR_OP_SLD_TEX: case IR_OP_SST_TEX: case IR_OP_ULD_TEX:
    case IR_OP_UST_TEX: case IR_OP_LEA_TEX: case IR_OP_FLOAD_EI: case IR_OP_SLOAD_EI: case IR_OP_ULOAD_EI:
    case IR_OP_FSTORE_EI: case IR_OP_SSTORE_EI: case IR_OP_USTORE_EI: case IR_OP_FSTORE: case IR_OP_SSTORE:
    case IR_OP_USTORE: case IR_OP_STORE: case IR_OP_LD_TILEBUFFER: case IR_OP_LD_TILEBUFFER_RAW:
    case IR_OP_ST_TILEBUFFER: case IR_OP_ST_TILEBUFFER_RAW: case IR_OP_VOLATILE_LOAD: case IR_OP_VOLATILE_STORE:
        return D_ALL;
    case IR_OP_ALD_VAR: case IR_OP_FLD_VAR: case IR_OP_LD_UNIFORM: case IR_OP_SLD_VAR: case IR_OP_ULD_VAR:
        return D_VARYING;
    case IR_OP_ALOAD: case IR_OP_FLOAD: case IR_OP_LOAD: case IR_OP_SLOAD: case IR_OP_ULOAD:
    case IR_OP_LOAD16_SEXT32: case IR_OP_LOAD16_ZEXT32: case IR_OP_LOAD8_SEXT32: case IR_OP_LOAD8_ZEXT32:
        return D_LOAD;
    case IR_OP_PHI:
        return D_SAME;
    case IR_OP_SWIZZLE:
        return D_SWIZZLE;
    case IR_OP_VECTOR_COMBINE:
        return D_COMBINE;
    case IR_OP_BITCAST:
        return D_BITCAST;
    case IR_OP_CROSS:
        return D_CROSS;
    case IR_OP_FACEFORWARD:
        return D_FACEFORWARD;
    case IR_OP_ABORT: case IR_OP_BR: case IR_OP_BRD: case IR_OP_BRND: case IR_OP_BRNDOUT: case IR_OP_ADDR_OF:
    case IR_OP_BUFFER_OF: case IR_OP_CONSTANT: case IR_OP_GETPARAM: case IR_OP_GETRESULT: case IR_OP_OFFSET_OF:
    case IR_OP_UNDEF: case IR_OP_VA_ARG: case IR_OP_VA_COPY: case IR_OP_VA_END: case IR_OP_VA_START:
    case IR_OP_ALLOCA: case IR_OP_MEMCPY: case IR_OP_BARRIER: case IR_OP_MEMORY_FENCE:
    case IR_OP_OSTRAFEN_GET_LOCAL_ID: case IR_OP_OSTRAFEN_GET_GROUP_ID: case IR_OP_OSTRAFEN_GET_GLOBAL_ID:
    case IR_OP_OSTRAFEN_LD_PC:
        return D_NOTHING;
    default:
        // Both range tests rely on the order of the opcode enum. Opcodes inside a range that need
        // another rule, such as a bitcast, are taken by their own case before this point.
        if (op >= IR_OP_FPEXT && op <= IR_OP_ZEXT)
            return D_SAME;
        if (op >= IR_OP_ATOMIC_ADD && op <= IR_OP_ATOMIC_XOR)
            return D_ALL;
        return D_LANEWISE;
    }
}

// One size step of a bitcast's lane demand.
uint32_t convert_demand(uint32_t m, uint32_t from, uint32_t to)
{
    // Each step up one size class halves the lane count. Lanes 1 and 2 (0b0110) touch wide
    // elements 0 and 1, so the result is 0b0011: a wide element is needed when either of its
    // halves is.
    while (from < to) {  // to wider elements: element j from lanes 2j, 2j+1
        uint32_t out = 0;
        for (uint32_t j = 0; j < 8; ++j)
            if (m & (3u << (2 * j)))
                out |= 1u << j;
        m = out;
        ++from;
    }
    // Each step down doubles the lane count: wide lane 1 (0b10) becomes narrow lanes 2 and 3
    // (0b1100). Reading eight lanes is enough, because eight doubled fills the sixteen bits of a
    // mask.
    while (from > to) {
        uint32_t out = 0;
        for (uint32_t j = 0; j < 8; ++j)
            if (m & (1u << j))
                out |= 3u << (2 * j);
        m = out & 0xffffu;
        --from;
    }
    return m;
}

struct dce_state {
    ir_context *c;
    ir_function *f;
    // Backs the work stacks, pointer sets and tables; arrays that grow() outgrows are left in it
    // and not freed one by one.
    mem_pool *pool;
    ptr_map rebuilt;     // node -> its replacement this round
    int32_t kept_mark;   // marks the nodes that are their own replacement
    const ptr_set *muted;  // stores that demand nothing in this analysis
    // Stack shared by clear_marks() and analyse(). Each drains it before returning success, so the
    // next user starts from a count of 0.
    ir_node **work;
    uint32_t count, capacity;
    // Set when a use is redirected or a node is deleted. It is reset at the start of a round and
    // decides whether another one follows.
    int32_t changed;
};

// Doubles an array from the pool, starting at 64 items, and copies the first count items over. On
// failure it returns 0 and leaves the old array and capacity as they were. Pointers and references
// into the old array do not follow the move.
int32_t grow(dce_state *s, void **array, uint32_t *capacity, uint32_t count, uint32_t item)
{
    uint32_t bigger = *capacity ? *capacity * 2 : 64;
    void *grown = pool_alloc(s->pool, (uint64_t)item * bigger);
    if (!grown)
        return 0;
    if (count)
        memcpy(grown, *array, (uint64_t)item * count);
    *array = grown;
    *capacity = bigger;
    return 1;
}

// Nodes visited by one walk: a visit mark of the function's nodes when a
// slot is free (no table to build per walk), else a pointer set.
struct visit_set {
    graph_arena *arena;
    int32_t mark;
    ptr_set set;
    // The set is initialised only when no mark could be taken, so the other methods must test the
    // mark before they touch it.
    explicit visit_set(dce_state *s) : arena(s->f->nodes), mark(graph_mark_begin(s->f->nodes))
    {
        if (mark == GRAPH_MARK_NONE)
            ptr_set_init(&set, s->pool);
    }
    ~visit_set() { graph_mark_end(arena, mark); }
    // A copy would end the same mark twice, and the first end would free the slot while the other
    // walk still uses it.
    visit_set(const visit_set &) = delete;
    visit_set &operator=(const visit_set &) = delete;
    bool contains(ir_node *n) const
    {
        return mark != GRAPH_MARK_NONE ? graph_is_marked(&n->vertex, mark) != 0 : ptr_set_contains(&set, n) != 0;
    }
    // Callers take false as a failure and give up, not as "already present", so they ask
    // contains() first where a node can turn up twice.
    bool insert(ir_node *n)
    {
        if (mark == GRAPH_MARK_NONE)
            return ptr_set_insert(&set, n) != 0;
        graph_set_mark(&n->vertex, mark);
        return true;
    }
};

// The demanded lanes live in the node's marks word (bit 0 is the ordered
// bit), where the code generator reads them as the lanes a value uses.
const uint32_t kLaneShift = 1;
// Bits 1 to 16 of the word, 0x1fffe. set_mask() rewrites just these and keeps the ordered bit and
// whatever lies above.
const uint32_t kLaneBits = 0xffffu << kLaneShift;

uint32_t mask_of(const dce_state *, const ir_node *n)
{
    return (n->flags & kLaneBits) >> kLaneShift;
}

int32_t set_mask(dce_state *, ir_node *n, uint32_t m)
{
    n->flags = (n->flags & ~kLaneBits) | ((m << kLaneShift) & kLaneBits);
    return 1;
}

// A node built during a round may be an existing one handed back by value
// numbering: its demand only grows.
int32_t add_mask(dce_state *s, ir_node *n, uint32_t m)
{
    // Overwriting instead of merging would take away lanes that other users of the shared node
    // still need.
    return set_mask(s, n, mask_of(s, n) | m);
}

// Adds lanes to a node's demand; a node that gained lanes is queued.
int32_t demand(dce_state *s, ir_node *n, uint32_t m)
{
    // Clipping to the node's own lanes lets callers pass a wider mask than the operand has.
    m &= all_lanes(n);
    uint32_t old = mask_of(s, n);
    // Masks only grow during an analysis, so a node gains lanes at most sixteen times and the walk
    // ends even around PHI loops. With 0b0011 already set, a demand for 0b0001 stops here, while
    // 0b0110 stores 0b0111 and queues the node.
    if ((old | m) == old)
        return 1;
    if (!set_mask(s, n, old | m))
        return 0;
    if (s->count == s->capacity && !grow(s, (void **)&s->work, &s->capacity, s->count, sizeof(ir_node *)))
        return 0;
    // A node may sit on the stack more than once. That costs a little time and no correctness,
    // since propagate() reads the mask as it is when the node is popped.
    s->work[s->count++] = n;
    return 1;
}

// Pushes the node's current mask one step down to its operands. It adds the whole mask again, not
// just the new lanes, which demand() absorbs.
int32_t propagate(dce_state *s, ir_node *n)
{
    uint32_t m = mask_of(s, n);
    demand_class k = demand_class_of(n->opcode);
    if (k == D_NOTHING)
        return 1;
    uint32_t from = ir_type_size_class(n->type);
    for (ir_edge *e = n->operands; e; e = e->next_in) {
        ir_node *o = ir_edge_source_node(e);
        if (!o)
            continue;
        // A PHI input is not addressed by an operand index, so its edge word must not be read as
        // one.
        uint32_t index = ir_edge_is_phi_input(e) ? 0 : (uint32_t)e->word, want = 0;
        switch (k) {
        case D_ALL: want = all_lanes(o); break;
        case D_VARYING: want = index < 2 ? all_lanes(o) : 0; break;
        // A load needs its whole address however few of the loaded lanes are used.
        case D_LOAD: want = index == 0 ? all_lanes(o) : m; break;
        case D_SAME: want = m; break;
        // Follows the map from result lane to source lane. With lanes {2, 0, unused, 1} and demand
        // 0b1001, result lanes 0 and 3 read source lanes 2 and 1, so the source gets 0b0110.
        // Unused entries are not below 16 and add nothing.
        case D_SWIZZLE:
            for (uint32_t i = 0; i < 16; ++i)
                if ((m >> i) & 1 && n->payload.lanes[i] < 16)
                    want |= 1u << n->payload.lanes[i];
            break;
        // Here the map names an operand, and result lane i comes from lane i of it. With {0, 1, 1,
        // 0} and demand 0b0110, operand 1 gets 0b0110 and operand 0 gets nothing.
        case D_COMBINE:
            for (uint32_t i = 0; i < 16; ++i)
                if ((m >> i) & 1 && n->payload.lanes[i] == index)
                    want |= 1u << i;
            break;
        case D_BITCAST: want = convert_demand(m, from, ir_type_size_class(o->type)); break;
        // A lane of a cross product reads the two other lanes of both operands: demand 0b001 gives
        // 0b110, and 0b010 gives 0b101.
        case D_CROSS: want = ((m << 2) | (m << 1) | (m >> 1) | (m >> 2)) & 7; break;
        // Operand 0 supplies the result lanes; the others take part in one decision for the whole
        // vector and are needed in full.
        case D_FACEFORWARD: want = index == 0 ? m : all_lanes(o); break;
        // A scalar operand feeds all the result lanes from its lane 0, so the position of the
        // demanded lanes does not matter to it.
        case D_LANEWISE: want = ir_type_lanes(o->type) > 1 ? m : 1; break;
        case D_NOTHING: break;
        }
        if (want && !demand(s, o, want))
            return 0;
    }
    return 1;
}

// A root is an ordered node that is needed for its effect, whether or not its result is used.
// Loads are left out: they earn their demand through their users, which is what lets an unread
// load disappear.
int32_t is_root(const dce_state *s, const ir_node *n)
{
    if (!ir_node_is_ordered(n) || (s->muted && ptr_set_contains(s->muted, n)))
        return 0;
    switch (n->opcode) {
    case IR_OP_DISCARD: case IR_OP_KILL: case IR_OP_WRITEOUT: case IR_OP_WRITEOUT_D3D: case IR_OP_CALL:
        return 1;
    default:
        break;
    }
    if (!ir_op_is_memory_access(n) || ir_op_is_load(n) || ir_op_is_tilebuffer_load(n))
        return 0;
    // These widening loads are excluded by opcode range, so this also depends on the order of the
    // enum.
    return n->opcode < IR_OP_LOAD16_SEXT32 || n->opcode > IR_OP_LOAD8_ZEXT32;
}

// Clears the marks of every node the roots reach, so that nodes that lost
// users since the last analysis do not keep their old lanes.
int32_t clear_marks(dce_state *s)
{
    visit_set seen(s);
    s->count = 0;
    // Marks a node when it is pushed, not when it is popped, so a node goes on the stack at most
    // once.
    auto push = [s, &seen](ir_node *n) -> int32_t {
        if (!n || seen.contains(n))
            return 1;
        if (!seen.insert(n))
            return 0;
        if (s->count == s->capacity && !grow(s, (void **)&s->work, &s->capacity, s->count, sizeof(ir_node *)))
            return 0;
        s->work[s->count++] = n;
        return 1;
    };
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(s->pool, s->f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        if (!push(ir_block_condition(b)))
            return 0;
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (!push(o->node))
                return 0;
        // PHIs are started from directly because run_round() deletes those whose mask is 0. One
        // that no root reaches would otherwise still show its lanes from an earlier analysis.
        for (ir_node_list *p = b->phis; p; p = p->next)
            if (!push(p->node))
                return 0;
        for (ir_node *n = b->first; n; n = n->next)
            if (ir_node_is_ordered(n) && !push(n))
                return 0;
    }
    while (s->count) {
        ir_node *n = s->work[--s->count];
        set_mask(s, n, 0);
        for (ir_edge *e = n->operands; e; e = e->next_in)
            if (!push(ir_edge_source_node(e)))
                return 0;
    }
    return 1;
}

// Recomputes the masks from nothing: clear, seed the conditions, outputs and roots with all their
// lanes, then push demand down until no node gains a lane. Results in the marks word last until
// the next call.
int32_t analyse(dce_state *s, const ptr_set *muted)
{
    s->muted = muted;
    if (!clear_marks(s))
        return 0;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(s->pool, s->f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        if (ir_node *v = ir_block_condition(b))
            if (!demand(s, v, all_lanes(v)))
                return 0;
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (o->node && !demand(s, o->node, all_lanes(o->node)))
                return 0;
        for (ir_node *n = b->first; n; n = n->next)
            if (is_root(s, n) && !demand(s, n, all_lanes(n)))
                return 0;
    }
    while (s->count)
        if (!propagate(s, s->work[--s->count]))
            return 0;
    return 1;
}

// ---- step 1: stores into private memory nobody reads ----

int32_t private_stores(dce_state *s)
{
    // Treats the allocas one at a time and collects the loads and stores reached through address
    // arithmetic. The stores go if, with them muted, no collected load is demanded.
    if (!s->f->allocas || !ptr_set_size(s->f->allocas))
        return 1;
    ptr_set_iter ai;
    ptr_set_iter_init(&ai, s->f->allocas);
    for (const void *a = ptr_set_iter_next(&ai); a; a = ptr_set_iter_next(&ai)) {
        ptr_set loads, stores, seen;
        ptr_set_init(&loads, s->pool);
        ptr_set_init(&stores, s->pool);
        ptr_set_init(&seen, s->pool);
        ir_node **stack = nullptr;
        uint32_t top = 0, capacity = 0;
        int32_t escapes = 0;
        if (!grow(s, (void **)&stack, &capacity, 0, sizeof(ir_node *)))
            return 0;
        stack[top++] = (ir_node *)a;
        while (top && !escapes) {
            ir_node *address = stack[--top];
            // Follows users rather than operands, from the alloca outwards to whatever uses its
            // address.
            for (ir_edge *e = address->users; e && !escapes; e = e->next_out) {
                ir_node *u = ir_edge_target_node(e);
                uint32_t index = ir_edge_is_phi_input(e) ? 0xffffffffu : (uint32_t)e->word;
                if (u->opcode == IR_OP_LOAD) {
                    if (!ptr_set_insert(&loads, u))
                        return 0;
                } else if (u->opcode == IR_OP_STORE && index != 1) {
                    // Reached when the address is not operand 1 of the store. An address stored as
                    // operand 1 is itself written to memory and falls through to the escape case.
                    if (!ptr_set_insert(&stores, u))
                        return 0;
                } else if (u->opcode == IR_OP_ADD) {
                    // An addition derives another address into the same memory, so its users are
                    // followed too. The set stops one that is reached twice, for example with the
                    // address in both operands, from being walked again.
                    if (ptr_set_contains(&seen, u))
                        continue;
                    if (!ptr_set_insert(&seen, u))
                        return 0;
                    if (top == capacity && !grow(s, (void **)&stack, &capacity, top, sizeof(ir_node *)))
                        return 0;
                    stack[top++] = u;
                } else {
                    // Any other use, a call or a PHI among them, may read the memory in a way this
                    // walk does not follow, so the alloca is left alone.
                    escapes = 1;
                }
            }
        }
        if (escapes || !ptr_set_size(&stores))
            continue;
        // Muting the stores breaks the circle of a variable that only feeds itself. For a counter
        // that is loaded, incremented and stored back but used nowhere else, the load is demanded
        // solely by its own store and so reads 0 here.
        if (!analyse(s, &stores))
            return 0;
        int32_t read = 0;
        ptr_set_iter li;
        ptr_set_iter_init(&li, &loads);
        for (const void *l = ptr_set_iter_next(&li); l && !read; l = ptr_set_iter_next(&li))
            read = mask_of(s, (const ir_node *)l) != 0;
        if (read)
            continue;
        ptr_set_iter si;
        ptr_set_iter_init(&si, &stores);
        for (const void *st = ptr_set_iter_next(&si); st; st = ptr_set_iter_next(&si)) {
            // The store is bypassed before it is deleted, as with the undemanded nodes in
            // run_round(); there is no new node to take its place.
            if (!ir_node_bypass((ir_node *)st))
                return 0;
            ir_node_delete((ir_node *)st);
            s->changed = 1;
        }
    }
    return 1;
}

// ---- rebuilding ----

ir_node *replacement(const dce_state *s, ir_node *n)
{
    // A null result means the node has not been rebuilt this round. The mark is tested before the
    // table, so it wins when both know the node.
    if (s->kept_mark != GRAPH_MARK_NONE && graph_is_marked(&n->vertex, s->kept_mark))
        return n;
    void *v = nullptr;
    return ptr_map_find(&s->rebuilt, n, &v) ? (ir_node *)v : nullptr;
}

// Most nodes are their own replacement: those take a mark, not a table
// entry. The last record of a node wins, as in the table.
int32_t record_replacement(dce_state *s, ir_node *n, ir_node *to)
{
    if (s->kept_mark == GRAPH_MARK_NONE)
        return ptr_map_insert(&s->rebuilt, n, to);
    if (to == n) {
        graph_set_mark(&n->vertex, s->kept_mark);
        return 1;
    }
    // A mark left over from an earlier record would hide the new table entry, because
    // replacement() looks at the mark first.
    graph_clear_mark(&n->vertex, s->kept_mark);
    return ptr_map_insert(&s->rebuilt, n, to);
}

// Whether a new node computes exactly what the old one does; such a node
// is dropped so that a round can see that it changed nothing.
int32_t same_node(const ir_node *a, const ir_node *b)
{
    // PHIs are never reported as equal, so a new PHI counts as a change.
    return a->opcode == b->opcode && a->opcode != IR_OP_PHI && ir_nodes_equal(a, b, 1, nullptr);
}

int32_t legal(const uint8_t map[16], ir_type result, uint32_t source_lanes)
{
    return swizzle_mask_is_legal(lane_mask_of(map), result, source_lanes);
}

// Packs the demanded lanes of a lane-wise node or PHI into its low lanes.
ir_node *narrow(dce_state *s, ir_node *n, uint32_t m)
{
    // Builds two inverse maps. For four lanes and demand 0b1010, pack is {1, 3} and unpack is
    // {unused, 0, unused, 1}: the node is recomputed with two lanes, then its results are spread
    // back to lanes 1 and 3, where the users expect them.
    uint32_t lanes = lanes_of(n), used = 0;
    uint8_t pack[16], unpack[16];
    memset(pack, UNUSED, 16);
    memset(unpack, UNUSED, 16);
    for (uint32_t i = 0; i < lanes; ++i)
        if ((m >> i) & 1) {
            unpack[i] = (uint8_t)used;
            pack[used++] = (uint8_t)i;
        }
    // With no lane demanded or all of them there is nothing to pack.
    if (used == 0 || used >= lanes)
        return n;
    ir_type t = ir_type_with_lanes(n->type, used);
    int32_t all_legal = legal(unpack, n->type, used);
    int32_t is_phi = n->opcode == IR_OP_PHI;
    for (ir_edge *e = n->operands; e; e = e->next_in) {
        ir_node *o = ir_edge_source_node(e);
        // Leaves the node as it is when an input is missing or its edge does not match the kind of
        // node. The tests in this loop come before anything is built, so giving up costs nothing.
        if (is_phi != ir_edge_is_phi_input(e) || !o)
            return n;
        // Scalar operands serve the narrow node unchanged. Vectors must have the same lane count
        // as the result, or the pack map would not fit them.
        if (lanes_of(o) > 1) {
            if (lanes_of(o) != lanes)
                return n;
            all_legal &= legal(pack, ir_type_with_lanes(o->type, used), lanes);
        }
    }
    int32_t legalised = ir_state_has(s->c, IR_STATE_AFTER_LEGALIZE_SWIZZLE);
    // After swizzle legalisation all the swizzles must be legal. Before it, illegal ones are
    // accepted if at least half of the lanes go away: two of four is narrowed (4 > 4 fails), three
    // of four is not (6 > 4).
    if (!all_legal && (legalised || used * 2 > lanes))
        return n;
    ir_context *c = s->c;
    ir_node *narrowed;
    if (is_phi) {
        narrowed = ir_new_phi(c, n->block, t);
        if (!narrowed)
            return nullptr;
        for (ir_edge *e = n->operands; e; e = e->next_in) {
            ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
            // The input is packed in the predecessor, since a PHI takes its value on the incoming
            // edge; in the PHI's own block the swizzle would come too late.
            ir_block *pred = cfg_edge ? ir_edge_source_block(cfg_edge) : n->block;
            ir_node *in = lane_swizzle(c, pred, ir_type_with_lanes(ir_edge_source_node(e)->type, used), pack,
                                       ir_edge_source_node(e));
            // The analysis has already run, so new nodes must be given their demand by hand. With
            // a mask of 0, the new PHI could be deleted by run_round() as undemanded.
            if (!in || !add_mask(s, in, all_lanes(in)) || !ir_phi_add_input(s->f, in, narrowed, cfg_edge))
                return nullptr;
        }
    } else {
        uint32_t count = ir_node_operand_count(n);
        ir_node *ops[16];
        if (count > 16)
            return n;
        for (uint32_t i = 0; i < count; ++i) {
            ir_node *o = ir_node_operand(n, i);
            ops[i] = lanes_of(o) > 1 ? lane_swizzle(c, o->block, ir_type_with_lanes(o->type, used), pack, o) : o;
            if (!ops[i] || !add_mask(s, ops[i], all_lanes(ops[i])))
                return nullptr;
        }
        ir_node *raw = ir_node_alloc(n->block, n->opcode, t);
        if (!raw)
            return nullptr;
        // The payload is part of what the operation computes, so it goes along; only the type and
        // the vector operands change.
        raw->payload = n->payload;
        for (uint32_t i = 0; i < count; ++i)
            if (!ir_node_set_operand(raw, i, ops[i]))
                return nullptr;
        // Finishing may return another node than raw, so raw must not be used after this.
        narrowed = ir_node_finish(c, raw);
        if (!narrowed)
            return nullptr;
    }
    if (!add_mask(s, narrowed, all_lanes(narrowed)))
        return nullptr;
    ir_node *back = lane_swizzle(c, n->block, n->type, unpack, narrowed);
    // The spread node takes the original demand m, not all its lanes, because its other lanes are
    // unused.
    if (!back || !add_mask(s, back, m))
        return nullptr;
    return back;
}

ir_node *tidy_swizzle(dce_state *s, ir_node *n, uint32_t m)
{
    ir_context *c = s->c;
    // Once swizzles are legalised the unused lanes are not cleared any more, since a changed mask
    // might no longer be legal; folding is all that is tried.
    if (ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE)) {
        ir_node *folded = fold_swizzle(c, n);
        if (!folded)
            return nullptr;
        if (folded->opcode == IR_OP_SWIZZLE) {
            uint32_t any = 0;
            for (uint32_t i = 0; i < lanes_of(folded); ++i)
                any |= folded->payload.lanes[i] != UNUSED;
            ir_node *inner = ir_node_operand(folded, 0);
            // No lane of the outer swizzle carries a value, so what it reads is free to choose.
            // Reading the inner swizzle's source directly takes a use away from the inner one.
            if (!any && inner->opcode == IR_OP_SWIZZLE) {
                ir_node *source = ir_node_operand(inner, 0);
                uint32_t wrap = lanes_of(source) > 1 ? 2 : 1;
                uint8_t map[16];
                memset(map, UNUSED, 16);
                // The map repeats 0, 1, 0, 1 for a vector source and stays at 0 for a scalar.
                for (uint32_t k = 0; k < lanes_of(folded); ++k)
                    map[k] = (uint8_t)(k % wrap);
                folded = lane_swizzle(c, n->block, folded->type, map, source);
            }
        }
        return folded;
    }
    uint8_t map[16];
    memcpy(map, n->payload.lanes, 16);
    int32_t differs = 0;
    // With map {3, 2, 1, 0} and demand 0b0011 the result is {3, 2, unused, unused}.
    for (uint32_t i = 0; i < lanes_of(n); ++i)
        if (!((m >> i) & 1) && map[i] != UNUSED) {
            map[i] = UNUSED;
            differs = 1;
        }
    // Returning n itself when no entry changed keeps the round from counting a change.
    return differs ? lane_swizzle(c, n->block, n->type, map, ir_node_operand(n, 0)) : n;
}

ir_node *tidy_combine(dce_state *s, ir_node *n, uint32_t m)
{
    ir_context *c = s->c;
    ir_block *b = n->block;
    int32_t legalised = ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE);
    uint32_t count = ir_node_operand_count(n), lanes = lanes_of(n);
    // The operand bit set, the maps and the arrays below have room for sixteen operands.
    if (count == 0 || count > 16)
        return n;
    // One bit per operand that supplies a demanded lane. Entries at or above the operand count
    // select nothing and need no operand.
    uint32_t needed = 0, demanded = 0;
    for (uint32_t i = 0; i < lanes; ++i)
        if ((m >> i) & 1) {
            ++demanded;
            if (n->payload.lanes[i] < count)
                needed |= 1u << n->payload.lanes[i];
        }
    uint32_t needed_count = (uint32_t)__builtin_popcount(needed);
    if (needed_count == count && demanded == lanes)
        return n;
    // No demanded lane takes a value from an operand, so an undefined value serves as well.
    if (needed_count == 0)
        return ir_new_nullary(c, b, IR_OP_UNDEF, n->type);
    uint8_t map[16];
    memset(map, UNUSED, 16);
    if (needed_count == 1) {
        uint32_t which = (uint32_t)__builtin_ctz(needed);
        ir_node *o = ir_node_operand(n, which);
        // A combine takes lane i from lane i of its operand, so with one operand left it is a
        // swizzle that moves nothing. After legalisation the map is filled completely, with no
        // unused gaps.
        for (uint32_t i = 0; i < lanes; ++i)
            if (legalised || (m >> i) & 1)
                map[i] = (uint8_t)i;
        return lane_swizzle(c, b, n->type, map, o);
    }
    // Pack the demanded lanes, combine the needed operands, spread back.
    uint8_t pack_lanes[16], unpack[16], packed_map[16];
    memset(unpack, UNUSED, 16);
    memset(packed_map, UNUSED, 16);
    uint32_t used = 0;
    for (uint32_t i = 0; i < lanes; ++i)
        if ((m >> i) & 1) {
            // For map {0, 1, 2, 0} and demand 0b0110, pack_lanes is {1, 2} and unpack is {unused,
            // 0, 1, unused}. Operands 1 and 2 are renumbered 0 and 1, their picks are {1, unused}
            // and {unused, 2}, and packed_map is {0, 1}.
            unpack[i] = (uint8_t)used;
            pack_lanes[used++] = (uint8_t)i;
        }
    ir_type t = ir_type_with_lanes(n->type, used);
    uint8_t pick[16][16];
    ir_node *ops[16];
    uint32_t k = 0;
    int32_t all_legal = legal(unpack, n->type, used);
    for (uint32_t o = 0; o < count; ++o) {
        if (!((needed >> o) & 1))
            continue;
        memset(pick[k], UNUSED, 16);
        for (uint32_t j = 0; j < used; ++j)
            if (n->payload.lanes[pack_lanes[j]] == o) {
                pick[k][j] = pack_lanes[j];
                packed_map[j] = (uint8_t)k;
            }
        ir_node *operand = ir_node_operand(n, o);
        all_legal &= legal(pick[k], ir_type_with_lanes(operand->type, used), lanes_of(operand));
        ops[k++] = operand;
    }
    // The legality test wants a node, so a copy of n with the packed type stands in for the
    // combine that has not been built. Before legalisation the answer would not matter.
    if (legalised) {
        ir_node probe = *n;  // the mask test reads the type only
        probe.type = t;
        all_legal &= vector_combine_mask_is_legal(lane_mask_of(packed_map), &probe);
    }
    if (!legalised || all_legal) {
        // Each operand is replaced in place by its packed form; pick[o] and ops[o] share the
        // compacted index k, not the operand's original index.
        for (uint32_t o = 0; o < k; ++o)
            if (!(ops[o] = lane_swizzle(c, b, ir_type_with_lanes(ops[o]->type, used), pick[o], ops[o])))
                return nullptr;
        ir_node *combined = lane_combine(c, b, t, packed_map, k, ops);
        return combined ? lane_swizzle(c, b, n->type, unpack, combined) : nullptr;
    }
    // Fallback: keep the combine and point the undemanded lanes at an UNDEF.
    ir_node *undef = ir_new_nullary(c, b, IR_OP_UNDEF, n->type);
    if (!undef)
        return nullptr;
    // One slot more than the sixteen operands, for an UNDEF appended at the end. A total of 17 is
    // turned away before the combine is built.
    ir_node *operands[17];
    // The value count means that no free operand slot has been found yet. It is also the index the
    // UNDEF receives if it has to be appended, so the map needs no second case.
    uint32_t total = count, undef_index = count;
    for (uint32_t o = 0; o < count; ++o) {
        operands[o] = ir_node_operand(n, o);
        if (!((needed >> o) & 1)) {
            if (undef_index == count)
                undef_index = o;
            // Each unneeded operand is replaced, not just the first, so that the new combine holds
            // no use of their values.
            operands[o] = undef;
        }
    }
    if (undef_index == count)
        operands[total++] = undef;
    memcpy(map, n->payload.lanes, 16);
    // Lanes with 8-bit elements are redirected in pairs. With demand 0b0001, lane 1 keeps its
    // entry because its partner is live, while lanes 2 and 3 go to the UNDEF.
    uint32_t pairs = ir_type_size_class(n->type) == IR_SIZE_8;
    for (uint32_t i = 0; i < lanes; ++i) {
        int32_t dead = !((m >> i) & 1);
        if (pairs)
            dead &= !((m >> (i ^ 1)) & 1);
        if (dead)
            map[i] = (uint8_t)undef_index;
    }
    if (total > 16)
        return n;
    return lane_combine(c, b, n->type, map, total, operands);
}

// Picks the rewrite by opcode. Returning n means nothing to do, and null means that building a
// node failed. Vectors of more than sixteen lanes are skipped, as the maps hold sixteen entries.
ir_node *rebuild_self(dce_state *s, ir_node *n)
{
    uint32_t m = mask_of(s, n);
    if (n->opcode == IR_OP_SWIZZLE)
        return tidy_swizzle(s, n, m);
    if (n->opcode == IR_OP_VECTOR_COMBINE)
        return tidy_combine(s, n, m);
    if (lanes_of(n) > 1 && lanes_of(n) <= 16 && m && (n->opcode == IR_OP_PHI || ir_op_is_lanewise(n)))
        return narrow(s, n, m);
    return n;
}

// Rebuilds a node after its operands, once per round, with an explicit
// stack; PHI inputs that close a loop meet a node already on the way and
// take it as it is.
ir_node *rebuild(dce_state *s, ir_node *root)
{
    if (ir_node *done = replacement(s, root))
        return done;
    struct frame {
        ir_node *node;
        int32_t expanded;
    };
    // The explicit stack gives a post-order walk: a node is seen once to push its operands and
    // again, when they are finished, to be rebuilt itself.
    frame *stack = nullptr;
    uint32_t top = 0, capacity = 0;
    visit_set on_way(s);
    if (!grow(s, (void **)&stack, &capacity, 0, sizeof(frame)) || !on_way.insert(root))
        return nullptr;
    stack[top++] = {root, 0};
    while (top) {
        // This reference points into an array that may move when the stack grows, so the node is
        // copied out and the flag set before any push.
        frame &f = stack[top - 1];
        ir_node *n = f.node;
        if (!f.expanded) {
            f.expanded = 1;
            for (ir_edge *e = n->operands; e; e = e->next_in) {
                ir_node *o = ir_edge_source_node(e);
                if (!o || replacement(s, o) || on_way.contains(o))
                    continue;
                if (!on_way.insert(o))
                    return nullptr;
                if (top == capacity && !grow(s, (void **)&stack, &capacity, top, sizeof(frame)))
                    return nullptr;
                stack[top++] = {o, 0};
            }
            continue;
        }
        --top;
        ir_node *to = rebuild_self(s, n);
        if (!to)
            return nullptr;
        // Dropping an identical copy here is what allows a round to end with nothing changed.
        if (to != n && same_node(to, n))
            to = n;
        // The replacement inherits the demand of the old node, clipped to its own lanes, and keeps
        // any it already had.
        if (to != n && !add_mask(s, to, mask_of(s, n) & all_lanes(to)))
            return nullptr;
        // When both nodes are ordered the exchange is left to run_round(), which redirects the
        // uses and deletes the old node together.
        if (to != n && (!ir_node_is_ordered(n) || !ir_node_is_ordered(to))) {
            ir_node_replace_uses(n, to);
            s->changed = 1;
        }
        // The replacement is recorded as its own replacement too, so meeting it as an operand
        // later in the round does not rebuild it again.
        if (!record_replacement(s, n, to) || (to != n && !record_replacement(s, to, to)))
            return nullptr;
    }
    return replacement(s, root);
}

// Analyses once, then goes over the blocks in reverse post-order. Conditions, outputs and demanded
// ordered nodes start a rebuild; other nodes are reached as their operands.
int32_t run_round(dce_state *s)
{
    ir_context *c = s->c;
    if (!analyse(s, nullptr))
        return 0;
    ptr_map_init(&s->rebuilt, s->pool, ptr_map_pool_alloc, nullptr);
    // Held for the round; without a free slot the table holds every node.
    struct kept_mark_hold {
        dce_state *s;
        explicit kept_mark_hold(dce_state *state) : s(state) { s->kept_mark = graph_mark_begin(s->f->nodes); }
        // Releasing in a destructor covers the failure returns as well, so a round does not keep a
        // mark slot.
        ~kept_mark_hold()
        {
            graph_mark_end(s->f->nodes, s->kept_mark);
            s->kept_mark = GRAPH_MARK_NONE;
        }
    } hold(s);
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(s->pool, s->f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        if (ir_node *v = ir_block_condition(b)) {
            ir_node *to = rebuild(s, v);
            if (!to)
                return 0;
            // Redirecting the uses of the old condition may already have updated the block, hence
            // the comparison with its present condition.
            if (ir_block_condition(b) != to && !ir_block_set_condition(b, to))
                return 0;
        }
        for (ir_output_binding *o = b->outputs; o; o = o->next) {
            if (!o->node)
                continue;
            ir_node *to = rebuild(s, o->node);
            if (!to)
                return 0;
            o->node = to;
        }
        for (ir_node_list *p = b->phis, *next; p; p = next) {
            // The successor is read first because the PHI may be deleted below.
            next = p->next;
            ir_node *phi = p->node;
            if (mask_of(s, phi))
                continue;
            // The PHI is still passed to simplify_node() and has its uses redirected after
            // deletion, so deleting must leave the node itself readable.
            ir_node_delete(phi);
            ir_node *to = simplify_node(c, phi);
            if (!to)
                return 0;
            ir_node_replace_uses(phi, to);
            s->changed = 1;
        }
        ir_node_iter it;
        if (!ir_node_iter_init(s->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            // Nodes that are not ordered need no visit of their own; if a result needs them,
            // rebuild() gets to them through their users.
            if (!ir_node_is_ordered(n))
                continue;
            if (mask_of(s, n)) {
                ir_node *to = rebuild(s, n);
                if (!to)
                    return 0;
                if (to != n && ir_node_is_ordered(to)) {
                    // Uses move to the new node before the old one is deleted.
                    ir_node_replace_uses(n, to);
                    ir_node_delete(n);
                    s->changed = 1;
                }
            } else if (ir_node_is_movable(n)) {
                // An ordered node without demand is dropped only if it is movable; one that must
                // keep its place stays even though nobody reads it.
                if (!ir_node_bypass(n))
                    return 0;
                ir_node_delete(n);
                s->changed = 1;
            }
        }
    }
    return 1;
}

} // namespace

int32_t remove_dead_code(pass_context *pass)
{
    ir_function *f = pass->function;
    // A function without an entry block has nothing to walk and counts as success; 0 is returned
    // for failures.
    if (!f->cfg->entry)
        return 1;
    dce_state s = {};
    s.c = pass->context;
    s.f = f;
    s.pool = pass->pool;
    s.kept_mark = GRAPH_MARK_NONE;
    // Runs before the rounds, so the first analysis already sees the values that fed the removed
    // stores as undemanded.
    if (!private_stores(&s))
        return 0;
    // Rounds repeat until one changes nothing; the cap only guards against
    // two rewrites that undo each other for ever.
    for (uint32_t round = 0; round < kMaxRounds; ++round) {
        s.changed = 0;
        if (!run_round(&s))
            return 0;
        // Before swizzle legalisation one round is run whatever it changed; repeating until
        // nothing changes applies from then on.
        if (!s.changed || !ir_state_has(s.c, IR_STATE_AFTER_LEGALIZE_SWIZZLE))
            return 1;
    }
    // Reaching the cap is not an error, since the graph is complete after each round.
    return 1;
}
