// Thread-local variables that a function reaches through one element size
// become stack slots of that function, so that memory promotion can turn
// them into values.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

// Larger objects stay in thread-local storage: a stack slot would not fit.
const uint64_t kMaxSlotBytes = 1024;

// One per symbol, made when its first address node is met. size_class is that of the latest use,
// and a use of another size makes the symbol unconvertible for good.
struct tls_slot {
    tls_slot *next;
    ir_symbol *symbol;
    ir_node *alloca_node;
    ptr_set uses;  // ADDR_OF nodes of the symbol
    uint32_t size_class;
    int32_t unconvertible;
};

} // namespace

// The walk records address nodes and judges the symbols, and uses are replaced afterwards. Waiting
// matters because a late use can still rule a symbol out, and replacing just some addresses would
// divide one variable between the stack and thread-local storage.
int32_t tls2alloca(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_function *f = pass->function;
    ir_block *entry = f->cfg->entry;
    if (!entry)
        return 1;
    ptr_map by_symbol;
    ptr_map_init(&by_symbol, pass->pool, ptr_map_pool_alloc, nullptr);
    tls_slot *slots = nullptr, **tail = &slots;
    ir_block_iter blocks;
    ir_block_iter_init_list(f, &blocks);
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        for (ir_node *n = b->first; n; n = n->next) {
            if (n->opcode != IR_OP_ADDR_OF || n->list_state == IR_LIST_UNUSED ||
                ir_type_kind(n->type) != IR_KIND_POINTER ||
                ir_type_address_space(n->type) != IR_SPACE_THREAD_LOCAL)
                continue;
            ir_symbol *s = (ir_symbol *)(uintptr_t)n->payload.words[0];
            void *found = nullptr;
            tls_slot *slot;
            if (ptr_map_find(&by_symbol, s, &found)) {
                slot = (tls_slot *)found;
                if (ptr_set_size(&slot->uses) && slot->size_class != ir_type_size_class(n->type))
                    slot->unconvertible = 1;
            } else {
                slot = (tls_slot *)pool_alloc(pass->pool, sizeof(tls_slot));
                if (!slot)
                    return 0;
                *slot = tls_slot();
                slot->symbol = s;
                ptr_set_init(&slot->uses, pass->pool);
                ir_type t = ir_type_make_pointer(ir_type_size_class(n->type), IR_SPACE_THREAD_LOCAL);
                // The slot goes in the entry block, which dominates the reachable blocks that hold
                // uses. It is created before the symbol is known to qualify, so an unconvertible
                // symbol leaves an alloca that nothing here uses.
                slot->alloca_node = ir_new_alloca(c, entry, t, s->size, s->alignment);
                if (!slot->alloca_node || !ptr_map_insert(&by_symbol, s, slot))
                    return 0;
                // A symbol of exactly kMaxSlotBytes still qualifies.
                slot->unconvertible = s->size > kMaxSlotBytes;
                *tail = slot;
                tail = &slot->next;
            }
            if (!ptr_set_insert(&slot->uses, n))
                return 0;
            slot->size_class = ir_type_size_class(n->type);
        }
    }
    for (tls_slot *slot = slots; slot; slot = slot->next) {
        if (slot->unconvertible)
            continue;
        ptr_set_iter it;
        ptr_set_iter_init(&it, &slot->uses);
        // The address node itself stays in place; just its users move to the slot.
        for (const void *n = ptr_set_iter_next(&it); n; n = ptr_set_iter_next(&it))
            ir_node_replace_uses((ir_node *)n, slot->alloca_node);
    }
    return 1;
}
