#include "support/compiler_options.h"

#include "support/mem_pool.h"

namespace {

const uint32_t kOptionDefaults[COMPILER_OPTION_SLOT_COUNT] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0,
};

} // namespace

compiler_options *compiler_options_create(mem_pool *pool)
{
    compiler_options *options = (compiler_options *)pool_alloc(pool, sizeof(compiler_options));
    if (!options)
        return nullptr;
    for (uint32_t i = 0; i < COMPILER_OPTION_SLOT_COUNT; ++i)
        options->slots[i] = kOptionDefaults[i];
    return options;
}

int32_t compiler_options_set(compiler_options *options, uint32_t slot, uint32_t value)
{
    if (slot == COMPILER_OPTION_HW_ID || slot >= COMPILER_OPTION_SLOT_COUNT)
        return 0;
    options->slots[slot] = value;
    return 1;
}

uint32_t compiler_options_get(const compiler_options *options, uint32_t slot)
{
    return slot < COMPILER_OPTION_SLOT_COUNT ? options->slots[slot] : 0;
}

void compiler_options_set_hw_id(compiler_options *options, uint32_t hw_id)
{
    options->slots[COMPILER_OPTION_HW_ID] = hw_id ? hw_id : (uint32_t)COMPILER_DEFAULT_HW_ID;
}

uint32_t compiler_options_hw_id(const compiler_options *options)
{
    return options->slots[COMPILER_OPTION_HW_ID];
}
