// Shaders whose values are folded into their readers (a widened mediump
// uniform, a sign extension, a bit cast, a swizzle of a shared value,
// vectors of constants spread by swizzles into their combines), a
// shader that needs a second register configuration and one whose selects
// land on other lanes than they were selected for, through the whole
// library on four cores and on a core with the output mode. Each register
// allocation that completes is checked by simulating its words: every
// operand must find in its register the lanes of the value it read before
// the registers were written in, and every lane of a result must still be
// computed from the lanes it was computed from before. Before allocation,
// every lane an instruction computes must read a lane of each of its
// lane-wise sources (swizzles through bit casts, packed uniforms and
// constants read through swizzles among the shaders).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Qtk2Support.h"
#include "core_list.h"
#include "e2e_compile.h"
#include "stream_decoder.h"
#include "api/compiler_core.h"
#include "support/qtk2.h"
#include "api/qtk2_builder.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_ir.h"
#include "codegen/op_props.h"
#include "codegen/ra_spill.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

// What one instruction wrote and read in IR values, before rewriting.
struct access {
    const ir_node *value;
    uint32_t size;
    swizzle_mask lanes;
    const gpu_operand *operand;
};
struct recorded_instr {
    access def;
    std::vector<access> uses;
    bool plain_move;
    swizzle_mask operand_lanes[6];
};

struct flow_state {
    std::map<const gpu_instr *, recorded_instr> recorded;
    uint32_t allocations = 0;
    uint32_t reads_checked = 0;
    uint32_t lanes_checked = 0;
    std::vector<std::string> faults;
    void (*plant)(ir_function *) = nullptr;  // a fault made on purpose after allocation
};
flow_state *g_flow = nullptr;

// Reads of V0, S0 and LS0, their results, then the later units' reads and
// results: the order of the allocator's event steps.
template <typename Fn> void each_in_block(ir_block *bl, Fn fn)
{
    for (instruction_word *w = cg_block_of(bl) ? cg_block_of(bl)->word_head : nullptr; w; w = w->next) {
            gpu_instr *early[] = {w->slot_ls0, w->slot_v0, w->slot_s0};
            gpu_instr *late[] = {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut, w->slot_branch};
            for (bool reads : {true, false})
                for (gpu_instr *i : early)
                    if (i)
                        fn(i, reads);
            for (bool reads : {true, false})
                for (gpu_instr *i : late)
                    if (i)
                        fn(i, reads);
    }
}

template <typename Fn> void each_in_order(ir_function *f, Fn fn)
{
    for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
        each_in_block(bl, fn);
}

bool is_plain_move(const gpu_instr *i)
{
    return (i->opcode == 48 || i->opcode == 123) && i->dest_mods == 0 && i->operands[1].used &&
           i->operands[1].value && (i->operands[1].modifier & 3) == 0 && i->operands[1].size == (int32_t)i->dest_size;
}

// Every lane an arithmetic instruction computes reads a lane of each of
// its lane-wise sources: a folded lane map that lost a lane leaves the
// result lane computed from nothing.
void check_sources_cover(const gpu_instr *i)
{
    if (i->word_kind != WORD_KIND_ARITH)
        return;
    op_format f = op_format_of(i->opcode, i->op_size);
    for (uint32_t k = 0; k < 6; ++k) {
        const gpu_operand &op = i->operands[k];
        if (!op.used || f.lane_pattern[k] != 0)
            continue;
        for (uint8_t lane : i->dest_lanes.lanes)
            if (lane < 16 && op.swizzle.lanes[lane] >= 16) {
                g_flow->faults.push_back("operand " + std::to_string(k) + " of " + std::to_string(i->opcode) +
                                         " reads nothing for lane " + std::to_string(lane));
                break;
            }
    }
}

void record(ir_function *f, void *)
{
    g_flow->recorded.clear();
    each_in_order(f, [](gpu_instr *i, bool reads) {
        if (!reads)
            return;
        check_sources_cover(i);
        recorded_instr &r = g_flow->recorded[i];
        r.def = {i->node, i->dest_size, i->dest_lanes, nullptr};
        r.plain_move = is_plain_move(i);
        for (uint32_t k = 0; k < 6; ++k)
            r.operand_lanes[k] = i->operands[k].swizzle;
        for (const gpu_operand &o : i->operands)
            if (o.used && o.value && o.reg == REG_NONE)
                r.uses.push_back({o.value, (uint32_t)o.size, o.swizzle, &o});
    });
}

int32_t register_of(const ir_node *v)
{
    const node_annot *a = node_annot_of(v);
    return a ? (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT) : -1;
}

// The register byte that holds byte `byte` of value v (bytes counted in
// the value's own layout), or -1.
int32_t register_byte(const ir_node *v, uint32_t byte)
{
    const node_annot *a = node_annot_of(v);
    uint32_t w = 1u << ir_type_size_class(v->type);
    uint32_t lane = byte / w;
    if (!a || lane >= 16 || a->lane_map[lane] >= 16)
        return -1;
    uint32_t at = a->lane_map[lane] * w + byte % w;
    return at < 16 ? (int32_t)at : -1;
}

void check(ir_function *f)
{
    struct cell {
        const ir_node *value = nullptr;
        uint32_t byte = 0;
        bool operator==(const cell &o) const { return value == o.value && byte == o.byte; }
    };
    std::map<std::pair<int32_t, int32_t>, cell> regs;
    // A move left out because its source already lay in the destination's
    // bytes: those bytes stand for both values.
    std::map<const gpu_instr *, bool> placed;
    each_in_order(f, [&](gpu_instr *i, bool) { placed[i] = true; });
    std::map<std::pair<const ir_node *, uint32_t>, cell> alias;
    for (const auto &e : g_flow->recorded) {
        const gpu_instr *i = e.first;
        if (placed.count(i) || !e.second.plain_move || !e.second.def.value || e.second.uses.empty())
            continue;
        const access &d = e.second.def, &u = e.second.uses[0];
        uint32_t w = 1u << d.size;
        for (uint32_t l = 0; l < 16; ++l)
            if (d.lanes.lanes[l] < 16 && u.lanes.lanes[l] < 16)
                for (uint32_t k = 0; k < w; ++k)
                    alias[{d.value, l * w + k}] = {u.value, u.lanes.lanes[l] * w + k};
    }
    auto holds = [&](const cell &c, const ir_node *v, uint32_t byte) {
        cell want{v, byte};
        for (uint32_t hops = 0; hops < 8; ++hops) {
            if (c == want)
                return true;
            auto it = alias.find({want.value, want.byte});
            if (it == alias.end())
                return false;
            want = it->second;
        }
        return false;
    };
    // A block starts with what every predecessor laid out before it leaves
    // (back edges are not followed).
    std::map<const ir_block *, std::map<std::pair<int32_t, int32_t>, cell>> exits;
    for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl)) {
        regs.clear();
        bool first_pred = true;
        for (ir_edge *e = bl->preds; e; e = e->next_in) {
            auto from = exits.find(ir_edge_source_block(e));
            if (from == exits.end())
                continue;
            if (first_pred) {
                regs = from->second;
                first_pred = false;
                continue;
            }
            for (auto it = regs.begin(); it != regs.end();) {
                auto other = from->second.find(it->first);
                if (other == from->second.end() || !(other->second == it->second))
                    it = regs.erase(it);
                else
                    ++it;
            }
        }
        each_in_block(bl, [&](gpu_instr *i, bool reads) {
            auto it = g_flow->recorded.find(i);
            if (it == g_flow->recorded.end())
                return;
            const recorded_instr &r = it->second;
            if (reads) {
                for (const access &u : r.uses) {
                    int32_t reg = register_of(u.value);
                    if (reg < 0 || reg >= 24)
                        continue;
                    if (u.operand->reg != reg)
                        g_flow->faults.push_back("an operand was not rewritten to its value's register");
                    uint32_t w = 1u << u.size;
                    for (uint32_t l = 0; l < 16; ++l) {
                        uint8_t comp = u.lanes.lanes[l];
                        if (comp >= 16)
                            continue;
                        for (uint32_t k = 0; k < w; ++k) {
                            uint32_t byte = comp * w + k;
                            int32_t at = register_byte(u.value, byte);
                            if (at < 0)
                                continue;
                            cell c = regs[{reg, at}];
                            ++g_flow->reads_checked;
                            if (holds(c, u.value, byte))
                                continue;
                            std::string held = c.value ? ir_opcode_name(c.value->opcode) : "nothing";
                            g_flow->faults.push_back(std::string(ir_opcode_name(u.value->opcode)) + " read by " +
                                                     std::to_string(i->opcode) + ": register " + std::to_string(reg) +
                                                     " byte " + std::to_string(at) + " holds " + held + " byte " +
                                                     std::to_string(c.byte));
                        }
                    }
                }
                return;
            }
            const access &d = r.def;
            if (!d.value)
                return;
            int32_t reg = register_of(d.value);
            // A result forwarded inside its word reaches no register.
            if (reg < 0 || reg >= 24 || i->dest_reg == REG_FORWARD)
                return;
            if (i->dest_reg != reg)
                g_flow->faults.push_back(std::string(ir_opcode_name(d.value->opcode)) + " written by " +
                                         std::to_string(i->opcode) + " into register " + std::to_string(i->dest_reg) +
                                         ", not its own " + std::to_string(reg));
            uint32_t w = 1u << d.size;
            for (uint32_t l = 0; l < 16; ++l) {
                if (d.lanes.lanes[l] >= 16)
                    continue;
                for (uint32_t k = 0; k < w; ++k) {
                    int32_t at = register_byte(d.value, l * w + k);
                    if (at >= 0)
                        regs[{reg, at}] = {d.value, l * w + k};
                }
            }
        });
        exits[bl] = regs;
    }
}

bool lanes_are_own(swizzle_mask m)
{
    swizzle_mask own;
    swizzle_used_lanes_identity(&own, m);
    return swizzle_equal(own, m);
}

// Lane `c` of arithmetic instruction i computes what its lane v computed
// before rewriting: every lane-wise operand reads there what lane v read,
// and a sub-instruction forwarding into one (lane by lane, inside the word)
// computes at c what it computed for lane v.
void check_lane(const gpu_instr *i, uint32_t c, uint32_t v, uint32_t depth)
{
    auto it = g_flow->recorded.find(i);
    if (depth > 2 || it == g_flow->recorded.end() || !lanes_are_own(it->second.def.lanes))
        return;
    op_format f = op_format_of(i->opcode, i->op_size);
    for (uint32_t k = 0; k < 6; ++k) {
        const gpu_operand &op = i->operands[k];
        uint8_t before = it->second.operand_lanes[k].lanes[v];
        if (!op.used || f.lane_pattern[k] != 0 || before >= 16)
            continue;
        if (const gpu_instr *sub = op.sub_instr) {
            if (sub->dest_size != i->dest_size || sub->dest_reg != REG_FORWARD)
                continue;
            ++g_flow->lanes_checked;
            if (sub->dest_lanes.lanes[c] >= 16)
                g_flow->faults.push_back("sub-instruction " + std::to_string(sub->opcode) + " computes no lane " +
                                         std::to_string(c) + " for " + std::to_string(i->opcode));
            else
                check_lane(sub, c, before, depth + 1);
            continue;
        }
        for (const access &u : it->second.uses) {
            const node_annot *a = u.operand == &op ? node_annot_of(u.value) : nullptr;
            if (!a || register_of(u.value) >= 24 || ir_type_size_class(u.value->type) != u.size)
                continue;
            ++g_flow->lanes_checked;
            if (op.swizzle.lanes[c] != a->lane_map[before])
                g_flow->faults.push_back("operand " + std::to_string(k) + " of " + std::to_string(i->opcode) +
                                         " reads another lane at lane " + std::to_string(c) + " after rewriting");
        }
    }
}

// The lane-wise reads of every arithmetic result placed in a register.
void check_lanes(ir_function *f)
{
    for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
        for (instruction_word *w = cg_block_of(bl) ? cg_block_of(bl)->word_head : nullptr; w; w = w->next) {
            if (w->kind != WORD_KIND_ARITH)
                continue;
            for (const gpu_instr *i : {w->slot_v0, w->slot_s0, w->slot_v1, w->slot_s1, w->slot_lut}) {
                auto it = i ? g_flow->recorded.find(i) : g_flow->recorded.end();
                if (it == g_flow->recorded.end() || !it->second.def.value)
                    continue;
                const ir_node *v = it->second.def.value;
                const node_annot *a = node_annot_of(v);
                if (!a || i->dest_reg != register_of(v) || i->dest_reg >= 24 ||
                    ir_type_size_class(v->type) != i->dest_size)
                    continue;
                for (uint32_t lane = 0; lane < 16; ++lane)
                    if (a->lane_map[lane] < 16 && i->dest_lanes.lanes[a->lane_map[lane]] < 16)
                        check_lane(i, a->lane_map[lane], lane, 0);
            }
        }
}

int32_t checked_allocation(codegen_context *c, ir_function *f, void *argument, int32_t *changed)
{
    alloc_result *r = (alloc_result *)argument;
    for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
        if (bl->phis)
            g_flow->faults.push_back("the simulation knows no joins of values");
    int32_t ok = ra_run_allocation(c, f, r, record, nullptr);
    if (ok && changed)
        *changed = r->done;
    if (ok && r->done) {
        ++g_flow->allocations;
        if (g_flow->plant)
            g_flow->plant(f);
        check(f);
        check_lanes(f);
    }
    return ok;
}

int32_t checked_codegen(mem_pool *pool, message_log *log, uint64_t, ir_target *target, ir_module *module,
                        word_stream *out, compiler_options *options)
{
    codegen_pass_descriptor passes[CG_PASS_COUNT];
    for (uint32_t i = 0; i < CG_PASS_COUNT; ++i)
        passes[i] = codegen_pass_registry[i];
    passes[CG_PASS_REGISTER_ALLOCATION].per_function_entry = checked_allocation;
    if (!codegen_run_with_passes(pool, log, target, module, options, passes))
        return 0;
    return qtk2_build_output(pool, log, out, module) ? 1 : 0;
}

using vornoc_test::compiled;

compiled compile(uint32_t stage_index, const char *source, uint32_t hw_id, bool checked)
{
    return vornoc_test::compile_shader(stage_index, source, hw_id, checked ? checked_codegen : nullptr);
}

std::vector<uint32_t> cores_and_output_mode()
{
    std::vector<uint32_t> out = vornoc_test::four_cores();
    for (const hw_core_info &row : hw_known_cores)
        if (hw_has_feature(row.hw_id, 2)) {
            out.push_back(row.hw_id);
            break;
        }
    return out;
}

struct shader_case {
    const char *what;
    uint32_t stage_index;  // 0 vertex, 1 fragment
    const char *source;
};

const shader_case SHADERS[] = {
    {"a mediump uniform widened for the colour", 1,
     "#version 300 es\nprecision mediump float;\nuniform float f;\nout vec4 c;\nvoid main() { c = vec4(f); }\n"},
    {"a mediump integer sign-extended", 1,
     "#version 300 es\nprecision mediump float;\nuniform mediump int i;\n"
     "layout(location = 0) out highp ivec4 c;\nvoid main() { c = ivec4(i, i * 2, 3, 4); }\n"},
    {"integer bits read as a float", 1,
     "#version 300 es\nprecision highp float;\nuniform highp ivec4 k;\nout vec4 c;\n"
     "void main() { c = intBitsToFloat(k + ivec4(1, 2, 3, 4)); }\n"},
    {"a swizzle of a uniform another output reads", 1,
     "#version 300 es\nprecision mediump float;\nuniform vec4 u;\nlayout(location = 0) out vec4 c0;\n"
     "layout(location = 1) out vec4 c1;\nvoid main() { c0 = u.wzyx; c1 = u; }\n"},
    {"an early return writing a widened mediump value", 1,
     "#version 300 es\nprecision mediump float;\nuniform vec4 u;\nuniform highp float h;\nout vec4 c;\n"
     "void main() {\n  if (u.x > 0.5) { c = vec4(u.y, h, 0.0, 1.0); return; }\n  c = u.wzyx * h;\n}\n"},
    {"a constant position: two reads of one vector in one word", 0,
     "#version 100\nvoid main() { gl_Position = vec4(2.0); }\n"},
    {"selects placed on the upper lanes of a register, their compares computed beside them", 1,
     "#version 300 es\nprecision highp float;\nuniform vec4 a, b;\nin vec4 v;\nout vec4 c;\nvoid main() {\n"
     "  vec4 t = v * a;\n  vec2 m = mix(t.xy, b.xy, lessThan(t.zw, b.zw));\n"
     "  vec2 n = mix(t.zw, a.xy, greaterThan(t.xy, b.zw));\n  c = vec4(m * n.x, n * m.y);\n}\n"},
    {"vectors with constants spread by swizzles that repeat or reorder their lanes", 1,
     "#version 100\nprecision mediump float;\nuniform float u;\nuniform vec4 w;\nvoid main() {\n"
     "  gl_FragColor = vec3(u * u, 1.0, 3.0).xyyz * vec4(u + 1.0, 2.0, u, 5.0).wzyx + sqrt(vec4(w.x, 1.0, 1.0, 9.0));\n}\n"},
    {"swizzles on both sides of same-size bit casts", 1,
     "#version 300 es\nprecision highp float;\nuniform highp ivec4 k;\nin vec4 v;\nout vec4 c;\nvoid main() {\n"
     "  ivec4 b = floatBitsToInt(v.yxzw).yxwz + k.wzyx;\n  c = intBitsToFloat(b.zwxy) * v.x + v.wzyx;\n}\n"},
    {"packed uniform vectors and scalars read through swizzles", 1,
     "#version 300 es\nprecision highp float;\nuniform vec2 a, b;\nuniform float s;\nuniform vec3 t;\nin vec4 v;\n"
     "out vec4 c;\nvoid main() {\n  c = vec4(a.yx * b.yx, b.y + s, a.x) + v.zwxy * t.zxyz + vec4(t.y, v.y, b.x, s);\n}\n"},
    {"constants read through swizzles of values", 1,
     "#version 300 es\nprecision highp float;\nin vec4 v;\nout vec4 c;\nvoid main() {\n"
     "  c = (v.wzyx * vec4(1.0, 2.0, 1.0, 3.0)).yxwz + vec4(0.5, 0.25, 0.5, 0.25) * v.y;\n}\n"},
    {"matrices of a uniform block: a second configuration", 0,
     "#version 300 es\nuniform view_block {\n  mat4 projection;\n  mat3 rotation;\n} view;\nin vec4 p;\nin vec3 n;\n"
     "out vec3 turned;\nvoid main() {\n  gl_Position = view.projection * p;\n  turned = view.rotation * n;\n}\n"},
};

struct FoldedValues : testing::TestWithParam<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Cores, FoldedValues, testing::ValuesIn(cores_and_output_mode()));

TEST_P(FoldedValues, CompileWithEveryReadFindingItsValue)
{
    uint32_t reads_checked = 0, lanes_checked = 0;
    for (const shader_case &k : SHADERS) {
        SCOPED_TRACE(k.what);
        flow_state flow;
        g_flow = &flow;
        compiled first = compile(k.stage_index, k.source, GetParam(), true);
        g_flow = nullptr;
        EXPECT_EQ(COMPILER_OK, first.code) << first.log;
        if (first.code != COMPILER_OK || first.binary.empty())
            continue;
        EXPECT_GE(flow.allocations, 1u);
        reads_checked += flow.reads_checked;
        lanes_checked += flow.lanes_checked;
        for (const std::string &f : flow.faults)
            ADD_FAILURE() << f;

        // The library's own path gives the same bytes, and they read back.
        compiled second = compile(k.stage_index, k.source, GetParam(), false);
        ASSERT_EQ(COMPILER_OK, second.code) << second.log;
        EXPECT_TRUE(first.binary == second.binary);
        vornoc_test::Qtk2Harness reader;
        qtk2_stream s;
        reader.initReader(&s, second.binary);
        qtk2_block *root = nullptr;
        ASSERT_EQ(QTK2_OK, qtk2_read(&s, &root)) << reader.lastError();
        uint32_t at = qtk2_first_objc_word(second.binary.data(), (uint32_t)second.binary.size());
        std::vector<uint32_t> words(second.binary.size() / 4);
        std::memcpy(words.data(), second.binary.data(), words.size() * 4);
        ASSERT_LT(at, words.size());
        ASSERT_LE(at + words[at - 1] / 4, words.size());
        std::vector<uint32_t> code(words.begin() + at, words.begin() + at + words[at - 1] / 4);
        std::vector<decoded_word> decoded;
        std::string error;
        EXPECT_TRUE(decode_stream(code, &decoded, &error)) << error;
        EXPECT_FALSE(decoded.empty());
    }
    EXPECT_GT(reads_checked, 20u) << "the simulation saw the values flow";
    EXPECT_GT(lanes_checked, 20u) << "lane-wise reads were followed";
}

// The check sees a value written into the wrong register: the first
// instruction of the function whose result is read later writes the
// register above its own.
TEST(FoldedValuesCheck, AValueWrittenIntoAnotherRegisterIsCaught)
{
    flow_state flow;
    flow.plant = [](ir_function *f) {
        bool done = false;
        each_in_order(f, [&](gpu_instr *i, bool reads) {
            auto it = g_flow->recorded.find(i);
            if (done || reads || it == g_flow->recorded.end() || !it->second.def.value)
                return;
            int32_t reg = register_of(it->second.def.value);
            if (reg >= 0 && reg < 23) {
                i->dest_reg = reg + 1;
                done = true;
            }
        });
    };
    g_flow = &flow;
    const shader_case &k = SHADERS[sizeof SHADERS / sizeof SHADERS[0] - 1];
    compiled out = compile(k.stage_index, k.source, vornoc_test::four_cores()[0], true);
    g_flow = nullptr;
    EXPECT_EQ(COMPILER_OK, out.code) << out.log;
    EXPECT_FALSE(flow.faults.empty());
}

} // namespace
