// Encoding speed: words of every kind into a fresh stream, branches patched.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "support/mem_pool.h"
#include "support/word_stream.h"
#include "codegen/emit.h"
#include "lane_helpers.h"

namespace {

void *heap_alloc(uint32_t size)
{
    return malloc(size);
}

void heap_free(void *p)
{
    free(p);
}

uint32_t no_payload(const ir_node *, uint32_t)
{
    return 0;
}

void BM_EncodeMixedWords(benchmark::State &state)
{
    mem_root root;
    mem_root_init(&root, heap_alloc, heap_free);
    mem_pool pool;
    pool_init(&pool, 1 << 20, &root);
    std::mt19937 rng(7);
    const int n = (int)state.range(0);
    std::vector<instruction_word *> words;
    for (int i = 0; i < n; ++i) {
        uint32_t kind = i % 4 == 3 ? WORD_KIND_LS : WORD_KIND_ARITH;
        instruction_word *w = instruction_word_create(&pool, kind, 0, nullptr);
        gpu_instr *in = gpu_instr_create(&pool, 0, kind == WORD_KIND_LS ? 392 : 16, 0);
        in->op_size = in->dest_size = SIZE_32;
        in->dest_reg = (int32_t)(rng() % 24);
        in->dest_lanes = cg_test::make_lanes({0, 1, 2, 3});
        in->operands[0].used = 1;
        in->operands[0].reg = kind == WORD_KIND_LS ? 32 : (int32_t)(rng() % 24);
        in->operands[0].size = SIZE_32;
        in->operands[0].swizzle = cg_test::make_lanes({0, 1, 2, 3});
        if (kind == WORD_KIND_LS)
            w->slot_ls0 = in;
        else
            w->slot_v0 = in;
        w->consts.used_mask = rng() & 0xFF;
        if (!words.empty())
            words.back()->next = w;
        words.push_back(w);
    }
    emit_ir_access access = {};
    access.tex_payload = no_payload;
    instruction_word *heads[1] = {words[0]};
    for (auto _ : state) {
        mem_pool scratch;
        pool_init(&scratch, 1 << 20, &root);
        word_stream ws;
        word_stream_init(&ws, &scratch);
        code_reloc *relocs = nullptr;
        var_load_position *loads = nullptr;
        emit_state st = {};
        st.pool = &scratch;
        st.ir = &access;
        st.stream = &ws;
        st.function_relocs = &relocs;
        st.var_loads = &loads;
        assign_word_positions(&st, {heads, 1});
        benchmark::DoNotOptimize(encode_function_words(&st, {heads, 1}));
        pool_release(&scratch);
    }
    state.SetItemsProcessed(state.iterations() * n);
    pool_release(&pool);
}

BENCHMARK(BM_EncodeMixedWords)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
