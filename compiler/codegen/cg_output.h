// Records the code generator leaves on IR functions and symbols for the
// output builder: the uniform-register placements of a symbol's pieces and
// an entry function's attribute list.
#pragma once

#include <cstdint>

struct ir_symbol;

// One piece of a uniform symbol held in a uniform register; kept in the
// symbol's `rmu_mappings` list.
struct rmu_mapping {
    rmu_mapping *next;
    uint32_t size_class;        // element size: 0 8-bit, 1 16-bit, 2 32-bit, 3 64-bit
    uint32_t offset;            // byte offset inside the symbol
    uint32_t lanes;
    uint32_t pinned;
    int32_t register_number;    // 0 to 23
    uint8_t components[16];     // component of the register read by each lane
};

// An object an entry attribute links to.
struct cg_attribute_link {
    ir_symbol *symbol;          // null for an unnamed object
    uint32_t values[4];
    uint8_t bytes[4];
    uint32_t number;
};

// One entry of an entry function's `attributes` list.
struct cg_entry_attribute {
    cg_entry_attribute *next;
    ir_symbol *symbol;
    uint32_t number;
    uint32_t link_count;        // at most 4
    cg_attribute_link *links;
};
