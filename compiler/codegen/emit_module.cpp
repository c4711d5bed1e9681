// Module emission: one stream per entry point holding the entry, its
// callees and the entry's own copies of the constant-space symbols.
#include <cstdio>
#include <cstring>

#include "support/hash_table.h"
#include "support/list.h"
#include "support/mem_pool.h"
#include "support/word_stream.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_late.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "codegen/data_layout.h"
#include "ir/ir_meta.h"
#include "ir/ir_target.h"

cg_block_fields *cg_block_of(const ir_block *block)
{
    return (cg_block_fields *)block->codegen;
}

namespace {

instruction_word *first_word_from(ir_block *block)
{
    // Blocks without words hand their branches on along their first
    // successor; the walk is bounded by the block count.
    for (uint32_t guard = 0; block && guard < 1u << 20; ++guard) {
        cg_block_fields *cg = cg_block_of(block);
        if (cg && cg->word_head)
            return cg->word_head;
        block = block->succs ? (ir_block *)block->succs->target : nullptr;
    }
    return nullptr;
}

instruction_word *branch_target(const gpu_instr *branch)
{
    return branch->target_block ? first_word_from(branch->target_block) : nullptr;
}

// A texture word's run of following independent words, counted again now
// that the layout is final: past the end of its block into the next one.
uint32_t tex_follow(void *user, const instruction_word *word)
{
    cg_emit_user *u = (cg_emit_user *)user;
    const ir_cfg *cfg = u->cfg;
    const instruction_word *head = word;
    for (;;) {
        if (head == u->seen_word) {
            head = u->seen_head;
            break;
        }
        if (!head->prev)
            break;
        head = head->prev;
    }
    u->seen_word = word;
    u->seen_head = head;
    for (uint32_t i = 0; cfg && i < cfg->layout_count; ++i) {
        ir_block *b = cfg->layout[i];
        if (!b || !cg_block_of(b) || cg_block_of(b)->word_head != head)
            continue;
        ir_block *next = i + 1 < cfg->layout_count ? cfg->layout[i + 1] : nullptr;
        if (next && !cg_block_of(next))
            next = nullptr;
        instruction_word *last = nullptr;
        return tex_count_following(const_cast<instruction_word *>(word), &last, b, next);
    }
    return word->slot_tex->tex_follow_count;
}

// The function's block word lists in layout order.
struct function_words {
    instruction_word **heads;
    uint32_t count;
};

int32_t words_of(mem_pool *pool, ir_function *f, function_words *out)
{
    ir_cfg *cfg = f->cfg;
    out->count = 0;
    out->heads = nullptr;
    if (!cfg || !cfg->layout_count)
        return 1;
    out->heads = (instruction_word **)pool_alloc(pool, sizeof(instruction_word *) * cfg->layout_count);
    if (!out->heads)
        return 0;
    for (uint32_t i = 0; i < cfg->layout_count; ++i) {
        ir_block *b = cfg->layout[i];
        cg_block_fields *cg = b ? cg_block_of(b) : nullptr;
        out->heads[out->count++] = cg ? cg->word_head : nullptr;
    }
    return 1;
}

// Depth-first, pre-order over the call graph from the entry point, each
// function once.
int32_t reached_functions(mem_pool *pool, ir_function *entry, ir_function ***out, uint32_t *count)
{
    uint32_t capacity = 16;
    ir_function **list = (ir_function **)pool_alloc(pool, sizeof(ir_function *) * capacity);
    ir_edge **stack = (ir_edge **)pool_alloc(pool, sizeof(ir_edge *) * capacity);
    if (!list || !stack)
        return 0;
    uint32_t n = 0, top = 0;
    list[n++] = entry;
    stack[top++] = entry->callees;
    while (top) {
        ir_edge *e = stack[top - 1];
        if (!e) {
            --top;
            continue;
        }
        stack[top - 1] = e->next_out;
        ir_function *callee = (ir_function *)e->target;
        bool seen = false;
        for (uint32_t i = 0; i < n && !seen; ++i)
            seen = list[i] == callee;
        if (seen)
            continue;
        if (n == capacity || top == capacity) {
            uint32_t grown = capacity * 2;
            ir_function **l2 = (ir_function **)pool_alloc(pool, sizeof(ir_function *) * grown);
            ir_edge **s2 = (ir_edge **)pool_alloc(pool, sizeof(ir_edge *) * grown);
            if (!l2 || !s2)
                return 0;
            std::memcpy(l2, list, sizeof(ir_function *) * n);
            std::memcpy(s2, stack, sizeof(ir_edge *) * top);
            list = l2;
            stack = s2;
            capacity = grown;
        }
        list[n++] = callee;
        stack[top++] = callee->callees;
    }
    *out = list;
    *count = n;
    return 1;
}

int32_t emit_symbol_data(emit_state *st, mem_pool *pool, ir_symbol *s)
{
    uint32_t n = 0;
    while (s->initialisers && s->initialisers[n])
        ++n;
    const_data_item *items = n ? (const_data_item *)pool_alloc(pool, sizeof(const_data_item) * n) : nullptr;
    if (n && !items)
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        ir_node *node = s->initialisers[i];
        const_data_item &item = items[i];
        item.size = ir_type_size_class(node->type);
        if (node->opcode == IR_OP_CONSTANT) {
            item.count = ir_type_lanes(node->type);
            uint64_t *values = (uint64_t *)pool_alloc(pool, sizeof(uint64_t) * (item.count ? item.count : 1));
            if (!values)
                return 0;
            for (uint32_t e = 0; e < item.count; ++e)
                values[e] = ir_constant_element(node, e);
            item.elements = values;
            continue;
        }
        const ir_node *address = node;
        if (node->opcode == IR_OP_ADD && ir_node_operand_count(node) > 1 &&
            ir_node_operand(node, 0)->opcode == IR_OP_ADDR_OF && ir_node_operand(node, 1)->opcode == IR_OP_CONSTANT) {
            address = ir_node_operand(node, 0);
            item.addend = ir_constant_element(ir_node_operand(node, 1), 0);
        }
        item.symbol = (ir_symbol *)(uintptr_t)address->payload.words[0];
    }
    uint64_t at = 0;
    if (!emit_constant_data(st, s->alignment, items, n, &at))
        return 0;
    s->address = (int64_t)at;
    return 1;
}

int32_t by_size(const list_node *a, const list_node *b)
{
    const ir_symbol *x = (const ir_symbol *)((const list_ptr_node *)a)->item;
    const ir_symbol *y = (const ir_symbol *)((const list_ptr_node *)b)->item;
    return x->size > y->size ? 1 : 0;
}

} // namespace

int32_t codegen_emit_module(mem_pool *pool, ir_module *module, message_log *log)
{
    ir_context *c = module->context;
    int32_t list = ir_symbol_list_index(ADDRESS_SPACE_CONSTANT);
    ir_symbol *saved = module->symbols[list];
    ir_symbol *result = nullptr;
    uint32_t hw = module->target ? ir_target_hw_id(module->target) : 0;
    cg_emit_user user = {module, nullptr};
    emit_ir_access access;
    cg_ir_access_init(&access, &user);
    access.branch_target_word = branch_target;
    access.tex_follow_count = tex_follow;
    emit_state st;
    std::memset(&st, 0, sizeof st);
    st.pool = pool;
    st.log = log;
    st.ir = &access;
    st.hw_features = hw_feature_bits(hw) & 0xFFFFFFu;
    st.hw_issues = hw_issue_bits(hw) & 0xFFFFFFu;
    st.var_loads = (var_load_position **)&module->varying_loads;
    for (ir_function_list *l = module->functions; l; l = l->next) {
        ir_function *entry = l->function;
        if (!entry->entry_point)
            continue;
        ptr_map copies;
        ptr_map_init(&copies, pool, ptr_map_pool_alloc, nullptr);
        user.symbol_copies = &copies;
        module->symbols[list] = nullptr;
        for (ir_symbol *s = saved; s; s = s->next) {
            char name[512];
            std::snprintf(name, sizeof name, "%s_%s", entry->name, s->name);
            ir_symbol *copy = ir_symbol_create(c, name, ADDRESS_SPACE_CONSTANT, s->size, s->alignment);
            if (!copy || !ptr_map_insert(&copies, s, copy))
                return 0;
            copy->initialisers = s->initialisers;
        }
        word_stream *stream = (word_stream *)pool_alloc(pool, sizeof(word_stream));
        if (!stream || !word_stream_init(stream, pool))
            return 0;
        entry->code = stream;
        st.stream = stream;
        st.flag_tag3_texture = st.flag_texture_ops = st.flag_layout0_block = st.flag_memory_write = 0;
        st.base_word = 0;
        st.total_words = 0;
        st.function_relocs = (code_reloc **)&entry->relocations;
        ir_function **reached;
        uint32_t count;
        if (!reached_functions(pool, entry, &reached, &count))
            return 0;
        function_words *words = (function_words *)pool_alloc(pool, sizeof(function_words) * count);
        if (!words)
            return 0;
        for (uint32_t i = 0; i < count; ++i)
            if (!words_of(pool, reached[i], &words[i]))
                return 0;
        for (uint32_t i = 0; i < count; ++i)
            assign_word_positions(&st, {words[i].heads, words[i].count});
        for (uint32_t i = 0; i < count; ++i) {
            if (reached[i]->cfg)
                reached[i]->cfg->code_start = word_stream_current_word(stream);
            user.cfg = reached[i]->cfg;
            user.seen_word = user.seen_head = nullptr;
            if (!encode_function_words(&st, {words[i].heads, words[i].count}))
                return 0;
            if (reached[i]->cfg)
                reached[i]->cfg->code_end = word_stream_current_word(stream);
        }
        for (uint32_t i = 0; i < count; ++i)
            patch_branch_offsets(&st, {words[i].heads, words[i].count});
        entry->flag_byte = (entry->flag_byte & ~0x1Du) | (st.flag_tag3_texture ? 1u : 0u) |
                           (st.flag_texture_ops ? 4u : 0u) | (st.flag_layout0_block ? 8u : 0u) |
                           (st.flag_memory_write ? 16u : 0u);
        if (module->symbols[list] && st.total_words > 0) {
            list_node *sorted = nullptr;
            for (ir_symbol *s = module->symbols[list]; s; s = s->next) {
                list_ptr_node *cell = (list_ptr_node *)list_node_new(pool, sizeof(list_ptr_node));
                if (!cell)
                    return 0;
                cell->item = s;
                list_append(&sorted, &cell->link);
            }
            sorted = list_sort(sorted, by_size);
            for (list_node *n = sorted; n; n = n->next) {
                ir_symbol *s = (ir_symbol *)((list_ptr_node *)n)->item;
                if (!emit_symbol_data(&st, pool, s))
                    return 0;
                s->next = result;
                result = s;
            }
            if (!emit_constant_trailer(&st))
                return 0;
        }
        if (!stream_align(stream, 4))
            return 0;
    }
    module->symbols[list] = result;
    return 1;
}

int32_t codegen_layout_data(ir_module *module)
{
    cg_module_fields *cg = (cg_module_fields *)module->codegen;
    if (!cg)
        return 0;
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
        for (ir_symbol *s = module->symbols[space]; s; s = s->next) {
            int32_t aligned = s->address_space == ADDRESS_SPACE_UNIFORM && s->alignment == 0x10000;
            for (code_reloc *r = (code_reloc *)s->uses; r; r = r->next)
                if (!reloc_patch(r, (uint64_t)s->address, aligned))
                    return 0;
        }
    ir_target *t = module->target;
    uint32_t hw = t ? ir_target_hw_id(t) : 0;
    int32_t mrt_area = t && t->stage == IR_STAGE_FRAGMENT && hw_has_feature(hw, HW_FEATURE_MRT_AREA) &&
                       (ir_meta_get_int(module->meta, "mrt_mask") != 0 || t->mrt_flag != 0);
    data_sizes d = layout_data_sizes(module->thread_local_size, cg->stack_bytes, mrt_area);
    cg->data_size_word = d.size_word;
    cg->per_thread_size = d.per_thread;
    // The output builder reads the figures from the module itself.
    module->data_size = d.per_thread;
    module->data_size_without_rt_area = d.size_word;
    module->uniform_registers = cg->uniform_regs_used;
    return 1;
}
