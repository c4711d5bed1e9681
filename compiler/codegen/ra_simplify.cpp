// Simplification of the interference graph: the order in which ranges get
// registers. Edges remember which lanes of both values were live together
// and are weighed by the shapes the values take in a register.
#include <cstring>

#include "support/mem_pool.h"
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

// Storage that grows in chunks so that growth never copies: chunk 0 holds
// the first FIRST elements and chunk c > 0 the next FIRST << (c - 1). Pool
// memory comes zeroed, and a small shader's graph should not clear (and
// fault in) room for a dense one's.
template <typename T, uint32_t FIRST_SHIFT> struct chunk_store {
    enum : uint32_t { FIRST = 1u << FIRST_SHIFT };
    mem_pool *pool;
    T **chunks = nullptr;
    uint32_t chunk_count = 0;
    uint32_t chunk_capacity = 0;
    uint32_t count = 0;

    static uint32_t chunk_of(uint32_t i) { return i < FIRST ? 0 : 32 - (uint32_t)__builtin_clz(i >> FIRST_SHIFT); }
    // Where chunk c starts, which is also the room of the chunks before it.
    static uint64_t chunk_start(uint32_t c) { return c ? (uint64_t)FIRST << (c - 1) : 0; }
    static uint64_t chunk_size(uint32_t c) { return c ? (uint64_t)FIRST << (c - 1) : FIRST; }
    T &at(uint32_t i)
    {
        uint32_t c = chunk_of(i);
        return chunks[c][i - chunk_start(c)];
    }
    // The index of n new elements side by side (n divides FIRST), or
    // UINT32_MAX without memory.
    uint32_t add(uint32_t n)
    {
        if ((uint64_t)count + n > chunk_start(chunk_count)) {
            if (chunk_count == chunk_capacity) {
                uint32_t capacity = chunk_capacity ? 2 * chunk_capacity : 16;
                T **grown = (T **)pool_alloc(pool, (uint64_t)capacity * sizeof(T *));
                if (!grown)
                    return UINT32_MAX;
                if (chunk_count)
                    memcpy(grown, chunks, chunk_count * sizeof(T *));
                chunks = grown;
                chunk_capacity = capacity;
            }
            chunks[chunk_count] = (T *)pool_alloc_uninit(pool, chunk_size(chunk_count) * sizeof(T));
            if (!chunks[chunk_count])
                return UINT32_MAX;
            ++chunk_count;
        }
        count += n;
        return count - n;
    }
};

// An edge whose lane masks may still grow: one of its values becomes live
// again after its first definition, and the sweep must find the edge again
// to widen the masks. Halves 2e and 2e + 1 of such an edge e, each on the
// list of one of the two vertices.
struct half_edge {
    uint32_t next;       // index + 1 of the vertex's next open half, 0 at the end
    uint32_t other;      // the neighbour's vertex index
    uint16_t own;
    uint16_t theirs;
};
typedef chunk_store<half_edge, 10> half_store;

// The sweep's queue of next events, one per range, highest position first.
// The same binary heap, with the same sifts, as the generic priority queue,
// so that ties pop in the same order; without its item-position map.
struct event_heap {
    struct entry {
        int32_t position;
        live_event *event;
        live_range *range;
    };
    entry *entries = nullptr;
    uint32_t count = 0;

    void push(live_event *e, live_range *r)
    {
        uint32_t i = count++;
        entries[i] = {e->position, e, r};
        while (i > 0) {
            uint32_t parent = (i - 1) / 2;
            if (entries[parent].position >= entries[i].position)
                break;
            entry t = entries[i];
            entries[i] = entries[parent];
            entries[parent] = t;
            i = parent;
        }
    }
    entry pop()
    {
        entry top = entries[0];
        uint32_t last = --count;
        if (last != 0) {
            entries[0] = entries[last];
            for (uint32_t i = 0;;) {
                uint32_t left = 2 * i + 1;
                if (left >= count)
                    break;
                uint32_t child = left;
                if (left + 1 < count && entries[left + 1].position > entries[left].position)
                    child = left + 1;
                if (entries[i].position >= entries[child].position)
                    break;
                entry t = entries[i];
                entries[i] = entries[child];
                entries[child] = t;
                i = child;
            }
        }
        return top;
    }
};

// A vertex's neighbours, each with the weight it gave the neighbour, in
// blocks: every removal walks a whole list, and a dense graph has millions
// of entries. One word an entry: the neighbour, the weight (at most 8) and
// the secondary weight (0 or 1). Most edges of a straight-line shader are
// weighed the moment they appear (neither value grows again) and never
// stored otherwise.
typedef uint32_t flat_half;
enum : uint32_t { FLAT_OTHER_BITS = 27, FLAT_OTHER = (1u << FLAT_OTHER_BITS) - 1 };

struct neighbour_block {
    enum : uint32_t { ENTRIES = 63 };
    uint32_t next;              // index + 1 of the vertex's next block, 0 at the end
    flat_half entries[ENTRIES];
};
typedef chunk_store<neighbour_block, 6> block_store;

// Spill candidates by ratio, then vertex index, least first: a binary heap
// holding at most one item per vertex, the ratio computed at `degree`.
struct spill_queue {
    struct item {
        float q;
        uint32_t index;
        uint32_t degree;
    };
    item *items = nullptr;
    uint32_t count = 0;

    static bool before(const item &a, const item &b) { return a.q < b.q || (a.q == b.q && a.index < b.index); }
    void push(item x)
    {
        uint32_t i = count++;
        for (; i > 0 && before(x, items[(i - 1) / 2]); i = (i - 1) / 2)
            items[i] = items[(i - 1) / 2];
        items[i] = x;
    }
    item pop()
    {
        item top = items[0], last = items[--count];
        uint32_t i = 0;
        for (;;) {
            uint32_t child = 2 * i + 1;
            if (child >= count)
                break;
            if (child + 1 < count && before(items[child + 1], items[child]))
                ++child;
            if (!before(items[child], last))
                break;
            items[i] = items[child];
            i = child;
        }
        if (count)
            items[i] = last;
        return top;
    }
    // The vertex of least ratio that is still in the graph, or null when
    // none has a ratio below NO_CANDIDATE. An item whose vertex lost
    // neighbours since goes back with its new ratio.
    template <typename Ratio> ra_vertex *take(ra_vertex *vertices, Ratio ratio)
    {
        while (count) {
            item top = pop();
            ra_vertex *v = &vertices[top.index];
            if (v->removed)
                continue;
            if (top.degree == v->degree)
                return v;
            float q = ratio(v);
            if (q < NO_CANDIDATE)
                push({q, top.index, v->degree});
        }
        return nullptr;
    }
};

// A simplify's arrays, kept for the next simplify on the same pool: the
// attempts and spill rounds of one allocation rebuild graphs of about the
// same size, and fresh memory costs a page fault per page.
struct simplify_scratch {
    mem_pool *pool;
    ra_vertex *vertices;
    event_heap::entry *entries;
    uint32_t room;
    half_edge **chunks;
    uint32_t chunk_count;
    uint32_t chunk_capacity;
    neighbour_block **block_chunks;
    uint32_t block_chunk_count;
    uint32_t block_chunk_capacity;
    uint32_t *seen;             // vertex i is a neighbour of the current one when seen[i] == stamp
    uint32_t *edge_of;          // then its edge index + 1
    uint32_t stamp;
    uint8_t *traits;
    spill_queue::item *picks;
    uint64_t *ready;            // bit i: vertex i may leave the graph
    uint32_t ready_room;
};

// The shape and the smallest-class bit side by side: together they pick a
// row of the weight table.
enum : uint8_t { TRAIT_FIXED = 0x80, TRAIT_EXCLUSIVE = 0x40, TRAIT_SMALLEST = 0x08, TRAIT_SHAPE = 0x07, TRAIT_ROW = 0x0F };

// The shape of a nibble of halfword pairs (a second row for a value written
// whole) and of a nibble of words, by table: asked of every half edge.
const uint8_t NIBBLE_SHAPE16[32] = {0, 1, 1, 2, 1, 5, 5, 5, 1, 5, 5, 5, 2, 5, 5, 5,
                                    0, 1, 1, 2, 1, 2, 2, 5, 1, 2, 2, 5, 2, 5, 5, 5};
const uint8_t NIBBLE_SHAPE32[16] = {0, 3, 3, 4, 3, 4, 4, 6, 3, 4, 4, 6, 4, 6, 6, 7};

uint32_t nibble_shape16(uint32_t nibble, bool full)
{
    return NIBBLE_SHAPE16[(full ? 16 : 0) | nibble];
}

uint32_t nibble_shape32(uint32_t nibble)
{
    return NIBBLE_SHAPE32[nibble];
}

// Bit i: halfword pair i of the mask (bits 2i, 2i + 1) has a lane.
uint32_t fold_pairs(uint32_t m)
{
    uint32_t x = (m | m >> 1) & 0x5555;
    x = (x | x >> 1) & 0x3333;
    x = (x | x >> 2) & 0x0F0F;
    return (x | x >> 4) & 0xFF;
}

// Bit i: word i of the mask (bits 4i .. 4i + 3) has a lane.
uint32_t fold_words(uint32_t m)
{
    uint32_t x = m | m >> 1;
    x = (x | x >> 2) & 0x1111;
    x = (x | x >> 3) & 0x0303;
    return (x | x >> 6) & 0xF;
}

} // namespace

// Asked once per half edge of every graph: the lane folds are bit
// arithmetic rather than loops over the lanes.
uint32_t ra_shape_class(const live_range *r, uint16_t m)
{
    bool full = m == r->ever_live && m == r->written;
    uint32_t classes = r->size_classes & 15;
    uint32_t shape;
    if (classes & 3) {
        uint32_t halves = fold_pairs(m);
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
        shape = nibble_shape32(fold_words(m));
    }
    if (classes & 8) {
        if (shape >= 1 && shape <= 3) {
            shape = 5;
        } else if (shape == 4) {
            uint32_t lanes = fold_words(m);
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

namespace {

uint8_t trait_of(const live_range *r)
{
    uint8_t t = (uint8_t)ra_shape_class(r, r->ever_live);
    if (r->marks & RANGE_FIXED_REGISTER)
        t |= TRAIT_FIXED;
    if (r->marks & RANGE_EXCLUSIVE)
        t |= TRAIT_EXCLUSIVE;
    if (r->size_classes & 1)
        t |= TRAIT_SMALLEST;
    return t;
}

// Whether the sweep sees the range's live lanes grow more than once (its
// edges' masks may then widen after they were made).
bool regrows(const live_range *r)
{
    uint16_t current = 0;
    uint32_t growths = 0;
    for (const live_event *e = r->events; e && e->next; e = e->next) {
        uint16_t now = e->next->live;
        if ((now & ~current) && ++growths > 1)
            return true;
        current = now;
    }
    return false;
}

// What a half adds to a far end whose traits are neither fixed nor
// exclusive, by the far end's shape and smallest-class bit (row) and the
// near value's shape (column), already in its place in an entry: asked of
// every half edge, so one load instead of the rules.
struct weigh_rows {
    uint32_t bits[16][8];
};

constexpr weigh_rows make_weigh_rows()
{
    weigh_rows t{};
    for (uint32_t row = 0; row < 16; ++row)
        for (uint32_t p = 0; p < 8; ++p) {
            uint32_t e = row & TRAIT_SHAPE;
            uint32_t weight = p == 2 && e == 2 ? ((row & TRAIT_SMALLEST) ? 2 : WEIGHT[2][2]) : WEIGHT[e][p];
            uint32_t secondary = e == 4 ? SECONDARY[p] : 0;
            t.bits[row][p] = weight << FLAT_OTHER_BITS | secondary << 31;
        }
    return t;
}

constexpr weigh_rows WEIGH_ROWS = make_weigh_rows();

// The half from vertex vi (traits vt, lanes own of shape p in vi's range) to
// ui (traits ut, lanes theirs): what it adds to ui's counts, as one entry of
// vi's list.
inline __attribute__((always_inline)) flat_half weigh(uint8_t vt, uint8_t ut, uint32_t p, uint32_t ui, uint16_t own, uint16_t theirs, int32_t *primary,
                int32_t *secondary_sum)
{
    uint32_t bits;
    if (ut & TRAIT_FIXED)
        bits = ((vt & TRAIT_FIXED) ? 0u : 1u) << FLAT_OTHER_BITS;
    else if (ut & TRAIT_EXCLUSIVE)
        bits = (!(vt & TRAIT_EXCLUSIVE) || (own & theirs) ? 1u : 0u) << FLAT_OTHER_BITS;
    else
        bits = WEIGH_ROWS.bits[ut & TRAIT_ROW][p];
    *primary += (int32_t)(bits >> FLAT_OTHER_BITS & 15);
    *secondary_sum += (int32_t)(bits >> 31);
    return ui | bits;
}

} // namespace

int32_t ra_simplify(mem_pool *caller_pool, mem_pool *pool, range_table *t, uint32_t budget, int32_t *result,
                    int32_t doubled)
{
    int32_t k = (int32_t)(doubled ? 2 * budget : budget);
    uint32_t participants = 0;
    for (live_range *r = t->ranges; r; r = r->next) {
        r->vertex = nullptr;
        if (!(r->marks & (RANGE_ASSIGNED | RANGE_SPILLED)) && r->events)
            ++participants;
    }
    // Entries name their neighbour in FLAT_OTHER_BITS.
    if (participants > FLAT_OTHER)
        return 0;
    simplify_scratch *scratch = (simplify_scratch *)t->simplify_scratch;
    if (!scratch || scratch->pool != pool) {
        scratch = (simplify_scratch *)pool_alloc(pool, sizeof(simplify_scratch));
        if (!scratch)
            return 0;
        scratch->pool = pool;
        t->simplify_scratch = scratch;
    }
    // Every participant gets its vertex at its first event, in event order.
    if (participants > scratch->room || !scratch->vertices) {
        uint32_t room = participants ? participants : 1;
        scratch->vertices = (ra_vertex *)pool_alloc(pool, (uint64_t)room * sizeof(ra_vertex));
        scratch->entries = (event_heap::entry *)pool_alloc_uninit(pool, (uint64_t)room * sizeof(event_heap::entry));
        scratch->seen = (uint32_t *)pool_alloc(pool, (uint64_t)room * sizeof(uint32_t));
        scratch->edge_of = (uint32_t *)pool_alloc_uninit(pool, (uint64_t)room * sizeof(uint32_t));
        scratch->traits = (uint8_t *)pool_alloc_uninit(pool, room);
        scratch->picks = (spill_queue::item *)pool_alloc_uninit(pool, (uint64_t)room * sizeof(spill_queue::item));
        if (!scratch->vertices || !scratch->entries || !scratch->seen || !scratch->edge_of || !scratch->traits ||
            !scratch->picks)
            return 0;
        scratch->room = room;
    } else {
        memset(scratch->vertices, 0, (uint64_t)participants * sizeof(ra_vertex));
    }
    ra_vertex *vertices = scratch->vertices;
    uint8_t *traits = scratch->traits;
    event_heap queue;
    queue.entries = scratch->entries;
    half_store halves;
    halves.pool = pool;
    halves.chunks = scratch->chunks;
    halves.chunk_count = scratch->chunk_count;
    halves.chunk_capacity = scratch->chunk_capacity;
    block_store blocks;
    blocks.pool = pool;
    blocks.chunks = scratch->block_chunks;
    blocks.chunk_count = scratch->block_chunk_count;
    blocks.chunk_capacity = scratch->block_chunk_capacity;
    uint32_t *seen = scratch->seen, *edge_of = scratch->edge_of;
    // Whatever the graph grew to is kept for the next simplify, on every way out.
    struct keep {
        simplify_scratch *scratch;
        half_store &halves;
        block_store &blocks;
        ~keep()
        {
            scratch->chunks = halves.chunks;
            scratch->chunk_count = halves.chunk_count;
            scratch->chunk_capacity = halves.chunk_capacity;
            scratch->block_chunks = blocks.chunks;
            scratch->block_chunk_count = blocks.chunk_count;
            scratch->block_chunk_capacity = blocks.chunk_capacity;
        }
    } keeper{scratch, halves, blocks};
    uint64_t entry_count = 0;
    auto append = [&](ra_vertex *x, flat_half entry) __attribute__((always_inline)) {
        // A vertex starts with a full (absent) block: one test finds both.
        if (x->tail_fill == neighbour_block::ENTRIES) {
            uint32_t b = blocks.add(1);
            if (b == UINT32_MAX)
                return false;
            neighbour_block *block = &blocks.at(b);
            block->next = 0;
            if (x->tail)
                ((neighbour_block *)x->tail_block)->next = b + 1;
            else
                x->adjacency = b + 1;
            x->tail = b + 1;
            x->tail_fill = 0;
            x->tail_block = block;
        }
        ((neighbour_block *)x->tail_block)->entries[x->tail_fill++] = entry;
        ++entry_count;
        return true;
    };
    for (live_range *r = t->ranges; r; r = r->next)
        if (!(r->marks & (RANGE_ASSIGNED | RANGE_SPILLED)) && r->events)
            queue.push(r->events, r);
    uint32_t vertex_count = 0;
    // The active vertices: values live at the sweep point, newest first.
    ra_vertex *active = nullptr;
    auto unlink_active = [&](ra_vertex *v) {
        if (v->prev_active)
            v->prev_active->next_active = v->next_active;
        else
            active = v->next_active;
        if (v->next_active)
            v->next_active->prev_active = v->prev_active;
        v->next_active = v->prev_active = nullptr;
        v->is_active = 0;
    };
    while (queue.count) {
        event_heap::entry top = queue.pop();
        live_event *e = top.event;
        live_range *r = top.range;
        if (e->next)
            queue.push(e->next, r);
        ra_vertex *v = (ra_vertex *)r->vertex;
        if (!v) {
            if (vertex_count == participants)
                return 0;
            v = &vertices[vertex_count];
            v->index = vertex_count++;
            v->tail_fill = neighbour_block::ENTRIES;
            v->range = r;
            v->regrows = regrows(r);
            traits[v->index] = trait_of(r);
            r->vertex = v;
        }
        if (!e->next) {
            v->current = 0;
            if (v->is_active)
                unlink_active(v);
            continue;
        }
        uint16_t now = e->next->live;
        // Asked of every edge made while the lanes stay so.
        if (now != v->current)
            v->current_shape = (uint8_t)ra_shape_class(r, now);
        if (now & ~v->current) {
            // Only a value growing again has edges already, all of them open:
            // its neighbours are looked up only then.
            uint32_t stamp = 0;
            if (v->open) {
                stamp = ++scratch->stamp;
                if (!stamp) {
                    memset(seen, 0, (uint64_t)scratch->room * sizeof(uint32_t));
                    stamp = scratch->stamp = 1;
                }
                for (uint32_t i = v->open; i; i = halves.at(i - 1).next) {
                    uint32_t other = halves.at(i - 1).other;
                    seen[other] = stamp;
                    edge_of[other] = (i - 1) / 2 + 1;
                }
            }
            uint8_t vt = traits[v->index];
            // v's counts, degree and the fields the walk reads of it stay in
            // registers across the walk: the entry and byte-wide stores would
            // otherwise reload them at every neighbour.
            int32_t v_primary = v->primary, v_secondary = v->secondary;
            uint16_t v_degree = v->degree;
            const uint32_t vi = v->index;
            const bool v_regrows = v->regrows;
            const uint8_t v_shape = v->current_shape;
            for (ra_vertex *u = active; u; u = u->next_active) {
                if (u == v)
                    continue;
                uint32_t edge = stamp && seen[u->index] == stamp ? edge_of[u->index] : 0;
                if (!edge && !u->regrows && !v_regrows) {
                    // Neither value grows again: the lanes are final, and the
                    // edge goes straight to both lists.
                    uint8_t ut = traits[u->index];
                    u->degree += 1;
                    v_degree += 1;
                    if (!append(v, weigh(vt, ut, v_shape, u->index, now, u->current, &u->primary, &u->secondary)) ||
                        !append(u, weigh(ut, vt, u->current_shape, vi, u->current, now, &v_primary, &v_secondary)))
                        return 0;
                    continue;
                }
                if (!edge) {
                    uint32_t h = halves.add(2);
                    if (h == UINT32_MAX)
                        return 0;
                    half_edge &to_v = halves.at(h), &to_u = halves.at(h + 1);
                    to_v = half_edge{};
                    to_u = half_edge{};
                    to_v.other = vi;
                    to_v.next = u->open;
                    u->open = h + 1;
                    to_u.other = u->index;
                    to_u.next = v->open;
                    v->open = h + 2;
                    u->degree += 1;
                    v_degree += 1;
                    edge = h / 2 + 1;
                }
                uint32_t h = 2 * (edge - 1);
                bool first_is_u = halves.at(h).other == vi;
                half_edge &hu = halves.at(first_is_u ? h : h + 1);
                half_edge &hv = halves.at(first_is_u ? h + 1 : h);
                hu.own |= u->current;
                hu.theirs |= now;
                hv.own |= now;
                hv.theirs |= u->current;
            }
            v->primary = v_primary;
            v->secondary = v_secondary;
            v->degree = v_degree;
        }
        v->current = now;
        if (!now) {
            if (v->is_active)
                unlink_active(v);
        } else if (!v->is_active) {
            v->next_active = active;
            v->prev_active = nullptr;
            if (active)
                active->prev_active = v;
            active = v;
            v->is_active = 1;
        }
    }
    if (vertex_count != participants)
        return 0;
    // The open edges' lanes are final now. Chunk by chunk, in index order:
    // both halves of an edge lie in one chunk (every chunk starts at an even
    // index).
    for (uint32_t c = 0; c < halves.chunk_count && half_store::chunk_start(c) < halves.count; ++c) {
        const half_edge *chunk = halves.chunks[c];
        uint64_t left = halves.count - half_store::chunk_start(c);
        uint32_t n = (uint32_t)(left < half_store::chunk_size(c) ? left : half_store::chunk_size(c));
        for (uint32_t j = 0; j < n; ++j) {
            const half_edge &half = chunk[j];
            uint32_t vi = chunk[j ^ 1].other, ui = half.other;
            ra_vertex *u = &vertices[ui];
            uint32_t p = ra_shape_class(vertices[vi].range, half.own);
            if (!append(&vertices[vi], weigh(traits[vi], traits[ui], p, ui, half.own, half.theirs, &u->primary,
                                             &u->secondary)))
                return 0;
        }
    }
    ra_vertex *list = nullptr;
    for (uint32_t i = vertex_count; i-- > 0;) {
        vertices[i].next = list;
        list = &vertices[i];
    }
    // The weights were summed into the counts as the edges appeared; the
    // vertex's own room is added now.
    for (ra_vertex *v = list; v; v = v->next) {
        live_range *r = v->range;
        if (r->marks & RANGE_FIXED_REGISTER) {
            v->primary += -1;
        } else if (r->marks & RANGE_EXCLUSIVE) {
            v->primary += -k;
        } else {
            uint32_t s = ra_shape_class(r, r->ever_live);
            v->primary += s ? -k * CAPACITY[s] : -1;
            v->secondary += s == 4 ? -k : 0;
        }
    }
    // The list keeps vertex order, so a round's walk in list order is a walk
    // by index. The vertices a round would take are kept as bits by index
    // (a vertex's count only falls while the graph shrinks, so once it may
    // go it stays so): a round visits those, not the whole list.
    uint32_t words = (vertex_count + 63) / 64;
    if (words > scratch->ready_room || !scratch->ready) {
        scratch->ready = (uint64_t *)pool_alloc_uninit(pool, (uint64_t)(words ? words : 1) * sizeof(uint64_t));
        if (!scratch->ready)
            return 0;
        scratch->ready_room = words ? words : 1;
    }
    uint64_t *ready = scratch->ready;
    memset(ready, 0, (uint64_t)words * sizeof(uint64_t));
    auto lowest = [](const ra_vertex *v) {
        return v->primary + v->secondary < v->primary ? v->primary + v->secondary : v->primary;
    };
    uint32_t unfixed = 0;
    ra_vertex *before = nullptr;
    for (ra_vertex *v = list; v; v = v->next) {
        v->prev = before;
        before = v;
        if (!(v->range->marks & RANGE_FIXED_REGISTER))
            ++unfixed;
        if (lowest(v) < 0)
            ready[v->index >> 6] |= 1ull << (v->index & 63);
    }
    ra_vertex *stack = nullptr;
    auto remove = [&](ra_vertex *v) {
        if (v->prev)
            v->prev->next = v->next;
        else
            list = v->next;
        if (v->next)
            v->next->prev = v->prev;
        if (!(v->range->marks & RANGE_FIXED_REGISTER))
            --unfixed;
        ready[v->index >> 6] &= ~(1ull << (v->index & 63));
        v->removed = 1;
        v->next = stack;
        stack = v;
        for (uint32_t b = v->adjacency; b;) {
            const neighbour_block &block = blocks.at(b - 1);
            uint32_t n = b == v->tail ? v->tail_fill : (uint32_t)neighbour_block::ENTRIES;
            for (uint32_t j = 0; j < n; ++j) {
                flat_half h = block.entries[j];
                ra_vertex *u = &vertices[h & FLAT_OTHER];
                if (u->removed)
                    continue;
                u->degree -= 1;
                u->primary -= (int32_t)(h >> FLAT_OTHER_BITS & 15);
                u->secondary -= (int32_t)(h >> 31);
                if (lowest(u) < 0)
                    ready[u->index >> 6] |= 1ull << (u->index & 63);
            }
            b = block.next;
        }
    };
    // The spill choice: the vertex of least cost per lane and neighbour, the
    // first in list order among equals. Nothing the cost reads changes while
    // the graph simplifies, so one computation per vertex serves every round.
    auto spill_ratio = [&](ra_vertex *v) {
        live_range *r = v->range;
        float cost = r->spill_cost;
        if (cost == 0 || doubled) {
            if (!v->cost_known) {
                v->cost = ra_spill_cost(caller_pool, t->cfg, r, (uint32_t)k);
                v->cost_known = 1;
            }
            cost = v->cost;
        }
        return cost / (float)(bit_count(r->ever_live) * (uint32_t)(v->degree ? v->degree : 1));
    };
    // A removal only lowers degrees, which only raises ratios: a queued ratio
    // is a lower bound, checked against the degree it was computed at when it
    // comes out. That holds while no 16-bit degree wrapped.
    uint64_t degree_sum = 0;
    for (uint32_t i = 0; i < vertex_count; ++i)
        degree_sum += vertices[i].degree;
    bool degrees_exact = degree_sum == entry_count;
    bool picks_built = false;
    spill_queue picks;
    picks.items = scratch->picks;
    while (list) {
        if (!unfixed) {
            while (list)
                remove(list);
            break;
        }
        // One round: vertices that may go, by index; one that becomes able to
        // behind the walk waits for the next round, as in a walk of the list.
        bool any = false;
        for (uint32_t at = 0, w = 0; w < words;) {
            uint64_t bits = ready[w] & (~0ull << (at & 63));
            if (!bits) {
                at = ++w * 64;
                continue;
            }
            ra_vertex *v = &vertices[w * 64 + (uint32_t)__builtin_ctzll(bits)];
            if (doubled)
                v->range->marks |= RANGE_OPTIMISTIC;
            remove(v);
            any = true;
            at = v->index + 1;
            w = at / 64;
        }
        if (any)
            continue;
        ra_vertex *best_vertex = nullptr;
        if (!picks_built) {
            // The first pick sees every vertex left, in list order, as a walk
            // of the list would.
            picks_built = true;
            for (ra_vertex *v = list; v; v = v->next) {
                float q = spill_ratio(v);
                if (q < NO_CANDIDATE)
                    picks.push({q, v->index, v->degree});
            }
        }
        if (degrees_exact) {
            best_vertex = picks.take(vertices, spill_ratio);
        } else {
            float best = NO_CANDIDATE;
            for (ra_vertex *v = list; v; v = v->next) {
                float q = spill_ratio(v);
                if (q < best) {
                    best = q;
                    best_vertex = v;
                }
            }
        }
        if (!best_vertex) {
            if (result)
                *result = 0;
            return 1;
        }
        best_vertex->range->marks |= RANGE_OPTIMISTIC;
        remove(best_vertex);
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
