// The fast path of the "_nolod" variant: a sum of four equally weighted
// samples of one texture at base + h x step, h itself a sample of that
// texture at the base, needs no sample at all where h is zero in every
// lane: every tap then reads the base, which h's own sample already holds.
// The variant tests h and takes that path where it can.
#include "support/mem_pool.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_hash.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"
#include "simplify/expand.h"

namespace {

enum : uint32_t {
    EQUAL_DEPTH = 12,
    TAPS = 4,
    // Swizzle chains are folded at construction; a longer one is no tap.
    STRIP_LIMIT = 8
};

struct match_state {
    ir_function *f;
    int32_t mark;        // this candidate's nodes
    ir_node *weight;     // the common weight, null for bare samples
    ir_node *reference;  // the first term's texture operation T
    ir_node *term;       // the first term
    ir_node *base;
    ir_node *offset;     // T's offset FMUL
    ir_node *h;
    ir_node *taps[TAPS];
    uint32_t tap_count;
    ir_node *extra;
};

bool same(const ir_node *a, const ir_node *b)
{
    return a == b || ir_nodes_equal(a, b, EQUAL_DEPTH, nullptr);
}

ir_node *strip_swizzles(ir_node *x)
{
    for (uint32_t i = 0; x && x->opcode == IR_OP_SWIZZLE && i < STRIP_LIMIT; ++i)
        x = ir_node_operand(x, 0);
    return x && x->opcode == IR_OP_SWIZZLE ? nullptr : x;
}

bool passes_through(const ir_node *x)
{
    return x->opcode == IR_OP_SWIZZLE || ir_op_is_conversion(x) ||
           (ir_op_is_basic_arith(x) && ir_node_operand_count(x) == 1);
}

ir_node *strip_pass_through(ir_node *x)
{
    for (uint32_t i = 0; x && passes_through(x) && i < STRIP_LIMIT; ++i)
        x = ir_node_operand(x, 0);
    return x && passes_through(x) ? nullptr : x;
}

// The FMUL in `block` that x leads to through pass-through nodes.
ir_node *nolod_find_fmul(ir_node *x, ir_block *block)
{
    x = strip_pass_through(x);
    return x && x->opcode == IR_OP_FMUL && x->block == block ? x : nullptr;
}

// Marks the chain of first operands from `from` down to `to`, when it
// reaches it.
void mark_path(ir_node *from, ir_node *to, int32_t mark)
{
    uint32_t steps = 0;
    for (ir_node *x = from; x != to; x = ir_node_operand(x, 0))
        if (!x || ++steps > STRIP_LIMIT + 1)
            return;
    for (ir_node *x = from;; x = ir_node_operand(x, 0)) {
        graph_set_mark(&x->vertex, mark);
        if (x == to)
            return;
    }
}

// Weight and texture of FMUL(weight, texture), either order, each behind
// SWIZZLEs.
bool nolod_split_weighted(ir_node *m, ir_node **weight, ir_node **texture)
{
    if (m->opcode != IR_OP_FMUL)
        return false;
    for (uint32_t i = 0; i < 2; ++i) {
        ir_node *k = strip_swizzles(ir_node_operand(m, i)), *t = strip_swizzles(ir_node_operand(m, 1 - i));
        if (k && t && k->opcode == IR_OP_CONSTANT && ir_op_is_texture(t)) {
            *weight = k;
            *texture = t;
            return true;
        }
    }
    return false;
}

bool nolod_same_texture_op(const ir_node *a, const ir_node *b)
{
    if (a->opcode != b->opcode || a->type != b->type || !ir_tex_params_equal(a, b))
        return false;
    uint32_t count = ir_node_operand_count(a);
    if (count != ir_node_operand_count(b))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (i == 2)
            continue;
        ir_node *x = ir_node_operand(a, i), *y = ir_node_operand(b, i);
        if (!x || !y || !same(x, y))
            return false;
    }
    return true;
}

// The texture operation beneath a reference sample: a SWIZZLE, more
// SWIZZLEs, at most one FPEXT and SWIZZLEs; the FPEXT may also stand above
// the first SWIZZLE, where the front end puts it.
ir_node *sample_texture(ir_node *h)
{
    ir_node *x = h;
    bool widened = x && x->opcode == IR_OP_FPEXT;
    if (widened)
        x = ir_node_operand(x, 0);
    if (!x || x->opcode != IR_OP_SWIZZLE)
        return nullptr;
    x = strip_swizzles(x);
    if (!widened && x && x->opcode == IR_OP_FPEXT)
        x = strip_swizzles(ir_node_operand(x, 0));
    return x && ir_op_is_texture(x) ? x : nullptr;
}

bool nolod_match_coordinates(match_state *s, ir_node *x, bool nested);

// A SWIZZLE of a texture operation alike T that samples at the base.
bool is_reference_sample(match_state *s, ir_node *h)
{
    ir_node *t = sample_texture(h);
    return t && nolod_same_texture_op(t, s->reference) && nolod_match_coordinates(s, t, true);
}

bool is_or_scales(const ir_node *x, const ir_node *h)
{
    if (same(x, h))
        return true;
    return x->opcode == IR_OP_FMUL && (same(ir_node_operand(x, 0), h) || same(ir_node_operand(x, 1), h));
}

bool nolod_match_coordinates(match_state *s, ir_node *x, bool nested)
{
    ir_node *cx = ir_node_operand(x, 2), *ct = ir_node_operand(s->reference, 2);
    if (!cx || !ct)
        return false;
    for (uint32_t i = 0; cx->opcode == IR_OP_SWIZZLE && ct->opcode == IR_OP_SWIZZLE; ++i) {
        if (i == STRIP_LIMIT || cx->type != ct->type)
            return false;
        for (uint32_t k = 0; k < ir_type_lanes(cx->type); ++k)
            if (cx->payload.lanes[k] != ct->payload.lanes[k])
                return false;
        cx = ir_node_operand(cx, 0);
        ct = ir_node_operand(ct, 0);
    }
    if (same(cx, s->base))
        return true;
    if (cx->opcode != IR_OP_FADD || ct->opcode != IR_OP_FADD || cx->type != ct->type)
        return false;
    ir_node *o = nullptr;
    for (uint32_t i = 0; i < 2 && !o; ++i)
        if (same(ir_node_operand(cx, i), s->base))
            o = ir_node_operand(cx, 1 - i);
    ir_node *fm = o ? nolod_find_fmul(o, x->block) : nullptr;
    if (!fm)
        return false;
    ir_node *operands[4] = {ir_node_operand(fm, 0), ir_node_operand(fm, 1), ir_node_operand(cx, 0),
                            ir_node_operand(cx, 1)};
    if (!s->h && !nested) {
        // The first tap names h: an operand of T's offset product that this
        // tap's offset shares, or the sample inside it.
        for (uint32_t i = 0; i < 2 && !s->h; ++i) {
            ir_node *f = ir_node_operand(s->offset, i);
            bool shared = false;
            for (ir_node *y : operands)
                shared = shared || same(f, y);
            if (!shared)
                continue;
            ir_node *candidates[2] = {f, nullptr};
            if (f->opcode == IR_OP_FMUL) {
                candidates[0] = ir_node_operand(f, 0);
                candidates[1] = ir_node_operand(f, 1);
            }
            for (ir_node *c : candidates)
                if (c && !s->h && is_reference_sample(s, c))
                    s->h = c;
        }
    }
    if (!s->h)
        return false;
    bool scaled = is_or_scales(operands[0], s->h) || is_or_scales(operands[1], s->h);
    for (uint32_t i = 2; i < 4 && !scaled; ++i) {
        ir_node *y = strip_pass_through(operands[i]);
        scaled = y && is_or_scales(y, s->h);
    }
    if (!scaled)
        return false;
    if (!nested) {
        mark_path(ir_node_operand(x, 2), cx, s->mark);
        mark_path(o, fm, s->mark);
    }
    return true;
}

// A tap's texture operation, or null when the term is none.
ir_node *tap_texture(match_state *s, ir_node *term)
{
    ir_node *weight = nullptr, *t = nullptr;
    if (s->weight) {
        if (!nolod_split_weighted(term, &weight, &t) || !ir_constants_equal(weight, s->weight))
            return nullptr;
    } else if (ir_op_is_texture(term)) {
        // A bare sample weighs 1: a tap only beside bare samples.
        t = term;
    }
    if (!t || !nolod_same_texture_op(t, s->reference) || !nolod_match_coordinates(s, t, false))
        return nullptr;
    return t;
}

bool add_term(match_state *s, ir_node *term)
{
    ir_node *t = tap_texture(s, term);
    if (!t) {
        if (s->extra)
            return false;
        s->extra = term;
        return true;
    }
    if (s->tap_count == TAPS)
        return false;
    s->taps[s->tap_count++] = t;
    graph_set_mark(&term->vertex, s->mark);
    if (term != t) {
        for (uint32_t i = 0; i < 2; ++i)
            mark_path(ir_node_operand(term, i), t, s->mark);
    }
    graph_set_mark(&t->vertex, s->mark);
    return true;
}

// Splits an FADD of the sum's type into its remaining sum and a term.
void nolod_split_sum(ir_node *n, ir_node **rest, ir_node **term)
{
    *rest = *term = nullptr;
    for (uint32_t i = 0; i < 2; ++i) {
        ir_node *a = ir_node_operand(n, i);
        if (a && a->opcode == IR_OP_FADD && a->type == n->type) {
            *rest = a;
            *term = ir_node_operand(n, 1 - i);
            return;
        }
    }
}

bool nolod_match_chain(match_state *s, ir_node *a, int32_t search_mark)
{
    for (uint32_t guard = 0; guard < 2 * TAPS + 2; ++guard) {
        graph_set_mark(&a->vertex, search_mark);
        graph_set_mark(&a->vertex, s->mark);
        ir_node *rest, *term;
        nolod_split_sum(a, &rest, &term);
        if (!rest)
            return add_term(s, ir_node_operand(a, 0)) && add_term(s, ir_node_operand(a, 1));
        if (!add_term(s, term))
            return false;
        a = rest;
    }
    return false;
}

// Whether every user of x is h's own path (the SWIZZLE and what stands
// between it and the sample) or a term of the sum.
bool users_allowed(match_state *s, ir_node *t)
{
    uint32_t count = ir_node_user_count(t);
    if (count <= 1)
        return true;
    if (count > 2)
        return false;
    for (ir_edge *e = t->users; e; e = e->next_out) {
        ir_node *u = ir_edge_target_node(e);
        if (u == s->h)
            return true;
        if (u->opcode == IR_OP_FPEXT || u->opcode == IR_OP_SWIZZLE)
            for (ir_node *x = s->h; x && x != t && x->opcode != IR_OP_PHI; x = ir_node_operand(x, 0))
                if (x == u)
                    return true;
    }
    return false;
}

// The candidate at FADD n; true when it matched with exactly four taps.
bool match_candidate(match_state *s, ir_node *n, int32_t search_mark)
{
    ir_node *a, *first;
    nolod_split_sum(n, &a, &first);
    if (!a || !first || ir_node_user_count(a) != 1)
        return false;
    graph_set_mark(&n->vertex, s->mark);
    ir_node *t = nullptr;
    if (ir_op_is_texture(first)) {
        t = first;
    } else if (first->opcode != IR_OP_FMUL || ir_node_user_count(first) != 1 ||
               !nolod_split_weighted(first, &s->weight, &t)) {
        return false;
    }
    s->reference = t;
    s->term = first;
    ir_node *coords = strip_swizzles(ir_node_operand(t, 2));
    if (!coords || coords->opcode != IR_OP_FADD)
        return false;
    ir_node *m0 = nolod_find_fmul(ir_node_operand(coords, 0), t->block);
    ir_node *m1 = nolod_find_fmul(ir_node_operand(coords, 1), t->block);
    if ((m0 != nullptr) == (m1 != nullptr))
        return false;
    s->offset = m0 ? m0 : m1;
    s->base = ir_node_operand(coords, m0 ? 1 : 0);
    s->taps[0] = t;
    s->tap_count = 1;
    graph_set_mark(&first->vertex, s->mark);
    if (first != t)
        for (uint32_t i = 0; i < 2; ++i)
            mark_path(ir_node_operand(first, i), t, s->mark);
    graph_set_mark(&t->vertex, s->mark);
    mark_path(ir_node_operand(t, 2), coords, s->mark);
    mark_path(ir_node_operand(coords, m0 ? 0 : 1), s->offset, s->mark);
    if (!nolod_match_chain(s, a, search_mark) || s->tap_count != TAPS || !sample_texture(s->h))
        return false;
    for (uint32_t i = 1; i < s->tap_count; ++i)
        if (!users_allowed(s, s->taps[i]))
            return false;
    return true;
}

// ---- the rewrite ----

bool all_users_in(const ir_node *x, const ir_block *b)
{
    for (ir_edge *e = x->users; e; e = e->next_out)
        if (ir_edge_target_node(e)->block != b || ir_edge_target_node(e)->list_state == IR_LIST_HOLDER)
            return false;
    return true;
}

void nolod_move_node(ir_node *n, ir_block *to)
{
    ir_node_move_to_block(n, to);
}

// Moves this candidate's nodes of the given blocks whose every user already
// stands in `to`, until none is left to move.
int32_t nolod_move_marked(mem_pool *pool, ir_block *const *blocks, uint32_t count, ir_block *to, int32_t mark)
{
    for (bool moved = true; moved;) {
        moved = false;
        for (uint32_t i = 0; i < count; ++i) {
            ir_node_iter it;
            if (!ir_node_iter_init_reverse(pool, blocks[i], &it))
                return 0;
            while (ir_node *x = ir_node_iter_next(&it)) {
                if (x->block != blocks[i] || !graph_is_marked(&x->vertex, mark) || x->opcode == IR_OP_PHI ||
                    !x->users || !all_users_in(x, to))
                    continue;
                nolod_move_node(x, to);
                moved = true;
            }
        }
    }
    return 1;
}

// Moves the users of n that stand in `from` to `to`, and what they reach
// in `from` through operands and ordering, keeping program order.
int32_t nolod_move_users(mem_pool *pool, ir_node *n, ir_block *from, ir_block *to, int32_t mark)
{
    uint32_t count = ir_block_node_count(from);
    ir_node **stack = (ir_node **)pool_alloc(pool, sizeof(ir_node *) * (count + 1));
    if (!stack)
        return 0;
    uint32_t top = 0;
    auto push_reached = [&](ir_node *x) {
        for (uint32_t side = 0; side < 2; ++side)
            for (ir_edge *e = side ? x->dependents : x->users; e; e = e->next_out) {
                ir_node *u = ir_edge_target_node(e);
                if (u->block != from || u->opcode == IR_OP_PHI || u->list_state == IR_LIST_HOLDER ||
                    graph_is_marked(&u->vertex, mark))
                    continue;
                graph_set_mark(&u->vertex, mark);
                stack[top++] = u;
            }
    };
    push_reached(n);
    while (top) {
        ir_node *x = stack[--top];
        push_reached(x);
    }
    ir_node_iter it;
    if (!ir_node_iter_init(pool, from, &it))
        return 0;
    while (ir_node *x = ir_node_iter_next(&it))
        if (graph_is_marked(&x->vertex, mark))
            nolod_move_node(x, to);
    return 1;
}

ir_node *convert_float(ir_context *c, ir_block *b, ir_node *x, uint32_t size)
{
    uint32_t have = ir_type_size_class(x->type);
    if (have == size)
        return x;
    return ir_new_op1(c, b, have < size ? IR_OP_FPEXT : IR_OP_FPTRUNC, ir_type_with_size(x->type, size), x);
}

// The first term rebuilt in `to` with T read from h's own sample. Only the
// path down to T is rebuilt: it may have moved away with the slow sum.
ir_node *nolod_clone_term(ir_context *c, ir_block *to, ir_node *x, match_state *s, ir_node *sample, uint32_t depth)
{
    if (x == s->reference) {
        uint8_t map[16];
        ir_swizzle_init(map);
        ir_swizzle_identity(map, ir_type_lanes(sample->type));
        ir_node *v = pass_swizzle(c, to, sample->type, map, sample);
        return v ? convert_float(c, to, v, ir_type_size_class(x->type)) : nullptr;
    }
    if (depth > STRIP_LIMIT + 1 || !graph_is_marked(&x->vertex, s->mark))
        return x;
    uint32_t count = ir_node_operand_count(x);
    ir_node *operands[2];
    if (count > 2)
        return x;
    for (uint32_t i = 0; i < count; ++i)
        if (!(operands[i] = nolod_clone_term(c, to, ir_node_operand(x, i), s, sample, depth + 1)))
            return nullptr;
    return pass_rebuild(c, to, x, x->type, count, operands);
}

bool rewrite_applies(match_state *s, ir_node *n, ir_block **u_out)
{
    ir_block *b = s->h->block;
    ir_block *u = n->block;
    for (uint32_t i = 0; i < s->tap_count; ++i)
        u = ir_block_common_dominator(u, s->taps[i]->block);
    if (!u)
        return false;
    bool ends = ir_block_is_plain_jump(b) || b->kind == IR_TERM_BRNDOUT || b->kind == IR_TERM_EXIT;
    if (!ends || !ir_block_dominates(b, u))
        return false;
    if (u != b && (!u->preds || u->preds->next_in || ir_edge_source_block(u->preds) != b))
        return false;
    *u_out = u;
    return true;
}

// Returns 0 out of memory.
int32_t rewrite(pass_context *p, match_state *s, ir_node *n)
{
    ir_context *c = p->context;
    ir_function *f = s->f;
    ir_cfg *cfg = f->cfg;
    ir_block *nb = n->block;
    ir_block *w = ir_block_create(f), *fast = w ? ir_block_create(f) : nullptr;
    ir_block *slow = fast ? ir_block_create(f) : nullptr, *j = slow ? ir_block_create(f) : nullptr;
    if (!j)
        return 0;

    nolod_move_node(n, slow);
    ir_block *blocks[TAPS + 1] = {nb};
    uint32_t count = 1;
    for (uint32_t i = 0; i < s->tap_count; ++i) {
        bool seen = false;
        for (uint32_t k = 0; k < count; ++k)
            seen = seen || blocks[k] == s->taps[i]->block;
        if (!seen)
            blocks[count++] = s->taps[i]->block;
    }
    if (!nolod_move_marked(p->pool, blocks, count, slow, s->mark))
        return 0;

    // The join takes over the end of n's block.
    graph_move_out_edges(cfg->arena, &nb->vertex, &j->vertex, 0);
    j->kind = nb->kind;
    j->holder = nb->holder;
    j->outputs = nb->outputs;
    nb->holder = nullptr;
    nb->outputs = nullptr;
    nb->kind = IR_TERM_JUMP;
    if (cfg->exit == nb)
        cfg->exit = j;
    if (!ir_cfg_add_edge(cfg, nb, w, 0))
        return 0;
    ir_block_succs_rename_pred(nb, j);
    int32_t moving = graph_mark_begin(f->nodes);
    if (moving == GRAPH_MARK_NONE)
        return 0;
    int32_t moved = nolod_move_users(p->pool, n, nb, j, moving);
    graph_mark_end(f->nodes, moving);
    if (!moved || !ir_block_set_terminator(c, fast, IR_OP_BR, nullptr, j, nullptr) ||
        !ir_block_set_terminator(c, slow, IR_OP_BR, nullptr, j, nullptr))
        return 0;

    ir_node *h = s->h;
    ir_node *zero = ir_new_zero(c, w, h->type);
    ir_type flags = ir_type_make(IR_KIND_BOOL, ir_type_size_class(h->type), ir_type_lanes(h->type));
    ir_node *zeroes = zero ? ir_new_op2_mod(c, w, IR_OP_FCMP, flags, IR_COND_OEQ, h, zero) : nullptr;
    ir_node *all = zeroes && ir_type_lanes(h->type) > 1 ? build_bool_reduce(c, zeroes, 0) : zeroes;
    if (!all || !ir_block_set_terminator(c, w, IR_OP_BR, all, fast, slow))
        return 0;

    ir_node *term = nolod_clone_term(c, fast, s->term, s, sample_texture(h), 0);
    ir_node *four = term ? ir_new_float_splat(c, fast, ir_type_lanes(term->type),
                                              ir_type_size_class(term->type), 4.0)
                         : nullptr;
    ir_node *value = four ? ir_new_op2(c, fast, IR_OP_FMUL, term->type, term, four) : nullptr;
    if (value && s->extra)
        value = ir_new_op2(c, fast, IR_OP_FADD, value->type, value, s->extra);
    uint32_t size = ir_type_size_class(n->type);
    ir_node *phi = value ? ir_new_phi(c, j, n->type) : nullptr;
    if (!phi)
        return 0;
    ir_node_replace_uses(n, phi);
    ir_node *from_slow = convert_float(c, slow, n, size);
    ir_node *from_fast = from_slow ? convert_float(c, fast, value, size) : nullptr;
    if (!from_fast || !ir_phi_add_incoming(c, j, phi, from_slow, slow) ||
        !ir_phi_add_incoming(c, j, phi, from_fast, fast))
        return 0;
    f->doms_valid = 0;
    return ir_function_update_dominators(p->context->pool, f);
}

} // namespace

int32_t nolod_fast_path(pass_context *p, int32_t *made)
{
    *made = 0;
    ir_function *f = p->function;
    if (ir_meta_get_int(f->meta, "mrtt") != 0 || ir_meta_get_bool(f->meta, "gles.is_no_lod"))
        return 1;
    ir_block_iter order;
    if (!ir_function_update_dominators(p->context->pool, f) || !ir_block_iter_init_postorder(p->pool, f, &order))
        return 0;
    // The post-order of the blocks as they were: rewrites add blocks the
    // search does not visit.
    uint32_t total = order.size;
    ir_block **blocks = (ir_block **)pool_alloc(p->pool, sizeof(ir_block *) * (total + 1));
    if (!blocks)
        return 0;
    uint32_t count = 0;
    while (ir_block *b = ir_block_iter_next(&order))
        if (count < total)
            blocks[count++] = b;
    int32_t search = graph_mark_begin(f->nodes);
    if (search == GRAPH_MARK_NONE)
        return 0;
    int32_t ok = 1;
    for (uint32_t i = 0; i < count && ok; ++i) {
        ir_node_iter it;
        if (!ir_node_iter_init_reverse(p->pool, blocks[i], &it)) {
            ok = 0;
            break;
        }
        while (ir_node *n = ir_node_iter_next(&it)) {
            if (n->opcode != IR_OP_FADD || n->block != blocks[i] || graph_is_marked(&n->vertex, search))
                continue;
            graph_set_mark(&n->vertex, search);
            match_state s = {};
            s.f = f;
            s.mark = graph_mark_begin(f->nodes);
            if (s.mark == GRAPH_MARK_NONE) {
                ok = 0;
                break;
            }
            ir_block *u = nullptr;
            bool matched = match_candidate(&s, n, search) && rewrite_applies(&s, n, &u);
            if (matched) {
                if (!*made && !nolod_make_variant(p->context, f))
                    ok = 0;
                else
                    ok = rewrite(p, &s, n);
                *made = 1;
            }
            graph_mark_end(f->nodes, s.mark);
            if (matched) {
                // Go on after U.
                uint32_t k = i;
                while (k < count && blocks[k] != u)
                    ++k;
                i = k < count ? k : i;
                break;
            }
        }
    }
    graph_mark_end(f->nodes, search);
    if (!ok)
        return 0;
    if (*made && (!nolod_unorder_textures(f, p->pool) || !ir_function_update_dominators(p->context->pool, f)))
        return 0;
    return 1;
}
