// Stand-ins for the IR records that emission reads, and a fixture that
// encodes words into a fresh stream and decodes them back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestHeap.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "support/word_stream.h"
#include "codegen/emit.h"
#include "lane_helpers.h"
#include "stream_decoder.h"

namespace cg_test {

struct fake_node {
    uint32_t payload[7];
    uint64_t elements[4];
    double element_double;
    int32_t is_kill;
    int32_t is_shared_store;
};

struct fake_symbol {
    uint32_t space;
    int32_t layout0;
    code_reloc *uses;
    fake_symbol *copy;
    uint32_t semantics;
};

inline ir_node *as_node(fake_node *n)
{
    return reinterpret_cast<ir_node *>(n);
}

inline ir_symbol *as_symbol(fake_symbol *s)
{
    return reinterpret_cast<ir_symbol *>(s);
}

struct fake_module {
    std::vector<std::string> flags;
    int32_t refuse_flags = 0;
    // Branch targets by branch instruction.
    std::vector<std::pair<const gpu_instr *, instruction_word *>> targets;
};

inline const emit_ir_access *fake_access()
{
    static emit_ir_access access;
    access.tex_payload = [](const ir_node *n, uint32_t i) { return reinterpret_cast<const fake_node *>(n)->payload[i]; };
    access.constant_element = [](const ir_node *n, uint32_t i) -> uint64_t {
        return n ? reinterpret_cast<const fake_node *>(n)->elements[i] : 0;
    };
    access.constant_element_double = [](const ir_node *n, uint32_t) {
        return reinterpret_cast<const fake_node *>(n)->element_double;
    };
    access.node_is_kill = [](const ir_node *n) { return reinterpret_cast<const fake_node *>(n)->is_kill; };
    access.node_is_shared_store = [](const ir_node *n) {
        return reinterpret_cast<const fake_node *>(n)->is_shared_store;
    };
    access.symbol_address_space = [](const ir_symbol *s) { return reinterpret_cast<const fake_symbol *>(s)->space; };
    access.symbol_semantics = [](const ir_symbol *s) {
        return reinterpret_cast<const fake_symbol *>(s)->semantics;
    };
    access.symbol_is_layout0_block = [](const ir_symbol *s) {
        return reinterpret_cast<const fake_symbol *>(s)->layout0;
    };
    access.symbol_use_list = [](ir_symbol *s) { return &reinterpret_cast<fake_symbol *>(s)->uses; };
    access.symbol_copy = [](void *, ir_symbol *s) { return as_symbol(reinterpret_cast<fake_symbol *>(s)->copy); };
    access.set_module_flag = [](void *user, const char *key) {
        fake_module *m = static_cast<fake_module *>(user);
        if (m->refuse_flags)
            return 0;
        m->flags.push_back(key);
        return 1;
    };
    return &access;
}

class EmitFixture : public ::testing::Test, protected vornoc_test::TestRoot {
protected:
    mem_pool pool;
    word_stream ws;
    message_log log;
    emit_state st;
    emit_ir_access access;
    fake_module module;
    code_reloc *function_relocs = nullptr;
    var_load_position *var_loads = nullptr;

    static fake_module *current;

    void SetUp() override
    {
        ASSERT_EQ(1, pool_init(&pool, 0, &root));
        ASSERT_EQ(1, word_stream_init(&ws, &pool));
        ASSERT_EQ(1, message_log_init(&log, &pool, "", nullptr, 0));
        access = *fake_access();
        access.user = &module;
        current = &module;
        access.branch_target_word = [](const gpu_instr *b) -> instruction_word * {
            for (auto &t : current->targets)
                if (t.first == b)
                    return t.second;
            return nullptr;
        };
        std::memset(&st, 0, sizeof st);
        st.pool = &pool;
        st.log = &log;
        st.ir = &access;
        st.stream = &ws;
        st.function_relocs = &function_relocs;
        st.var_loads = &var_loads;
    }
    void TearDown() override { pool_release(&pool); }

    gpu_instr *instr(int32_t opcode, uint32_t size = SIZE_32)
    {
        gpu_instr *in = gpu_instr_create(&pool, 0, opcode, 0);
        in->op_size = size;
        in->dest_size = size;
        return in;
    }

    static void lanes(swizzle_mask *m, std::initializer_list<int> values)
    {
        *m = make_lanes(std::vector<int>(values));
    }

    static void use(gpu_operand &op, int32_t reg, uint32_t size, std::initializer_list<int> values)
    {
        op.used = 1;
        op.reg = reg;
        op.size = (int32_t)size;
        lanes(&op.swizzle, values);
    }

    instruction_word *word(uint32_t kind)
    {
        return instruction_word_create(&pool, kind, 0, nullptr);
    }

    std::vector<uint32_t> words() const
    {
        return std::vector<uint32_t>(ws.words, ws.words + ws.word_count);
    }

    std::vector<decoded_word> decode()
    {
        std::vector<decoded_word> out;
        std::string error;
        EXPECT_TRUE(decode_stream(words(), &out, &error)) << error;
        return out;
    }

    std::string log_text() const
    {
        return std::string(log.text ? log.text : "", log.used);
    }
};

inline fake_module *EmitFixture::current = nullptr;

} // namespace cg_test
