// Simplification of the interference graph: the order in which ranges get
// registers. Edges remember which lanes of both values were live together
// and are weighed by the shapes the values take in a register.
#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/pqueue.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/ra_alloc.h"
#include "codegen/ra_spill.h"

namespace {

const int32_t CAPACITY[8] = {0, 8, 4, 4, 2, 2, 2, 1};
const int32_t WEIGHT[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 2, 4, 4, 6, 8}, {0, 1, 1, 1, 2, 2, 3, 4}, {0, 1, 2, 1, 2, 2, 3, 4},
    {0, 1, 1, 1, 1, 1, 2, 2}, {0, 1, 1, 1, 2, 1, 2, 2}, {0, 1, 2, 1, 2, 2, 2, 2}, {0, 1, 1, 1, 1, 1, 1, 1},
};
const int32_t SECONDARY[8] = {0, 0, 1, 0, 1, 1, 1, 1};
const float NO_CANDIDATE = 1e30f;

struct half_edge {
    half_edge *next;
    ra_vertex *other;
    uint16_t own;
    uint16_t theirs;
    int32_t weight;
    int32_t secondary;
};

struct edge_record {
    ra_vertex *a;
    ra_vertex *b;
    half_edge halves[2];
};

int32_t pair_equal(const void *x, const void *y)
{
    const edge_record *p = (const edge_record *)x, *q = (const edge_record *)y;
    return (p->a == q->a && p->b == q->b) || (p->a == q->b && p->b == q->a);
}

uint64_t pair_hash(const void *k)
{
    const edge_record *p = (const edge_record *)k;
    uint64_t x = (uint64_t)(uintptr_t)p->a * 0x9e406cb5u ^ (uint64_t)(uintptr_t)p->b * 0x9e406cb5u;
    return (x >> 8) ^ (x << 24);
}

uint32_t nibble_shape16(uint32_t nibble, bool full)
{
    switch (nibble) {
    case 0:
        return 0;
    case 1:
    case 2:
    case 4:
    case 8:
        return 1;
    case 3:
    case 12:
        return 2;
    case 5:
    case 6:
    case 9:
    case 10:
        return full ? 2 : 5;
    default:
        return 5;
    }
}

uint32_t nibble_shape32(uint32_t nibble)
{
    switch (nibble) {
    case 0:
        return 0;
    case 1:
    case 2:
    case 4:
    case 8:
        return 3;
    case 3:
    case 12:
    case 5:
    case 6:
    case 9:
    case 10:
        return 4;
    case 15:
        return 7;
    default:
        return 6;
    }
}

} // namespace

uint32_t ra_shape_class(const live_range *r, uint16_t m)
{
    bool full = m == r->ever_live && m == r->written;
    uint32_t classes = r->size_classes & 15;
    uint32_t shape;
    if (classes & 3) {
        uint32_t halves = 0;
        for (uint32_t i = 0; i < 8; ++i)
            if (m & (3u << (2 * i)))
                halves |= 1u << i;
        uint32_t lo = nibble_shape16(halves & 15, full), hi = nibble_shape16(halves >> 4, full);
        if (lo && hi) {
            shape = 7;
        } else {
            shape = lo ? lo : hi;
            if (classes & 4) {
                if (shape == 1)
                    shape = classes & 8 ? 5 : 3;
                else if (shape == 2)
                    shape = 5;
            }
        }
    } else {
        uint32_t lanes = 0;
        for (uint32_t i = 0; i < 4; ++i)
            if (m & (0xFu << (4 * i)))
                lanes |= 1u << i;
        shape = nibble_shape32(lanes);
    }
    if (classes & 8) {
        if (shape >= 1 && shape <= 3) {
            shape = 5;
        } else if (shape == 4) {
            uint32_t lanes = 0;
            for (uint32_t i = 0; i < 4; ++i)
                if (m & (0xFu << (4 * i)))
                    lanes |= 1u << i;
            shape = full ? 5 : ((lanes & 3) && (lanes & 12)) ? 7 : 5;
        } else if (shape == 6) {
            shape = 7;
        }
    }
    return shape;
}

float ra_spill_cost(mem_pool *pool, ir_cfg *cfg, live_range *r, uint32_t k)
{
    if (r->marks & RANGE_UNSPILLABLE)
        return NO_CANDIDATE;
    float cost = 0;
    int32_t word = -1;
    float g = 0;
    bool defines = false;
    for (const live_event *e = r->events; e; e = e->next) {
        int32_t w = e->position / 10;
        if (w != word) {
            if (defines)
                cost += g * ra_store_cost(pool, cfg, r, word, k);
            defines = false;
            word = w;
            ir_block *block = nullptr;
            uint32_t depth = 0;
            if (cfg_word_by_index(pool, cfg, (uint32_t)w, &block) && block)
                depth = cg_block_loop_depth(block);
            float p = 1;
            for (uint32_t d = 0; d < depth && d < 8; ++d)
                p *= 10;
            g = 4 * p + 1;
            if (e->kind == LIVE_USE)
                cost += 10 * g;
        }
        defines = defines || e->kind == LIVE_DEF;
    }
    if (defines)
        cost += g * ra_store_cost(pool, cfg, r, word, k);
    if (r->events) {
        int32_t f = r->events->position / 10;
        const live_event *last = r->events;
        while (last->next)
            last = last->next;
        int32_t l = last->position / 10;
        if (f - l < 2) {
            cost *= 1000;
        } else if (f - l <= 10) {
            for (int32_t w = f - 1; w >= l; --w) {
                instruction_word *word_rec = cfg_word_by_index(pool, cfg, (uint32_t)w, nullptr);
                if (!word_rec)
                    continue;
                if (w == l) {
                    cost *= 1000;
                    break;
                }
                if (word_rec->kind == WORD_KIND_ARITH)
                    break;
            }
        }
    }
    r->spill_cost = cost;
    return cost;
}

int32_t ra_simplify(mem_pool *caller_pool, mem_pool *pool, range_table *t, uint32_t budget, int32_t *result,
                    int32_t doubled)
{
    int32_t k = (int32_t)(doubled ? 2 * budget : budget);
    pqueue queue;
    keyed_map edges;
    if (!pqueue_init(&queue, pool) || !keyed_map_init(&edges, pool, pair_equal, pair_hash))
        return 0;
    ptr_map owner;
    ptr_map_init(&owner, pool, ptr_map_pool_alloc, nullptr);
    ra_vertex *list = nullptr;
    ra_vertex **list_tail = &list;
    uint32_t participants = 0;
    for (live_range *r = t->ranges; r; r = r->next) {
        r->vertex = nullptr;
        if ((r->marks & (RANGE_ASSIGNED | RANGE_SPILLED)) || !r->events)
            continue;
        if (!ptr_map_insert(&owner, r->events, r) || !pqueue_push(&queue, r->events->position, r->events))
            return 0;
        ++participants;
    }
    // The active vertices: values live at the sweep point.
    ra_vertex *active = nullptr;
    auto unlink_active = [&](ra_vertex *v) {
        for (ra_vertex **l = &active; *l; l = &(*l)->next_active)
            if (*l == v) {
                *l = v->next_active;
                break;
            }
        v->is_active = 0;
    };
    while (pqueue_size(&queue)) {
        live_event *e = (live_event *)pqueue_pop(&queue);
        void *found = nullptr;
        ptr_map_find(&owner, e, &found);
        live_range *r = (live_range *)found;
        if (!r)
            return 0;
        if (e->next && (!ptr_map_insert(&owner, e->next, r) || !pqueue_push(&queue, e->next->position, e->next)))
            return 0;
        ra_vertex *v = (ra_vertex *)r->vertex;
        if (!v) {
            v = (ra_vertex *)pool_alloc(pool, sizeof(ra_vertex));
            if (!v)
                return 0;
            memset(v, 0, sizeof *v);
            v->range = r;
            r->vertex = v;
            *list_tail = v;
            list_tail = &v->next;
        }
        if (!e->next) {
            v->current = 0;
            if (v->is_active)
                unlink_active(v);
            continue;
        }
        uint16_t now = e->next->live;
        if (now & ~v->current) {
            for (ra_vertex *u = active; u; u = u->next_active) {
                if (u == v)
                    continue;
                edge_record key = {};
                key.a = u;
                key.b = v;
                edge_record *rec = (edge_record *)keyed_map_find(&edges, &key);
                if (!rec) {
                    rec = (edge_record *)pool_alloc(pool, sizeof(edge_record));
                    if (!rec)
                        return 0;
                    memset(rec, 0, sizeof *rec);
                    rec->a = u;
                    rec->b = v;
                    rec->halves[0].other = v;
                    rec->halves[1].other = u;
                    rec->halves[0].next = (half_edge *)u->adjacency;
                    u->adjacency = &rec->halves[0];
                    rec->halves[1].next = (half_edge *)v->adjacency;
                    v->adjacency = &rec->halves[1];
                    u->degree += 1;
                    v->degree += 1;
                    if (!keyed_map_insert(&edges, rec, rec))
                        return 0;
                }
                half_edge *hu = rec->a == u ? &rec->halves[0] : &rec->halves[1];
                half_edge *hv = rec->a == u ? &rec->halves[1] : &rec->halves[0];
                hu->own |= u->current;
                hu->theirs |= now;
                hv->own |= now;
                hv->theirs |= u->current;
            }
        }
        v->current = now;
        if (!now) {
            if (v->is_active)
                unlink_active(v);
        } else if (!v->is_active) {
            v->next_active = active;
            active = v;
            v->is_active = 1;
        }
    }
    (void)participants;
    for (ra_vertex *v = list; v; v = v->next) {
        live_range *r = v->range;
        if (r->marks & RANGE_FIXED_REGISTER) {
            v->primary = -1;
        } else if (r->marks & RANGE_EXCLUSIVE) {
            v->primary = -k;
        } else {
            uint32_t s = ra_shape_class(r, r->ever_live);
            v->primary = s ? -k * CAPACITY[s] : -1;
            v->secondary = s == 4 ? -k : 0;
        }
    }
    for (ra_vertex *v = list; v; v = v->next)
        for (half_edge *h = (half_edge *)v->adjacency; h; h = h->next) {
            ra_vertex *u = h->other;
            live_range *vr = v->range, *ur = u->range;
            if (ur->marks & RANGE_FIXED_REGISTER) {
                h->weight = (vr->marks & RANGE_FIXED_REGISTER) ? 0 : 1;
                h->secondary = 0;
            } else if (ur->marks & RANGE_EXCLUSIVE) {
                h->weight = !(vr->marks & RANGE_EXCLUSIVE) || (h->own & h->theirs) ? 1 : 0;
                h->secondary = 0;
            } else {
                uint32_t p = ra_shape_class(vr, h->own), e = ra_shape_class(ur, ur->ever_live);
                h->weight = p == 2 && e == 2 ? ((ur->size_classes & 1) ? 2 : WEIGHT[2][2]) : WEIGHT[e][p];
                h->secondary = e == 4 ? SECONDARY[p] : 0;
            }
            u->primary += h->weight;
            u->secondary += h->secondary;
        }
    ra_vertex *stack = nullptr;
    auto remove = [&](ra_vertex *v, ra_vertex **link) {
        *link = v->next;
        v->removed = 1;
        v->next = stack;
        stack = v;
        for (half_edge *h = (half_edge *)v->adjacency; h; h = h->next) {
            ra_vertex *u = h->other;
            if (u->removed)
                continue;
            u->degree -= 1;
            u->primary -= h->weight;
            u->secondary -= h->secondary;
        }
    };
    while (list) {
        bool all_fixed = true;
        for (ra_vertex *v = list; v && all_fixed; v = v->next)
            all_fixed = (v->range->marks & RANGE_FIXED_REGISTER) != 0;
        if (all_fixed) {
            while (list)
                remove(list, &list);
            break;
        }
        bool any = false;
        for (ra_vertex **l = &list; *l;) {
            ra_vertex *v = *l;
            int32_t lowest = v->primary + v->secondary < v->primary ? v->primary + v->secondary : v->primary;
            if (lowest < 0) {
                if (doubled)
                    v->range->marks |= RANGE_OPTIMISTIC;
                remove(v, l);
                any = true;
            } else {
                l = &v->next;
            }
        }
        if (any)
            continue;
        ra_vertex **best_link = nullptr;
        float best = NO_CANDIDATE;
        for (ra_vertex **l = &list; *l; l = &(*l)->next) {
            live_range *r = (*l)->range;
            float cost = r->spill_cost;
            if (cost == 0 || doubled)
                cost = ra_spill_cost(caller_pool, t->cfg, r, (uint32_t)k);
            float q = cost / (float)(bit_count(r->ever_live) * (uint32_t)((*l)->degree ? (*l)->degree : 1));
            if (q < best) {
                best = q;
                best_link = l;
            }
        }
        if (!best_link) {
            if (result)
                *result = 0;
            return 1;
        }
        (*best_link)->range->marks |= RANGE_OPTIMISTIC;
        remove(*best_link, best_link);
    }
    // Ranges that took no part keep their order in front; then the removal
    // stack from the last removed.
    live_range *kept = nullptr, **kept_tail = &kept;
    for (live_range *r = t->ranges; r;) {
        live_range *next = r->next;
        if (!r->vertex) {
            r->next = nullptr;
            *kept_tail = r;
            kept_tail = &r->next;
        }
        r = next;
    }
    for (ra_vertex *v = stack; v; v = v->next) {
        v->range->next = nullptr;
        *kept_tail = v->range;
        kept_tail = &v->range->next;
    }
    t->ranges = kept;
    if (result)
        *result = 1;
    return 1;
}
