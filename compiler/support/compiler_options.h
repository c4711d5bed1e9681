// The compiler options record: fifteen 32-bit slots reached by every stage
// through the target descriptor. Slot 0 is the hardware id and is only set
// through compiler_options_set_hw_id, so that it is never left at 0.
#pragma once

#include <cstdint>

struct mem_pool;

enum {
    COMPILER_OPTION_SLOT_COUNT = 15,
    COMPILER_OPTION_HW_ID = 0,
    COMPILER_DEFAULT_HW_ID = 0x80200
};

struct compiler_options {
    uint32_t slots[COMPILER_OPTION_SLOT_COUNT];
};

compiler_options *compiler_options_create(mem_pool *pool);
// Slots 1 to 14 only: 1 when set, 0 (record unchanged) for any other slot.
int32_t compiler_options_set(compiler_options *options, uint32_t slot, uint32_t value);
// Any slot 0 to 14; 0 for a slot out of range.
uint32_t compiler_options_get(const compiler_options *options, uint32_t slot);
// 0 stands for the default core.
void compiler_options_set_hw_id(compiler_options *options, uint32_t hw_id);
uint32_t compiler_options_hw_id(const compiler_options *options);
