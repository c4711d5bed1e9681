/*
 * Estimates what a scheduled program costs and reports it per pipe: arithmetic, load/store and
 * texture. Registers touched by a word become bit masks, the masks become extra port cycles, and
 * these feed the cycle totals of each block. stats_path_cycles then joins the blocks from last to
 * first into a shortest and a longest path, with flags for results that cannot be known. The
 * printing and record functions work from a filled stats_entry_report and compute no costs
 * themselves.
 */
#include "codegen/stats.h"

#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_lanes.h"
#include "codegen/emit.h"
#include "codegen/op_props.h"

// The core number is bits 16 to 23 of hw_id. On cores 7, 10 and 11 each step of shift halves the
// cost of a cycle, so core 11 with shift 1 gives 0.25; the others ignore shift.
float arith_cycle_factor(uint32_t hw_id, uint32_t shift)
{
    uint32_t core = (hw_id >> 16) & 0xFF;
    float scale = (float)(1u << shift);
    if (core == 7 || core == 10)
        return 1.0f / scale;
    if (core == 11)
        return 0.5f / scale;
    if (core == 8)
        return 0.33f;
    return 0.5f;
}

// f is the first uniform register: operands below it count as work reads, the rest as uniform
// reads. Because the results are bit sets, a register read by several operands of the word costs
// one access.
void word_register_sets(const instruction_word *word, int32_t f, uint32_t *written, uint32_t *work_read,
                        uint32_t *uniform_read)
{
    *written = *work_read = *uniform_read = 0;
    const gpu_instr *slots[5] = {word->slot_v0, word->slot_s0, word->slot_v1, word->slot_s1, word->slot_lut};
    for (const gpu_instr *in : slots) {
        if (!in)
            continue;
        if (in->dest_reg >= 0 && in->dest_reg < REG_FILE_COUNT)
            *written |= 1u << in->dest_reg;
        for (const gpu_operand &op : in->operands) {
            if (!op.used || op.reg < 0 || op.reg >= REG_FILE_COUNT)
                continue;
            if (op.reg < f)
                *work_read |= 1u << op.reg;
            else
                *uniform_read |= 1u << op.reg;
        }
    }
}

namespace {

// Registers fall into four columns by number modulo 4, and the fullest column sets the delay. The
// first access is free: registers 0, 4 and 8 share column 0 and give 2 extra cycles.
uint32_t column_load(uint32_t set)
{
    uint32_t best = 0;
    for (uint32_t c = 0; c < 4; ++c)
        best = __builtin_popcount(set & (0x111111u << c)) > (int)best ? __builtin_popcount(set & (0x111111u << c)) : best;
    return best ? best - 1 : 0;
}

// Uniform registers have one column for even and one for odd numbers: 20, 22 and 23 give counts of
// 2 and 1, so 1 extra cycle.
uint32_t uniform_load(uint32_t set)
{
    uint32_t even = __builtin_popcount(set & 0x555555u), odd = __builtin_popcount(set & 0xAAAAAAu);
    uint32_t e = even ? even - 1 : 0, o = odd ? odd - 1 : 0;
    return e > o ? e : o;
}

// Returns the port slot of register g; class 1 also offers a second slot in 4 to 7, chosen by bits
// 0 and 2 of g instead of bits 0 and 1. Registers 2 and 6 collide in first slot 2 but have second
// slots 4 and 6.
uint32_t port_slot_banked(uint32_t klass, uint32_t g, int32_t *second)
{
    *second = -1;
    if (klass == 2)
        return g & 1;
    if (klass == 1) {
        *second = (int32_t)(4 | ((g >> 1) & 2) | (g & 1));
        return g & 3;
    }
    return g & 7;
}

uint32_t bank_load(uint32_t set, uint32_t klass)
{
    uint32_t counts[8] = {};
    uint32_t best = 0;
    for (uint32_t g = 0; g < REG_FILE_COUNT; ++g) {
        if (!(set & (1u << g)))
            continue;
        int32_t second;
        uint32_t t = port_slot_banked(klass, g, &second);
        if (++counts[t] > best)
            best = counts[t];
    }
    return best ? best - 1 : 0;
}

// Class 1: each register takes two port slots; the highest counts reached
// through the first and through the second slot.
void two_slot_loads(uint32_t set, uint32_t *first, uint32_t *second_out)
{
    // One array serves both counts, as first slots are 0 to 3 and second slots 4 to 7.
    uint32_t counts[8] = {};
    uint32_t a = 0, b = 0;
    for (uint32_t g = 0; g < REG_FILE_COUNT; ++g) {
        if (!(set & (1u << g)))
            continue;
        int32_t second;
        uint32_t t = port_slot_banked(1, g, &second);
        if (++counts[t] > a)
            a = counts[t];
        if (++counts[second] > b)
            b = counts[second];
    }
    *first = a ? a - 1 : 0;
    *second_out = b ? b - 1 : 0;
}

uint32_t max_u(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

} // namespace

// Work and uniform reads overlap, so the slower of the two counts, and writes are added on top.
// Class 1 goes entirely through the first or the second slots, whichever is cheaper: reading 2 and
// 6 and writing 1 costs 1 through the first, 0 through the second.
uint32_t port_cycles_banked(uint32_t work_read, uint32_t written, uint32_t uniform_read, uint32_t klass)
{
    uint32_t u = uniform_load(uniform_read);
    if (klass == 1) {
        uint32_t a, a2, b, b2;
        two_slot_loads(work_read, &a, &a2);
        two_slot_loads(written, &b, &b2);
        uint32_t x = b2 + max_u(u, a2), y = b + max_u(a, u);
        return x < y ? x : y;
    }
    return bank_load(written, klass) + max_u(bank_load(work_read, klass), u);
}

// Gives the cycles beyond the word's first one, so callers add 1. Targets without banked ports use
// the four-column model for work registers.
uint32_t word_port_cycles(const stats_target *target, const instruction_word *word, int32_t f)
{
    uint32_t written, work, uniform;
    word_register_sets(word, f, &written, &work, &uniform);
    if (target->features & (1u << HW_FEATURE_BANKED_PORTS))
        return port_cycles_banked(work, written, uniform, word_port_class(word));
    return max_u(column_load(work), uniform_load(uniform)) + column_load(written);
}

// Prices the word for a class named by the caller, where word_port_cycles asks word_port_class,
// and applies the banked model without testing the target.
uint32_t word_port_cost(const instruction_word *word, int32_t f, uint32_t klass)
{
    uint32_t written, work, uniform;
    word_register_sets(word, f, &written, &work, &uniform);
    return port_cycles_banked(work, written, uniform, klass);
}

float ls_instr_cost(const stats_target *target, const gpu_instr *in)
{
    // The span must exceed 16 for the double cost; exactly 16 still costs 1.
    if ((in->opcode == 408 || in->opcode == 4504) && (target->features & (1u << HW_FEATURE_LS_PAIRS_B)) &&
        instr_lane_span(in) > 16)
        return 2.0f;
    return 1.0f;
}

// Counts distinct registers, not the highest number: using 0, 1 and 5 gives 3. The top u registers
// are uniforms and are left out, as are negative register numbers.
uint32_t stats_work_registers(instruction_word *const *block_words, uint32_t block_count, uint32_t u)
{
    uint32_t set = 0;
    int32_t limit = REG_FILE_COUNT - (int32_t)u;
    auto note = [&](int32_t r) {
        if (r >= 0 && r < limit)
            set |= 1u << r;
    };
    for (uint32_t b = 0; b < block_count; ++b)
        for (instruction_word *w = block_words[b]; w; w = w->next) {
            gpu_instr **slots[9];
            uint32_t n = word_slots(w, slots);
            for (uint32_t i = 0; i < n; ++i) {
                // The slot is dereferenced without a test, so word_slots must list filled slots
                // only.
                const gpu_instr *in = *slots[i];
                note(in->dest_reg);
                for (const gpu_operand &op : in->operands)
                    if (op.used)
                        note(op.reg);
            }
        }
    return (uint32_t)__builtin_popcount(set);
}

void stats_word_counts(instruction_word *const *block_words, uint32_t block_count, float out[3])
{
    out[0] = out[1] = out[2] = 0;
    for (uint32_t b = 0; b < block_count; ++b)
        for (instruction_word *w = block_words[b]; w; w = w->next) {
            if (w->kind == WORD_KIND_ARITH)
                out[0] += 1;
            else if (w->kind == WORD_KIND_LS)
                out[1] += 1;
            else if (w->kind == WORD_KIND_TEX)
                out[2] += 1;
        }
}

namespace {

const ir_symbol *first_base(const gpu_instr *in)
{
    for (const gpu_operand &op : in->operands)
        if (op.used && op.base_symbol)
            return op.base_symbol;
    return nullptr;
}

// One of the two must be of class 6 and the other of class 6, 7 or 9, so 7 with 9 is no pair. Both
// must also name the same symbol; two missing symbols do not match.
bool same_base_pair(const gpu_instr *a, const gpu_instr *b)
{
    uint32_t ca = ls_op_class(a), cb = ls_op_class(b);
    auto partner = [](uint32_t c) { return c == 6 || c == 7 || c == 9; };
    if (!((ca == 6 && partner(cb)) || (cb == 6 && partner(ca))))
        return false;
    const ir_symbol *sa = first_base(a);
    return sa && sa == first_base(b);
}

bool is_stack_access(const gpu_instr *in)
{
    return in->opcode == 392 || in->opcode == 448;
}

uint32_t stack_bytes(const gpu_instr *in)
{
    return in->opcode == 392 ? instr_lane_span(in) : instr_dest_bytes(in);
}

bool stack_overlap(const gpu_instr *a, const gpu_instr *b)
{
    const gpu_operand &a0 = a->operands[0], &b0 = b->operands[0];
    const gpu_operand &a1 = a->operands[1], &b1 = b->operands[1];
    if (a1.used != b1.used || a1.reg != b1.reg || a0.reg != b0.reg || a0.index_scale != b0.index_scale)
        return false;
    // The ranges are half open, so neighbours do not overlap: 8 bytes at offset 0 and 8 bytes at
    // offset 8 are disjoint, while offsets 0 and 4 collide.
    int64_t as = a0.const_offset, ae = as + stack_bytes(a);
    int64_t bs = b0.const_offset, be = bs + stack_bytes(b);
    return as < be && bs < ae;
}

int32_t conflict_test(const gpu_instr *a, const gpu_instr *b)
{
    return instr_conflict(a, b);
}

float ls_word_cost(const stats_target *t, const instruction_word *w)
{
    const gpu_instr *a = w->slot_ls0, *b = w->slot_ls1;
    if (a && b) {
        // Two different destinations in the same column, such as registers 1 and 5, cost one more
        // cycle whether or not the accesses can share.
        float p = (a->dest_reg != b->dest_reg && ((a->dest_reg - b->dest_reg) % 4) == 0) ? 1.0f : 0.0f;
        float sum = ls_instr_cost(t, a) + ls_instr_cost(t, b) + p;
        if (!ls_can_share_word(t->ir, t->features, a, b, conflict_test) || instr_conflict(a, b))
            return sum;
        // Two accesses to one symbol still pay the full sum, unless both are stack accesses whose
        // ranges do not overlap.
        if (same_base_pair(a, b)) {
            if (!(is_stack_access(a) && is_stack_access(b)) || stack_overlap(a, b))
                return sum;
        }
        return p + 1.0f;
    }
    if (a || b)
        return ls_instr_cost(t, a ? a : b);
    return 1.0f;
}

// Cycles per pipe from the start of a block to the end of the program. Index 0 is arithmetic, 1
// load/store, 2 texture.
struct block_entry {
    float shortest[4];
    float longest[4];
};

} // namespace

// Returns 0 only when the pool gives no memory. Walking from the last block to the first means
// that the entry of a successor with a higher index is finished before it is read.
int32_t stats_path_cycles(mem_pool *pool, const stats_target *target, const stats_block *blocks, uint32_t count,
                          uint32_t u, path_cycles *out)
{
    std::memset(out, 0, sizeof *out);
    if (count == 0)
        return 1;
    block_entry *entries = (block_entry *)pool_alloc(pool, sizeof(block_entry) * (uint64_t)count);
    if (!entries)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        for (int p = 0; p < 4; ++p) {
            // The huge start value marks a block from which no exit has been reached; adding real
            // cycles to it never beats a real path.
            entries[i].shortest[p] = 1e30f;
            entries[i].longest[p] = 0;
        }
    int32_t f = REG_FILE_COUNT - (int32_t)u;
    auto skipped = [&](int32_t i) {
        return blocks[i].term_kind == TERM_KIND_BRNDOUT && !blocks[i].has_output_bindings;
    };
    for (int32_t bi = (int32_t)count - 1; bi >= 0; --bi) {
        const stats_block &b = blocks[bi];
        if (skipped(bi) || (b.single_predecessor >= 0 && skipped(b.single_predecessor)))
            continue;
        // totals covers the words of the block, prefix just those up to the first conditional
        // kill, where the shortest path may already end.
        float totals[4] = {}, prefix[4] = {};
        int32_t k = 0;
        const instruction_word *last = nullptr;
        for (const instruction_word *w = b.words; w; w = w->next) {
            last = w;
            if (w->kind == WORD_KIND_LS)
                totals[1] += ls_word_cost(target, w);
            else if (w->kind == WORD_KIND_TEX)
                totals[2] += 1;
            else if (w->kind == WORD_KIND_ARITH)
                totals[0] += arith_cycle_factor(target->hw_id, word_port_class(w)) *
                             (float)(word_port_cycles(target, w, f) + 1);
            // Copying before the kill test keeps the killing word itself in prefix.
            if (!k)
                std::memcpy(prefix, totals, sizeof prefix);
            const gpu_instr *br = w->slot_branch;
            if (br && br->opcode == 772 && br->ordered_node && target->ir->node_is_kill(br->ordered_node)) {
                // An unconditional kill ends the block's work here, so later words add nothing to
                // either path.
                if (br->branch_truth == 0xFFFF && br->kill_args[0] == 0 && br->kill_args[1] == 0)
                    break;
                k = 1;
            }
        }
        // A weight multiplies the block, so 1.5 cycles at weight 10 become 15. After a conditional
        // kill prefix stays unscaled, as the shortest path leaves during the first pass. Weight 0
        // means no scaling.
        if (b.exec_weight) {
            for (int p = 0; p < 4; ++p) {
                totals[p] *= (float)b.exec_weight;
                if (!k)
                    prefix[p] *= (float)b.exec_weight;
            }
        }
        block_entry &e = entries[bi];
        auto exit_here = [&]() {
            std::memcpy(e.shortest, prefix, sizeof prefix);
            std::memcpy(e.longest, totals, sizeof totals);
        };
        auto combine = [&](int32_t s) {
            if (s < 0)
                return;
            for (int p = 0; p < 4; ++p) {
                // After a conditional kill the successors add nothing to the shortest path. Each
                // pipe takes its own minimum and maximum, so the figures need not belong to one
                // route: successors with 3 and 5 cycles after a prefix of 2 give 5 and 7.
                float sh = prefix[p] + (k ? 0.0f : entries[s].shortest[p]);
                if (sh < e.shortest[p])
                    e.shortest[p] = sh;
                float lo = totals[p] + entries[s].longest[p];
                if (lo > e.longest[p])
                    e.longest[p] = lo;
            }
        };
        uint32_t kind = b.term_kind;
        if (kind == TERM_KIND_EXIT || kind == TERM_KIND_RETURN) {
            exit_here();
        } else if (kind == TERM_KIND_CALL) {
            // A call makes both results unknown, so this block's entry can stay at its start
            // values.
            out->has_call = 1;
            out->longest_open = 1;
        } else if (kind <= TERM_KIND_JUMP) {
            // A BRNDOUT whose branch truth is 0xFFFF is taken in every case, so it is handled like
            // a plain jump with one successor.
            bool always = kind == TERM_KIND_BRNDOUT && b.term_instr && b.term_instr->branch_truth == 0xFFFF;
            if (b.has_term_value && !always) {
                int32_t second = b.successors[1];
                if (second >= 0) {
                    // A successor at or before this block closes a loop and has no finished entry
                    // yet. It is not followed, and without a weight to bound the loop the longest
                    // path is open.
                    if (second > bi)
                        combine(second);
                    else if (b.exec_weight == 0)
                        out->longest_open = 1;
                }
                combine(b.successors[0]);
            } else {
                const gpu_instr *lb = last ? last->slot_branch : nullptr;
                if (last && last->ends_block && last->kind == WORD_KIND_ARITH && lb &&
                    (lb->opcode == 774 || lb->opcode == 775)) {
                    exit_here();
                } else {
                    int32_t s = b.successors[0];
                    if (s > bi)
                        combine(s);
                    else if (b.exec_weight == 0)
                        out->longest_open = 1;
                }
            }
        }
    }
    for (int p = 0; p < 4; ++p) {
        // Block 0 is the entry, so its figures stand for the whole program; -1 marks an unknown
        // result.
        out->shortest[p] = out->has_call ? -1.0f : entries[0].shortest[p];
        out->longest[p] = out->longest_open ? -1.0f : entries[0].longest[p];
    }
    return 1;
}

namespace {

void print_path(FILE *out, const float v[4], int32_t fragment_like)
{
    float a = v[0];
    // Arithmetic is shown as at least one cycle for fragment_like entries, so 0.33 prints as 1,
    // and the floor also counts in the overall figure.
    if (fragment_like && a < 1.0f)
        a = 1.0f;
    float values[4] = {a, v[1], v[2], v[3]};
    float overall = values[0];
    for (float x : values)
        if (x > overall)
            overall = x;
    fprintf(out, "%2g /%2g /%2g = %2g (", (double)values[0], (double)values[1], (double)values[2], (double)overall);
    static const char *const letters[4] = {"A", "L", "T", "?"};
    bool first = true;
    for (int p = 0; p < 4; ++p)
        if (values[p] == overall) {
            fprintf(out, "%s%s", first ? "" : "/", letters[p]);
            first = false;
        }
    fputs(" bound)\n", out);
}

} // namespace

void stats_print_entry(FILE *out, const stats_entry_report *e)
{
    fprintf(out, "\nEntry point: %s\n", e->name);
    fprintf(out, "%d work registers used", (int)e->work_registers);
    if (e->spill_weight)
        fputs(" (with spilling)", out);
    fprintf(out, ", %d uniform registers used\n", (int)e->uniform_registers);
    fputs("\n", out);
    fputs("Pipelines:                                A / L / T / Overall\n", out);
    fprintf(out, "Number of instruction words emitted:     %2g +%2g +%2g = %2g\n", (double)e->words[0],
            (double)e->words[1], (double)e->words[2], (double)(e->words[0] + e->words[1] + e->words[2]));
    fputs("Number of cycles for shortest code path: ", out);
    if (e->paths.has_call)
        fputs("unknown (the shader contains printf calls)\n", out);
    else
        print_path(out, e->paths.shortest, e->fragment_like);
    fputs("Number of cycles for longest code path:  ", out);
    // A call sets both flags, so has_call is tested before the loop message to give the right
    // reason.
    if (!e->paths.longest_open)
        print_path(out, e->paths.longest, e->fragment_like);
    else if (e->paths.has_call)
        fputs("unknown (the shader contains printf calls)\n", out);
    else
        fputs("unknown (the shader contains loops)\n", out);
    fputs("\n", out);
}

void stats_print_notes(FILE *out, int32_t had_callees)
{
    fputs("Note: The cycle counts do not include possible stalls due to cache misses.\n", out);
    if (had_callees)
        fputs("Note: Instruction words emitted for printf are not included in the counts.\n", out);
}

void stats_fill_record(const stats_entry_report *e, shader_statistics *out)
{
    std::memset(out, 0, sizeof *out);
    out->work_registers = (int32_t)e->work_registers;
    out->uniform_registers = (int32_t)e->uniform_registers;
    out->spilling = (int32_t)e->spill_weight;
    // Applies the same one-cycle floor as print_path, so the record agrees with the printed
    // figures.
    float a_short = e->paths.shortest[0], a_long = e->paths.longest[0];
    if (e->fragment_like) {
        if (a_short < 1.0f)
            a_short = 1.0f;
        if (a_long < 1.0f)
            a_long = 1.0f;
    }
    // Per pipe: words, shortest path, longest path.
    const float values[9] = {e->words[0], a_short, a_long, e->words[1], e->paths.shortest[1], e->paths.longest[1],
                             e->words[2], e->paths.shortest[2], e->paths.longest[2]};
    // The copy takes nine floats in one go, so out->cycles must have room for them and keep the
    // grouping by pipe.
    std::memcpy(out->cycles, values, sizeof values);
}
