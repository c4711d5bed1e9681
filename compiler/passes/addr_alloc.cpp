// Address allocation: byte offsets in the memory spaces, vertex-input
// locations, and the module's thread-local and workgroup-local sizes.
// Cursors are 64-bit and alignments need not be powers of two, so that
// large symbols never wrap into one another.
#include <cstring>

#include "support/list.h"
#include "support/mem_pool.h"
#include "support/qtk2.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

// Marks a symbol that the program addresses. The assignment functions skip symbols that have
// neither this mark nor keep_symbol, so a pass must set it before calling them.
enum { ADDR_COLLECTED = 1u << 0 };

// collect_symbol uses a symbol's address space directly as an index here for spaces up to
// IR_SPACE_GLOBAL, so those enumerators must stay in the order of the IR_SPACE values.
enum { SET_PRIMARY, SET_SECONDARY, SET_SPECIAL, SET_IMAGE, SET_SAMPLER, SET_THREAD_LOCAL, SET_WORKGROUP_LOCAL,
       SET_GLOBAL, SET_CONSTANT, SET_UNIFORM, SET_UNIFORM_BLOCKS, SET_CPU_ONLY, SET_COUNT };

struct addr_alloc_state {
    ir_context *c;
    mem_pool *pool;
    // Filled by collect and then given addresses set by set; each set has a cursor of its own
    // unless addr_alloc chains two of them.
    ptr_set sets[SET_COUNT];
};

bool collected_or_kept(const ir_symbol *s)
{
    return (s->flag_byte & ADDR_COLLECTED) || ir_meta_get_bool(s->meta, "keep_symbol");
}

bool is_block_or_block_array(const ir_symbol *s)
{
    const qtk2_type *t = s->type;
    if (!t)
        return false;
    if (t->tpib)
        return true;
    // Only one array level is looked through: an array of arrays of blocks does not count.
    return t->tpar && t->tpar->element.tpib;
}

bool is_uniform_buffer_array(const ir_symbol *s)
{
    const qtk2_type *t = s->type;
    return t && t->tpar && t->tpar->element.tpib && t->tpar->element.tpib->kind == 0;
}

// Ordering callbacks over the symbols' sort links (the link is the
// symbol's first word).
int32_t order_by_size(const list_node *a, const list_node *b)
{
    // The casts hold only while the list link stays the first member of ir_symbol.
    const ir_symbol *x = (const ir_symbol *)a, *y = (const ir_symbol *)b;
    // Full 64-bit comparison: a 32-bit difference misorders sizes 4 GiB apart.
    if (x->size != y->size)
        return x->size < y->size ? 1 : -1;
    return strcmp(x->name, y->name);
}

int32_t order_by_semantics(const list_node *a, const list_node *b)
{
    const ir_symbol *x = (const ir_symbol *)a, *y = (const ir_symbol *)b;
    // Symbols without semantics come before those with them, and names order each group.
    if ((x->semantics != 0) != (y->semantics != 0))
        return x->semantics ? 1 : -1;
    return strcmp(x->name, y->name);
}

// Chains the set's symbols through their own link words and sorts that chain. The links are
// overwritten on each call, so a symbol can be in one sorted list at a time and an earlier list
// must be finished with first. An empty set gives null.
ir_symbol *sorted(const ptr_set *set, list_compare_fn compare)
{
    list_node *head = nullptr, **tail = &head;
    ptr_set_iter it;
    ptr_set_iter_init(&it, set);
    for (const void *s = ptr_set_iter_next(&it); s; s = ptr_set_iter_next(&it)) {
        list_node *link = (list_node *)s;
        link->next = nullptr;
        *tail = link;
        tail = &link->next;
    }
    return (ir_symbol *)list_sort(head, compare);
}

ir_symbol *next_sorted(const ir_symbol *s) { return (ir_symbol *)((const list_node *)s)->next; }

// Rounds up by division: alignments that are not powers of two round to a
// true multiple instead of through a bit mask.
uint64_t round_up(uint64_t cursor, uint32_t alignment)
{
    // An alignment of 0 also returns here, which keeps the division below from dividing by zero.
    // For alignment 12, a cursor of 25 has remainder 1 and moves to 36.
    if (alignment <= 1)
        return cursor;
    uint64_t rem = cursor % alignment;
    return rem ? cursor + (alignment - rem) : cursor;
}

} // namespace

// Lays symbols out from start, largest first. From start 1, a symbol of size and alignment 8 and
// one of size and alignment 4 land at 8 and 16, and *end becomes 20. The end is not rounded up.
void addr_assign_sequential(uint64_t start, const ptr_set *set, uint64_t *end)
{
    uint64_t cursor = start;
    for (ir_symbol *s = sorted(set, order_by_size); s; s = next_sorted(s)) {
        cursor = round_up(cursor, s->alignment);
        // A symbol that already has an address, or that nothing asks for, takes no room, though
        // the cursor has by then been rounded to its alignment.
        if (!collected_or_kept(s) || s->address != -1)
            continue;
        s->address = (int64_t)cursor;
        // Each element of a uniform-buffer array gets a full alignment step, not its own size:
        // with the 0x10000 alignment set in collect, three elements advance the cursor by 0x30000.
        if (is_uniform_buffer_array(s))
            cursor += (uint64_t)s->type->tpar->array_size * s->alignment;
        else
            cursor += s->size;
    }
    if (end)
        *end = cursor;
}

// Fixed slot of a built-in input, relative to the start the caller gives. Values not listed share
// slot 1 with the instance id.
static uint32_t semantics_slot(uint32_t semantics)
{
    switch (semantics) {
    case 32: case 53: return 0;  // vertex id, position
    case 34: return 1;           // instance id
    case 39: return 2;           // front facing
    case 41: return 3;           // point coordinate
    case 42: return 4;           // fragment coordinate
    case 33: return 5;           // primitive id
    case 59: return 6;           // feedback position
    case 60: return 7;           // feedback point size
    default: return 1;
    }
}

void addr_assign_by_semantics(uint64_t start, const ptr_set *set)
{
    uint64_t cursor = start;
    for (ir_symbol *s = sorted(set, order_by_semantics); s; s = next_sorted(s)) {
        // Here the cursor moves past a symbol even when it gets no address, unlike in
        // addr_assign_sequential, so an inactive input leaves a gap and the later ones keep their
        // places.
        if (!s->semantics) {
            cursor = round_up(cursor, s->alignment);
            if (collected_or_kept(s) && s->address == -1)
                s->address = (int64_t)cursor;
            cursor += s->size;
        } else if (collected_or_kept(s)) {
            // The slot depends on the semantics alone: it ignores the cursor and replaces an
            // address set earlier.
            s->address = (int64_t)(start + semantics_slot(s->semantics));
        }
    }
}

// Works in three passes over 16 slots: reserve the explicit locations, place the remaining used
// inputs after a moving cursor, then retry those that did not fit whole. Location 0xffff means
// none was given, and address 16 means no slot was found.
void gles_assign_input_locations(const ptr_set *set)
{
    uint8_t taken[16] = {};
    ptr_set_iter it;
    ptr_set_iter_init(&it, set);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        const ir_symbol *s = (const ir_symbol *)p;
        uint64_t l = ir_meta_get_int(s->meta, "gles.location");
        // Only used inputs with a real size and a location inside the table reserve slots.
        if (l == 0xffff || !ir_meta_get_bool(s->meta, "gles.is_used") || s->size == 0 || l > 15)
            continue;
        // Clamped so that an input starting near the end cannot mark beyond the table: location 14
        // with size 4 takes only 14 and 15.
        uint64_t last = l + s->size < 16 ? l + s->size : 16;
        for (uint64_t k = l; k < last; ++k)
            taken[k] = 1;
    }
    uint32_t cursor = 0;
    ptr_set_iter_init(&it, set);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        ir_symbol *s = (ir_symbol *)p;
        uint64_t l = ir_meta_get_int(s->meta, "gles.location");
        if (l != 0xffff) {
            // Explicit locations are copied even for unused inputs; one above 15 becomes 16.
            s->address = l <= 15 ? (int64_t)l : 16;
            continue;
        }
        if (!ir_meta_get_bool(s->meta, "gles.is_used"))
            continue;
        if (cursor >= 16) {
            s->address = 16;
            continue;
        }
        while (cursor < 16 && taken[cursor])
            ++cursor;
        if (cursor >= 16) {
            s->address = 16;
            continue;
        }
        // An input of size 0 gets the next free slot as its address but does not occupy it.
        if (s->size == 0) {
            s->address = cursor;
            continue;
        }
        uint32_t run = cursor, length = 0, probe = cursor;
        // A taken slot restarts the run behind it. With slot 2 taken, cursor 1 and size 2, the
        // probe counts slot 1, restarts at 3 and takes 3 and 4, leaving the cursor at 5.
        while (length < s->size && probe <= 15) {
            if (taken[probe]) {
                run = probe + 1;
                length = 0;
            } else {
                ++length;
            }
            ++probe;
        }
        s->address = run;
        // A run cut short by the end of the table is marked as well; the last pass recognises it
        // because address plus size exceeds 16.
        for (uint32_t k = run; k < probe && k < 16; ++k)
            taken[k] = 1;
        cursor = probe;
    }
    // The cursor never moves back, so a free slot left behind it is lost and
    // an input that fits the slots can still be left without a whole run:
    // it would read past the last slot. Give such an input the lowest free
    // run of its size instead; every input placed whole above keeps its slot.
    ptr_set_iter_init(&it, set);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        ir_symbol *s = (ir_symbol *)p;
        if (ir_meta_get_int(s->meta, "gles.location") != 0xffff || !ir_meta_get_bool(s->meta, "gles.is_used") ||
            s->size == 0 || s->size > 16 || s->address < 0 || (uint64_t)s->address + s->size <= 16)
            continue;
        // The slots from its address upwards were marked for this input alone, so they are
        // released first and can become part of the new run.
        for (int64_t k = s->address; k < 16; ++k)
            taken[k] = 0;
        uint32_t start = 0, length = 0;
        // Searches from slot 0 for the lowest run that is long enough. With 0, 1 and 4 taken and
        // size 3, slots 2 and 3 are too few, the count restarts behind 4, and start ends at 5.
        for (uint32_t k = 0; k < 16 && length < s->size; ++k) {
            if (taken[k]) {
                start = k + 1;
                length = 0;
            } else {
                ++length;
            }
        }
        if (length < s->size) {
            // No run is long enough: the marks go back and the input keeps the address it had.
            for (int64_t k = s->address; k < 16; ++k)
                taken[k] = 1;
            continue;
        }
        s->address = start;
        for (uint32_t k = start; k < start + s->size; ++k)
            taken[k] = 1;
    }
}

namespace {

// Marks the symbol and files it under its address space. Returns 0 only when an insertion fails;
// spaces without a set here are marked and count as success.
int32_t collect_symbol(addr_alloc_state *st, ir_symbol *s)
{
    s->flag_byte |= ADDR_COLLECTED;
    uint32_t space = s->address_space;
    if (space <= IR_SPACE_GLOBAL)
        return ptr_set_insert(&st->sets[space], s);
    // Blocks are only marked here, because collect files them in a set of their own when it walks
    // the module's uniform list.
    if (space == IR_SPACE_UNIFORM)
        return is_block_or_block_array(s) ? 1 : ptr_set_insert(&st->sets[SET_UNIFORM], s);
    if (space != IR_SPACE_CONSTANT)
        return 1;
    // Constant data points at other symbols through its initialisers.
    for (ir_node **init = s->initialisers; init && *init; ++init) {
        ir_node *n = *init;
        if (n->opcode == IR_OP_CONSTANT)
            continue;
        // An initialiser may be an address plus a constant offset; the symbol then hangs on the
        // first operand.
        if (n->opcode == IR_OP_ADD && ir_node_operand_count(n) == 2 &&
            ir_node_operand(n, 0)->opcode == IR_OP_ADDR_OF && ir_node_operand(n, 1)->opcode == IR_OP_CONSTANT)
            n = ir_node_operand(n, 0);
        // The symbols pointed at are collected too, since they need addresses even when no
        // instruction names them. The comparison with s keeps data that holds its own address from
        // recursing into itself.
        ir_symbol *target = (ir_symbol *)(uintptr_t)n->payload.words[0];
        if (target && target != s && !collect_symbol(st, target))
            return 0;
    }
    return ptr_set_insert(&st->sets[SET_CONSTANT], s);
}

bool is_address_node(const ir_node *n)
{
    return n->opcode == IR_OP_ADDR_OF || n->opcode == IR_OP_BUFFER_OF || n->opcode == IR_OP_OFFSET_OF;
}

// Instructions are walked first, then the module's symbol lists add what must have an address
// without being named by an instruction. Returns 0 when an insertion or a metadata write fails.
int32_t collect(addr_alloc_state *st)
{
    for (int i = 0; i < SET_COUNT; ++i)
        ptr_set_init(&st->sets[i], st->pool);
    ir_module *m = st->c->module;
    for (ir_function_list *l = m->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next)
                if (is_address_node(n) && n->payload.words[0] &&
                    !collect_symbol(st, (ir_symbol *)(uintptr_t)n->payload.words[0]))
                    return 0;
    for (ir_symbol *s = m->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
        if (is_block_or_block_array(s)) {
            // Without keep_symbol a block that no instruction addresses would be skipped during
            // assignment.
            if (!ir_meta_set_bool(s->meta, "keep_symbol", 1))
                return 0;
            // Each block starts on a multiple of 0x10000, and this value is also the step between
            // the elements of a block array.
            s->alignment = 0x10000;
            if (!ptr_set_insert(&st->sets[SET_UNIFORM_BLOCKS], s))
                return 0;
        } else if (s->rmu_mappings && s->address == -1) {
            // The mark stands in for an instruction's reference, so a symbol with such mappings
            // still gets an address.
            s->flag_byte |= ADDR_COLLECTED;
            if (!ptr_set_insert(&st->sets[SET_UNIFORM], s))
                return 0;
        } else if (ir_meta_get_bool(s->meta, "keep_symbol") && !ptr_set_insert(&st->sets[SET_UNIFORM], s)) {
            return 0;
        }
    }
    for (ir_symbol *s = m->symbols[IR_SPACE_ATTRIBUTE_SECONDARY]; s; s = s->next)
        if (s->address == -1 && !ptr_set_insert(&st->sets[SET_SECONDARY], s))
            return 0;
    // Runs after the uniform sets are complete, because a symbol counts as used by the CPU only
    // when neither of them holds it. Setting keep_symbol lets it through the assignment, as no
    // instruction has marked it.
    for (ir_symbol *s = m->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
        if (ptr_set_contains(&st->sets[SET_UNIFORM], s) || ptr_set_contains(&st->sets[SET_UNIFORM_BLOCKS], s) ||
            !ir_meta_get_bool(s->meta, "cpu_usage"))
            continue;
        if (!ir_meta_set_bool(s->meta, "cpu_usage_only", 1) || !ir_meta_set_bool(s->meta, "keep_symbol", 1) ||
            !ptr_set_insert(&st->sets[SET_CPU_ONLY], s))
            return 0;
    }
    return 1;
}

// The local sizes carry 15 bytes of slack after the last symbol; 32-bit
// module fields saturate rather than wrap.
uint32_t local_size(uint64_t end, bool slack)
{
    // Both local sets are laid out from 1, so an end still at 1 means nothing was placed.
    // Otherwise an end of 20 gives 35 with slack and 20 without.
    if (end == 1)
        return 0;
    uint64_t size = slack ? end + 15 : end;
    return size > 0xffffffffull ? 0xffffffffu : (uint32_t)size;
}

// Arguments whose symbol the program never addresses are inactive.
void addr_mark_inactive_entries(ir_module *m, ir_compute_entry *entry)
{
    static const uint32_t spaces[] = {IR_SPACE_UNIFORM, IR_SPACE_SAMPLER, IR_SPACE_IMAGE,
                                      IR_SPACE_ATTRIBUTE_PRIMARY, IR_SPACE_GLOBAL, IR_SPACE_WORKGROUP_LOCAL};
    for (uint32_t space : spaces)
        for (ir_symbol *s = m->symbols[ir_symbol_list_index(space)]; s; s = s->next) {
            if ((s->flag_byte & ADDR_COLLECTED) || !s->name)
                continue;
            // Symbols and arguments are matched by name, and the search stops at the first
            // argument that fits.
            for (uint64_t i = 0; i < entry->argument_count; ++i)
                if (entry->arguments[i].name && strcmp(entry->arguments[i].name, s->name) == 0) {
                    entry->arguments[i].active = 0;
                    break;
                }
        }
}

} // namespace

int32_t addr_alloc(pass_context *pass)
{
    addr_alloc_state st;
    st.c = pass->context;
    st.pool = pass->pool;
    // Collection must come first: it fills the sets and sets the marks that both the assignment
    // and the inactive-argument check read.
    if (!collect(&st))
        return 0;
    // For the GLES backend this pass leaves the attribute addresses alone; gles_addr_alloc assigns
    // them.
    if (st.c->backend != IR_BACKEND_GLES) {
        addr_assign_by_semantics(0, &st.sets[SET_PRIMARY]);
        addr_assign_by_semantics(0, &st.sets[SET_SECONDARY]);
    }
    ir_compute_entry *entry = st.c->module->compute_entry;
    // Every argument starts active, and addr_mark_inactive_entries later clears those whose symbol
    // was not collected.
    for (uint64_t i = 0; entry && i < entry->argument_count; ++i)
        entry->arguments[i].active = 1;
    addr_assign_sequential(0, &st.sets[SET_SPECIAL], nullptr);
    // Global symbols start at 1, so this pass gives none of them address 0.
    addr_assign_sequential(1, &st.sets[SET_GLOBAL], nullptr);
    addr_assign_sequential(0, &st.sets[SET_CONSTANT], nullptr);
    addr_assign_sequential(0, &st.sets[SET_UNIFORM], nullptr);
    addr_assign_sequential(0, &st.sets[SET_IMAGE], nullptr);
    addr_assign_sequential(0, &st.sets[SET_SAMPLER], nullptr);
    // Uniform blocks begin at 0x10000, and the symbols only the CPU uses follow right behind the
    // last block. With no blocks, blocks_end stays 0x10000.
    uint64_t blocks_end = 0x10000;
    addr_assign_sequential(0x10000, &st.sets[SET_UNIFORM_BLOCKS], &blocks_end);
    addr_assign_sequential(blocks_end, &st.sets[SET_CPU_ONLY], nullptr);
    if (entry)
        addr_mark_inactive_entries(st.c->module, entry);
    // Starting at 1 keeps address 0 free in both local spaces. The thread-local size is taken from
    // end before the workgroup-local call overwrites it.
    uint64_t end = 1;
    addr_assign_sequential(1, &st.sets[SET_THREAD_LOCAL], &end);
    st.c->module->thread_local_size = local_size(end, true);
    addr_assign_sequential(1, &st.sets[SET_WORKGROUP_LOCAL], &end);
    st.c->module->workgroup_local_size = local_size(end, st.c->backend == IR_BACKEND_GLES);
    return 1;
}

int32_t gles_addr_alloc(pass_context *pass)
{
    ir_context *c = pass->context;
    if (c->target->stage == IR_STAGE_BLEND)
        return 1;
    // Indexed by address space, the primary attributes first and the secondary ones second;
    // symbols in higher spaces are passed over below.
    ptr_set sets[2];
    ptr_set_init(&sets[0], pass->pool);
    ptr_set_init(&sets[1], pass->pool);
    for (ir_function_list *l = c->module->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next) {
                ir_symbol *s = n->opcode == IR_OP_ADDR_OF ? (ir_symbol *)(uintptr_t)n->payload.words[0] : nullptr;
                if (!s || s->address_space > IR_SPACE_ATTRIBUTE_SECONDARY)
                    continue;
                // addr_assign_sequential skips unmarked symbols, so the mark is set here and
                // cleared again once the addresses are out.
                s->flag_byte |= ADDR_COLLECTED;
                if (!ptr_set_insert(&sets[s->address_space], s))
                    return 0;
            }
    const char *lang = ir_meta_get_string(c->module->meta, "gles.lang_desc");
    // The language check comes before the stage checks, so a VERSION_100 vertex shader is laid out
    // sequentially and its location metadata is not consulted here.
    if (lang && strcmp(lang, "VERSION_100") == 0) {
        addr_assign_sequential(0, &sets[0], nullptr);
    } else if (c->target->stage == IR_STAGE_VERTEX) {
        gles_assign_input_locations(&sets[0]);
    } else if (c->target->stage == IR_STAGE_COMPUTE) {
        ptr_set_iter it;
        ptr_set_iter_init(&it, &sets[0]);
        // Compute inputs take the low 16 bits of their location, with no search for free slots.
        for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it))
            ((ir_symbol *)p)->address = (int64_t)(ir_meta_get_int(((ir_symbol *)p)->meta, "gles.location") & 0xffff);
    } else {
        addr_assign_sequential(0, &sets[0], nullptr);
    }
    addr_assign_sequential(0, &sets[1], nullptr);
    for (int i = 0; i < 2; ++i) {
        ptr_set_iter it;
        ptr_set_iter_init(&it, &sets[i]);
        for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it))
            ((ir_symbol *)p)->flag_byte &= ~(uint32_t)ADDR_COLLECTED;
    }
    return 1;
}

// Replaces the separate workgroup-local symbols by offsets into one area. The referenced symbols
// are laid out from 0, one symbol of the total size is created, and each old address becomes the
// area's start plus the symbol's offset.
int32_t gles_merge_wls(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_module *m = c->module;
    uint32_t count = 0, alignment = 1;
    // The strictest alignment over the whole list goes to the merged area, so offsets aligned
    // within it remain aligned in memory. With at most one symbol there is nothing to merge.
    for (ir_symbol *s = m->symbols[IR_SPACE_WORKGROUP_LOCAL]; s; s = s->next) {
        ++count;
        if (s->alignment > alignment)
            alignment = s->alignment;
    }
    if (count <= 1)
        return 1;
    ptr_set symbols, nodes;
    ptr_set_init(&symbols, pass->pool);
    ptr_set_init(&nodes, pass->pool);
    for (ir_function_list *l = m->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next) {
                ir_symbol *s = n->opcode == IR_OP_ADDR_OF ? (ir_symbol *)(uintptr_t)n->payload.words[0] : nullptr;
                if (!s || s->address_space != IR_SPACE_WORKGROUP_LOCAL)
                    continue;
                s->flag_byte |= ADDR_COLLECTED;
                if (!ptr_set_insert(&symbols, s) || !ptr_set_insert(&nodes, n))
                    return 0;
            }
    uint64_t total = 0;
    addr_assign_sequential(0, &symbols, &total);
    ptr_set_iter it;
    ptr_set_iter_init(&it, &symbols);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it))
        ((ir_symbol *)p)->flag_byte &= ~(uint32_t)ADDR_COLLECTED;
    // Nothing that takes up room is referenced, so no area is created.
    if (total == 0)
        return 1;
    ir_symbol *area = ir_symbol_create(c, "__wa_start", IR_SPACE_WORKGROUP_LOCAL, total, alignment);
    if (!area)
        return 0;
    ptr_map base;  // function -> its ADDR_OF of the merged area
    ptr_map_init(&base, pass->pool, ptr_map_pool_alloc, nullptr);
    ptr_set_iter_init(&it, &nodes);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        ir_node *n = (ir_node *)p;
        ir_function *f = n->block->function;
        void *found = nullptr;
        ir_node *start;
        if (ptr_map_find(&base, f, &found)) {
            // The area's address is built once per function, in its entry block, which dominates
            // the uses in all reachable blocks.
            start = (ir_node *)found;
        } else if (!(start = ir_new_addr_of(c, f->cfg->entry, n->type, area)) || !ptr_map_insert(&base, f, start)) {
            return 0;
        }
        ir_symbol *s = (ir_symbol *)(uintptr_t)n->payload.words[0];
        // A symbol laid out at offset 16 becomes start + 16. The constant's address field was
        // filled by the sequential assignment above, so that has to run before this loop.
        ir_node *k = ir_new_int_splat(c, n->block, (uint64_t)s->address, 1, IR_SIZE_64);
        ir_node *sum = k ? ir_new_op2(c, n->block, IR_OP_ADD, n->type, start, k) : nullptr;
        if (!sum)
            return 0;
        ir_node_replace_uses(n, sum);
    }
    return 1;
}

namespace {

// The hidden storage-buffer descriptor uniform of a stage. The lowering
// owns the names; this pass only needs to find the symbol.
const char *ssbo_descriptor_name(uint32_t stage)
{
    switch (stage) {
    case IR_STAGE_VERTEX: return "gl_vorn_SSBOVertex";
    case IR_STAGE_FRAGMENT: return "gl_vorn_SSBOFragment";
    case IR_STAGE_TESS_CONTROL: return "gl_vorn_SSBOTessCtrl";
    case IR_STAGE_TESS_EVALUATION: return "gl_vorn_SSBOTessEval";
    case IR_STAGE_GEOMETRY: return "gl_vorn_SSBOGeometry";
    default: return "gl_vorn_SSBOCompute";
    }
}

bool is_resource_space(uint32_t space)
{
    return space == IR_SPACE_IMAGE || space == IR_SPACE_SAMPLER || space == IR_SPACE_SSBO;
}

// Looks through arrays and through the first member of each struct, in any nesting: an array of
// structs whose first member is a sampler array ends at the sampler type. Null stays null.
const qtk2_type *innermost_type(const qtk2_type *t)
{
    while (t) {
        if (t->tpst && t->tpst->nof_members && t->tpst->members)
            t = &t->tpst->members[0].type;
        else if (t->tpar)
            t = &t->tpar->element;
        else
            break;
    }
    return t;
}

} // namespace

void gles_set_ssbo_count(ir_context *c, uint32_t stage, uint32_t count)
{
    // The front end declares the descriptor whenever storage buffers exist;
    // a module that lacks it (or its array description) keeps its symbols
    // as they are rather than failing on a missing uniform.
    ir_symbol *s = ir_module_find_symbol(c, ssbo_descriptor_name(stage), IR_SPACE_UNIFORM);
    if (!s)
        return;
    // The array length and the byte size are updated together so that they agree; at 16 bytes per
    // entry, a count of 3 gives a size of 48.
    if (s->type && s->type->tpar)
        s->type->tpar->array_size = count;
    s->size = 16ull * count;
}

// Turns resource addresses into plain constants in three steps: gather the nodes that take such
// addresses, number their symbols, then replace each node by its symbol's number. All symbols must
// be numbered before the replacement, since the general ones are shifted at the end.
int32_t gles_rewrite_addr(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_module *m = c->module;
    enum { RESOURCE_REFERENCED = 1u << 2 };
    ptr_set nodes;
    ptr_set_init(&nodes, pass->pool);
    for (ir_function_list *l = m->functions; l; l = l->next) {
        ir_block_iter blocks;
        if (!ir_block_iter_init_rpo(pass->pool, l->function, &blocks))
            return 0;
        for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks))
            for (ir_node *n = b->first; n; n = n->next) {
                if (n->opcode != IR_OP_ADDR_OF || !is_resource_space(ir_type_address_space(n->type)) ||
                    !n->payload.words[0])
                    continue;
                if (!ptr_set_insert(&nodes, n))
                    return 0;
                ((ir_symbol *)(uintptr_t)n->payload.words[0])->flag_byte |= RESOURCE_REFERENCED;
            }
    }
    // Storage buffers are numbered on their own, while external and general resources are counted
    // separately and then joined into one range.
    uint64_t storage = 0, external = 0, general = 0;
    ptr_set general_symbols;
    ptr_set_init(&general_symbols, pass->pool);
    ptr_set_iter it;
    ptr_set_iter_init(&it, &nodes);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        const ir_node *n = (const ir_node *)p;
        ir_symbol *s = (ir_symbol *)(uintptr_t)n->payload.words[0];
        // Covers symbols placed earlier as well as those met again through a second node, so each
        // symbol is numbered once.
        if (s->address >= 0)
            continue;
        if (ir_type_address_space(n->type) == IR_SPACE_SSBO) {
            s->address = (int64_t)storage;
            // An array of storage buffers takes one number per element, so after an array of 4 at
            // number 0 the next buffer gets 4.
            storage += s->type && s->type->tpar ? s->type->tpar->array_size : 1;
            continue;
        }
        // The kind is tested on the innermost type, so arrays and structs of such resources join
        // the external group too.
        const qtk2_type *inner = innermost_type(s->type);
        if (inner && inner->tpsa && inner->tpsa->kind == 9) {
            s->address = (int64_t)external;
            external += s->size;
        } else {
            s->address = (int64_t)general;
            general += (uint32_t)s->size;
            if (!ptr_set_insert(&general_symbols, s))
                return 0;
        }
    }
    // General resources move up behind the external ones, whose total is known only now: with 2
    // external slots, general number 0 becomes 2.
    ptr_set_iter_init(&it, &general_symbols);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it))
        ((ir_symbol *)p)->address += (int64_t)external;
    for (ir_function_list *l = m->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b)) {
            ir_node_iter nit;
            if (!ir_node_iter_init(pass->pool, b, &nit))
                return 0;
            for (ir_node *n = ir_node_iter_next(&nit); n; n = ir_node_iter_next(&nit)) {
                if (n->opcode != IR_OP_ADDR_OF || !is_resource_space(ir_type_address_space(n->type)))
                    continue;
                ir_symbol *s = (ir_symbol *)(uintptr_t)n->payload.words[0];
                // The constant has the width of the address it replaces, so the users of the node
                // keep their operand size.
                ir_node *k = ir_new_int_splat(c, b, (uint64_t)s->address, 1, ir_type_size_class(n->type));
                if (!k)
                    return 0;
                ir_node_replace_uses(n, k);
            }
        }
    // The running total is the number of buffer slots handed out above; when it is 0 the
    // descriptor keeps its declared size.
    if (storage)
        gles_set_ssbo_count(c, c->target->stage, (uint32_t)storage);
    return 1;
}
