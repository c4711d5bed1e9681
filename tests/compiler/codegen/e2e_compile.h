// One shader through the whole library: its result, messages and binary.
// A code-generator hook replaces the library's own where a test watches it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/compiler_core.h"
#include "ir/ir_target.h"

namespace vornoc_test {

inline void *e2e_heap_alloc(uint32_t size) { return std::malloc(size); }
inline void e2e_heap_free(void *p) { std::free(p); }

struct compiled {
    int32_t code = COMPILER_OUT_OF_MEMORY;
    std::string log;
    std::vector<uint8_t> binary;
};

inline compiled compile_shader(uint32_t stage_index, const char *source, uint32_t hw_id,
                               ir_codegen_fn codegen = nullptr)
{
    compiled out;
    int32_t length = int32_t(std::strlen(source));
    compiler_context *c =
        compiler_create(stage_index, source, &length, 1, hw_id, nullptr, 0, e2e_heap_alloc, e2e_heap_free);
    if (!c)
        return out;
    if (codegen)
        c->target->codegen = codegen;
    out.code = compiler_compile(c);
    out.log.resize(compiler_message_text_size(c));
    compiler_copy_message_text(c, &out.log[0], out.log.size());
    out.binary.resize(compiler_binary_size(c));
    if (!out.binary.empty())
        compiler_copy_binary(c, out.binary.data(), (uint32_t)out.binary.size());
    compiler_destroy(c);
    return out;
}

} // namespace vornoc_test
