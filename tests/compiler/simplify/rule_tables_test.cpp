// Before/after tables in the IR's text form, one per rule family: each
// function is read, every node simplified once in program order, dead
// nodes swept, and the body written again with its values renumbered in
// order of appearance.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "support/IrTestContext.h"
#include "ir/ir.h"
#include "ir/ir_text.h"
#include "simplify/simplify.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// One table case. Rows hold bare pointers, so text that isn't a string literal has to outlive the
// check() call that reads it, as the regex-built bodies in FloatingPointIdioms do.
struct Row {
    // Label for the failure trace only; it never reaches the IR text, so renaming a case can't
    // change its outcome.
    const char *what;
    const char *signature;  // result type, then "@main(" parameter types ")"
    // Instructions of the single block, without its label. The closing brace is appended directly
    // after this text, so the last line must end in a newline.
    const char *body;
    // Compared character for character with the writer's spelling, which differs from what the
    // reader accepts: "discard void %0" comes back as "discard %0", "control_dep %3 : %2" as
    // "control_dep %4: %2", and an undef line ends in a space after its type. Numbers must run
    // from %0 in order of appearance.
    const char *after;
    // Module-level lines placed ahead of the function, each ending in a newline. Needed only when
    // the body names a symbol such as @buf or @tab; rows that leave it out get an empty string.
    const char *symbols = "";
};

// Values renumbered %0, %1, ... in order of appearance.
std::string renumber(const std::string &text)
{
    // Maps a value's printed name to its new one. Its size doubles as the next free number, so no
    // separate counter is kept.
    std::map<std::string, std::string> names;
    std::string out;
    // The greedy digit run takes %10 as one name, not as %1 followed by a 0. Names without the
    // percent sign, such as @buf or bb0, never match and are copied through.
    std::regex value("%[0-9]+");
    auto begin = std::sregex_iterator(text.begin(), text.end(), value);
    // End of the last match, which is also the start of the text not yet copied.
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // Copies the stretch between two matches unchanged, so types, constants and spacing
        // survive exactly.
        out += text.substr(last, it->position() - last);
        auto found = names.find(it->str());
        // The new name is built before the entry is inserted, so the first value becomes %0. Later
        // sightings reuse the entry: "%7 = neg %4" followed by "ret %7" turns into "%0 = neg %1"
        // and "ret %0".
        if (found == names.end())
            found = names.emplace(it->str(), "%" + std::to_string(names.size())).first;
        out += found->second;
        last = it->position() + it->length();
    }
    // Adds what follows the last match. With no match at all, last is still 0 and the text comes
    // back whole.
    return out + text.substr(last);
}

// Default floating-point mode of the tables. NaN, infinities and the sign of zero all count here,
// which is why many float rows are expected to stay as they are. The string is pasted into the
// context header, so its keys must be ones the reader knows.
const char *const kStrictMaths = "finite_math=false, unsafe_math=false, signed_zeros=true";

// Runs one row through read, simplify, sweep, verify and write, and returns the renumbered body.
// Problems are reported through error rather than by a test assertion, so check() can show them
// under the row's trace. Some paths assign to error and others append, so the caller must pass an
// empty string; it stays empty only if no step, the verifier included, has anything to say.
std::string simplified(const Row &row, bool late, std::string *error, const char *hw_rev = "0x60100",
                       const char *maths = kStrictMaths, bool legalised = false)
{
    // The flags are written into the module text because the simplifier takes its mode from the
    // context that is read back, not from arguments. With late and legalised both false the header
    // carries ir_after_legalize_swizzle=false and late_expansion=false; ir_after_expand is true
    // for all tables. The row's symbols have to come before the define line that uses them. The
    // leading std::string is what makes the chain of + join text instead of adding pointers.
    std::string text = std::string("!context{ir_after_expand=true, ir_after_late_expand=false, "
                                   "ir_after_legalize_swizzle=") +
                       (legalised ? "true" : "false") + ", late_expansion=" +
                       (late ? "true" : "false") +
                       ", " + maths + ", backend=gles}\n"
                       "!target{kind=fragment_shader, hw_rev=" + hw_rev + "}\n" + row.symbols +
                       "define " + row.signature + " entrypoint {\nbb0:\n" + row.body + "}\n";
    // The length is passed explicitly, so the reader does not depend on a terminator. The context
    // gets its memory from the test heap, and everything reached through c below belongs to it.
    ir_context *c = ir_read_module((const uint8_t *)text.data(), (uint32_t)text.size(), TestHeap::alloc,
                                   TestHeap::release, nullptr);
    // A row with malformed input text ends up here, and the reader's own message says what it
    // could not parse.
    if (!c) {
        *error = std::string("read: ") + ir_read_last_message();
        // There is no context to destroy on this path. The empty result also differs from the
        // expected body, so such a row reports both the message and a mismatch.
        return "";
    }
    // The text built above defines exactly one function with one block, so the first entry of each
    // list is the whole program under test.
    ir_function *f = c->module->functions->function;
    ir_block *b = ir_function_first_block(f);
    ir_node_iter it;
    std::string out;
    if (!ir_node_iter_init(c->pool, b, &it)) {
        *error = "iterator";
    } else {
        // The nodes are collected before any rewriting, because rules insert and unlink nodes
        // while they work and a live iterator would be walking a list that changes beneath it. As
        // a result this loop calls the simplifier only on nodes that were in the row's input;
        // whatever a rule creates is not visited again here.
        std::vector<ir_node *> nodes;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
            nodes.push_back(n);
        // Program order means operands are simplified before their users, so a rule sees operands
        // in their final form. A node that an earlier rewrite took off the list is skipped by its
        // list_state, which relies on its memory remaining readable until the context goes. A
        // false return is recorded as out of memory, and the loop carries on with the next node.
        for (ir_node *n : nodes)
            if (n->list_state != IR_LIST_UNUSED && !simplify_node(c, n))
                *error = "out of memory";
        // Rules redirect uses but may leave the old operands behind. Without the sweep, folding (x
        // + 3) + 4 would still print the constants 3 and 4 beside the expected 7. Unused
        // parameters go too, which is why some results start with getparam 1. Verification follows
        // the sweep, so it judges the same body that gets printed.
        ir_function_sweep_dead(f);
        *error += ir_verify_function(f);
        uint32_t length = 0;
        // The writer allocates the buffer with the test heap's alloc and hands it over, so it must
        // go back through the matching release. A null result is added to error and leaves the
        // body empty.
        uint8_t *bytes = ir_write_one_function(c, f, &length, 0, nullptr, TestHeap::alloc, TestHeap::release);
        if (!bytes) {
            *error += "write";
        } else {
            // The bytes are copied with their explicit length and the buffer is released at once,
            // so nothing after this point has to clean it up.
            std::string all((const char *)bytes, length);
            TestHeap::release(bytes);
            // Cuts out the text between the block label and the function's closing brace. The
            // search starts at "entrypoint {" so that colons in the header or symbol lines can't
            // match; the first ":\n" after it ends the label line, and adding 2 steps past those
            // two characters. The closing brace is searched from the end because the header and a
            // symbol's initialiser contain braces of their own.
            size_t from = all.find(":\n", all.find("entrypoint {")) + 2, to = all.rfind("}");
            // The writer's own numbers depend on which nodes a rule added or removed. Renumbering
            // lets a row state just the shape of the result.
            out = renumber(all.substr(from, to - from));
        }
    }
    // Reached on each path after a successful read. It invalidates f, b and the collected node
    // pointers, while the returned string and the error text are separate copies.
    ir_context_destroy(c);
    return out;
}

// Runs a whole table in one mode. The last three parameters have defaults that suit most tables,
// and since they are positional, a table that changes the maths mode must also spell out hw_rev,
// and one that sets legalised must spell out both.
void check(const char *family, const std::vector<Row> &rows, bool late, const char *hw_rev = "0x60100",
           const char *maths = kStrictMaths, bool legalised = false)
{
    // Each row reads its own module and context, so rows can't influence one another and may be
    // added or reordered freely.
    for (const Row &row : rows) {
        // Adds the family and row label to failures raised in this iteration; the trace is dropped
        // at the end of the loop body.
        SCOPED_TRACE(std::string(family) + ": " + row.what);
        // Declared inside the loop because simplified() appends to it; a shared string would carry
        // one row's failure into the next.
        std::string error;
        std::string got = simplified(row, late, &error, hw_rev, maths, legalised);
        // Checked ahead of the body so that a read or verifier message appears before the mismatch
        // it causes. Both checks are non-fatal, so one bad row does not hide the rows after it.
        EXPECT_EQ(error, "");
        EXPECT_EQ(got, row.after);
    }
}

// Declares the first parameter as %0, leaving %1 as the next free number in the row's body. The
// argument must be a string literal, because the pieces are joined by adjacent-literal
// concatenation.
#define P(t) "  %0 = getparam " t " 0\n"
// Same for two parameters of one type, with %2 as the next free number. Rows whose parameters
// differ in type write the getparam lines out by hand.
#define P2(t) "  %0 = getparam " t " 0\n  %1 = getparam " t " 1\n"

// Expansion with late_expansion=false. Rewrites here have to be exact under strict maths.
// Subtracting a constant equals adding its negation in IEEE arithmetic, so only the sign bit of
// each lane flips: 1.0 becomes -1.0, 0.0 becomes -0.0, -0.0 becomes 0.0 and infinity becomes minus
// infinity. The zero lanes matter, because a negation written as 0 - c would lose the sign of a
// zero. The rows that stay are as important as the others, since they mark where a rule must stop,
// such as a dot product of three lanes.
TEST(RuleTables, Expansion)
{
    // ROTATE places two copies of the value side by side, shifts left and keeps the high half:
    // 0x80000001 rotated by 4 is 0x8000000180000001 shifted to 0x0000001800000010, whose high half
    // is 0x18. The amount is masked with 31 first, since the 64-bit shift would otherwise honour
    // larger amounts. UMUL_HI keeps the high half of a widened product, so 0xffffffff times 2
    // gives 1. Doubles reach halves through f32, which rounds twice; for nearest even that can
    // differ from rounding once, and the row expects fto16 ahead of the first step.
    check("expansion", {
        {"FSUB of a constant adds its negation", "<4 x f32> @main(<4 x f32>)",
         P("<4 x f32>") "  %1 = constant <4 x f32> (0x3f800000, 0x0, 0x80000000, 0x7f800000)\n"
         "  %2 = fsub <4 x f32> %0, %1\n  ret %2\n",
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = constant <4 x f32> (0xbf800000, 0x80000000, 0x0, 0xff800000)\n"
         "  %2 = fadd <4 x f32> %0, %1\n"
         "  ret %2\n"},
        {"NEG is a subtraction from 0", "<4 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = neg <4 x i32> %0\n  ret %1\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = constant <4 x i32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %2 = sub <4 x i32> %1, %0\n"
         "  ret %2\n"},
        {"UABS is its operand", "<4 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = uabs <4 x i32> %0\n  ret %1\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  ret %0\n"},
        {"FDIV_FAST multiplies by the reciprocal", "<1 x f32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = fdiv_fast <1 x f32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = frcp <1 x f32> %1\n"
         "  %3 = fmul <1 x f32> %0, %2\n"
         "  ret %3\n"},
        {"DOT of two lanes", "<1 x f32> @main(<2 x f32>, <2 x f32>)",
         P2("<2 x f32>") "  %2 = dot <1 x f32> %0, %1\n  ret %2\n",
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = getparam <2 x f32> 1\n"
         "  %2 = fmul <2 x f32> %0, %1\n"
         "  %3 = swizzle <1 x f32> 0s1 %2\n"
         "  %4 = swizzle <1 x f32> 0s0 %2\n"
         "  %5 = fadd <1 x f32> %4, %3\n"
         "  ret %5\n"},
        {"DOT of three lanes stays", "<1 x f32> @main(<3 x f32>, <3 x f32>)",
         P2("<3 x f32>") "  %2 = dot <1 x f32> %0, %1\n  ret %2\n",
         "  %0 = getparam <3 x f32> 0\n"
         "  %1 = getparam <3 x f32> 1\n"
         "  %2 = dot <1 x f32> %0, %1\n"
         "  ret %2\n"},
        {"ROTATE of 32 bits through a replicated 64-bit value", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = rotate <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = constant <1 x i32> 0x1f\n"
         "  %3 = and <1 x i32> %1, %2\n"
         "  %4 = sext <1 x i64> %3\n"
         "  %5 = iext_replicate <1 x i64> %0\n"
         "  %6 = shl <1 x i64> %5, %4\n"
         "  %7 = itrunc_keephi <1 x i32> %6\n"
         "  ret %7\n"},
        {"UMUL_HI multiplies at the next size", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = umul_hi <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = zext <1 x i64> %1\n"
         "  %3 = zext <1 x i64> %0\n"
         "  %4 = mul <1 x i64> %3, %2\n"
         "  %5 = itrunc_keephi <1 x i32> %4\n"
         "  ret %5\n"},
        {"FPTRUNC of doubles to halves, nearest even", "<2 x f16> @main(<2 x f64>)",
         P("<2 x f64>") "  %1 = fptrunc _rte <2 x f16> %0\n  ret %1\n",
         "  %0 = getparam <2 x f64> 0\n"
         "  %1 = fto16 <2 x f64> %0\n"
         "  %2 = fptrunc _rte <2 x f32> %1\n"
         "  %3 = fptrunc _rte <2 x f16> %2\n"
         "  ret %3\n"},
        {"FPTRUNC of doubles to halves toward zero stays", "<2 x f16> @main(<2 x f64>)",
         P("<2 x f64>") "  %1 = fptrunc _rtz <2 x f16> %0\n  ret %1\n",
         "  %0 = getparam <2 x f64> 0\n"
         "  %1 = fptrunc _rtz <2 x f16> %0\n"
         "  ret %1\n"},
        {"a wide conversion follows the result's pieces", "<16 x i32> @main(<16 x i8>)",
         P("<16 x i8>") "  %1 = sext <16 x i32> %0\n  ret %1\n",
         "  %0 = getparam <16 x i8> 0\n"
         "  %1 = swizzle <4 x i8> 0scdef %0\n"
         "  %2 = sext <4 x i32> %1\n"
         "  %3 = swizzle <16 x i32> 0s~~~~~~~~~~~~0123 %2\n"
         "  %4 = swizzle <4 x i8> 0s89ab %0\n"
         "  %5 = sext <4 x i32> %4\n"
         "  %6 = swizzle <16 x i32> 0s~~~~~~~~0123~~~~ %5\n"
         "  %7 = swizzle <4 x i8> 0s4567 %0\n"
         "  %8 = sext <4 x i32> %7\n"
         "  %9 = swizzle <16 x i32> 0s~~~~0123~~~~~~~~ %8\n"
         "  %10 = swizzle <4 x i8> 0s0123 %0\n"
         "  %11 = sext <4 x i32> %10\n"
         "  %12 = swizzle <16 x i32> 0s0123~~~~~~~~~~~~ %11\n"
         "  %13 = vector_combine <16 x i32> 0c0000111122223333 %12, %9, %6, %3\n"
         "  ret %13\n"},
        {"SIN of one lane", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = sin <1 x f32> %0\n  ret %1\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = fsincos_it1 <2 x f32> %0\n"
         "  %2 = fsin_it2 <1 x f32> %1, %0\n"
         "  ret %2\n"},
        {"EXP2 of equal lanes is computed once", "<4 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = swizzle <4 x f32> 0s0000 %0\n  %2 = exp2 <4 x f32> %1\n  ret %2\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = exp2 <1 x f32> %0\n"
         "  %2 = swizzle <4 x f32> 0s0000 %1\n"
         "  ret %2\n"},
        {"SMAX with a scalar operand", "<4 x i32> @main(<4 x i32>, <1 x i32>)",
         "  %0 = getparam <4 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = smax <4 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = swizzle <4 x i32> 0s0000 %1\n"
         "  %3 = smax <4 x i32> %0, %2\n"
         "  ret %3\n"},
    }, false);
}

// Operations that work across lanes, still with late_expansion=false. POPCNT of wide lanes counts
// per byte and then adds neighbours while widening: the lane 0x01ff0003 has byte counts 2, 0, 8
// and 1 from the low end, which become 2 and 9, then 11. The odd and even swizzles pair bytes of
// the same lane, so a wrong lane map would mix counts of different lanes. SHUFFLE turns into one
// INDEX per lane, each placed in its own lane by a swizzle and gathered by a combine.
TEST(RuleTables, LaneAndGeometricExpansion)
{
    // CL_ALL and CL_ANY look only at sign bits, hence the _slt comparison with zero. Two bytes are
    // repeated to fill eight lanes, which can't change an all-lanes answer, and sixteen lanes are
    // ORed down to four, because a sign bit set anywhere survives an OR. LENGTH squares in f64,
    // where the square of no finite f32 overflows. REFRACT computes k = 1 - eta * eta * (1 - d *
    // d) and clears the result where k is negative: eta 1.5 with d 0 gives k = -1.25, so the
    // vector is zero.
    check("lane and geometric expansion", {
        {"POPCNT of bytes stays", "<4 x i8> @main(<4 x i8>)", P("<4 x i8>") "  %1 = popcnt <4 x i8> %0\n  ret %1\n",
         "  %0 = getparam <4 x i8> 0\n"
         "  %1 = popcnt <4 x i8> %0\n"
         "  ret %1\n"},
        {"POPCNT of four 32-bit lanes", "<4 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = popcnt <4 x i32> %0\n  ret %1\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = bitcast <16 x i8> %0\n"
         "  %2 = popcnt <16 x i8> %1\n"
         "  %3 = swizzle <8 x i8> 0s13579bdf %2\n"
         "  %4 = zext <8 x i16> %3\n"
         "  %5 = swizzle <8 x i8> 0s02468ace %2\n"
         "  %6 = zext <8 x i16> %5\n"
         "  %7 = add <8 x i16> %6, %4\n"
         "  %8 = swizzle <4 x i16> 0s1357 %7\n"
         "  %9 = zext <4 x i32> %8\n"
         "  %10 = swizzle <4 x i16> 0s0246 %7\n"
         "  %11 = zext <4 x i32> %10\n"
         "  %12 = add <4 x i32> %11, %9\n"
         "  ret %12\n"},
        {"SHUFFLE of four lanes", "<4 x i32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = shuffle <4 x i32> %0, %1\n  ret %2\n", "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <4 x i32> 1\n"
         "  %2 = swizzle <1 x i32> 0s3 %1\n"
         "  %3 = index <1 x i32> %0, %2\n"
         "  %4 = swizzle <4 x i32> 0s~~~0 %3\n"
         "  %5 = swizzle <1 x i32> 0s2 %1\n"
         "  %6 = index <1 x i32> %0, %5\n"
         "  %7 = swizzle <4 x i32> 0s~~0~ %6\n"
         "  %8 = swizzle <1 x i32> 0s1 %1\n"
         "  %9 = index <1 x i32> %0, %8\n"
         "  %10 = swizzle <4 x i32> 0s~0~~ %9\n"
         "  %11 = swizzle <1 x i32> 0s0 %1\n"
         "  %12 = index <1 x i32> %0, %11\n"
         "  %13 = swizzle <4 x i32> 0s0~~~ %12\n"
         "  %14 = vector_combine <4 x i32> 0c0123 %13, %10, %7, %4\n"
         "  ret %14\n"},
        {"UENCODE of 48 bits in 16-bit lanes", "<2 x i16> @main(<2 x i16>, <1 x i32>)",
         "  %0 = getparam <2 x i16> 0\n  %1 = getparam <1 x i32> 1\n  %2 = constant <1 x i32> 0x74000\n"
         "  %3 = uencode <2 x i16> %0, %2, %1\n  ret %3\n", "  %0 = getparam <2 x i16> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = constant <1 x i32> 0x74000\n"
         "  %3 = swizzle <4 x i16> 0s0101 %0\n"
         "  %4 = uencode_i <4 x i16> %3, %2, %1\n"
         "  %5 = swizzle <2 x i16> 0s01 %4\n"
         "  ret %5\n"},
        {"CL_ALL of two bytes", "<1 x i32> @main(<2 x i8>)", P("<2 x i8>") "  %1 = cl_all <1 x i32> %0\n  ret %1\n", "  %0 = getparam <2 x i8> 0\n"
         "  %1 = constant <8 x i8> (0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0)\n"
         "  %2 = swizzle <8 x i8> 0s01010101 %0\n"
         "  %3 = icmp_all _slt <8 x b8> %2, %1\n"
         "  %4 = swizzle <1 x b8> 0s0 %3\n"
         "  %5 = btoi <1 x i32> %4\n"
         "  ret %5\n"},
        {"CL_ANY of sixteen 32-bit lanes", "<1 x i32> @main(<16 x i32>)",
         P("<16 x i32>") "  %1 = cl_any <1 x i32> %0\n  ret %1\n", "  %0 = getparam <16 x i32> 0\n"
         "  %1 = constant <4 x i32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %2 = swizzle <4 x i32> 0scdef %0\n"
         "  %3 = swizzle <4 x i32> 0s4567 %0\n"
         "  %4 = or <4 x i32> %3, %2\n"
         "  %5 = swizzle <4 x i32> 0s89ab %0\n"
         "  %6 = swizzle <4 x i32> 0s0123 %0\n"
         "  %7 = or <4 x i32> %6, %5\n"
         "  %8 = or <4 x i32> %7, %4\n"
         "  %9 = icmp_any _slt <4 x b32> %8, %1\n"
         "  %10 = swizzle <1 x b32> 0s0 %9\n"
         "  %11 = btoi <1 x i32> %10\n"
         "  ret %11\n"},
        {"LENGTH of three floats", "<1 x f32> @main(<3 x f32>)",
         P("<3 x f32>") "  %1 = length <1 x f32> %0\n  ret %1\n", "  %0 = getparam <3 x f32> 0\n"
         "  %1 = swizzle <1 x f32> 0s2 %0\n"
         "  %2 = fpext <1 x f64> %1\n"
         "  %3 = fwmul <1 x f64> %2, %2\n"
         "  %4 = swizzle <2 x f32> 0s01 %0\n"
         "  %5 = fpext <2 x f64> %4\n"
         "  %6 = fwmul <2 x f64> %5, %5\n"
         "  %7 = swizzle <1 x f64> 0s1 %6\n"
         "  %8 = swizzle <1 x f64> 0s0 %6\n"
         "  %9 = fadd <1 x f64> %8, %7\n"
         "  %10 = fadd <1 x f64> %9, %3\n"
         "  %11 = rsq <1 x f64> %10\n"
         "  %12 = frcp <1 x f64> %11\n"
         "  %13 = fptrunc _rte <1 x f32> %12\n"
         "  ret %13\n"},
        {"NORMALIZE of two floats", "<2 x f32> @main(<2 x f32>)",
         P("<2 x f32>") "  %1 = normalize <2 x f32> %0\n  ret %1\n", "  %0 = getparam <2 x f32> 0\n"
         "  %1 = constant <3 x f32> (0x0, 0x0, 0x0)\n"
         "  %2 = swizzle <3 x f32> 0s01~ %0\n"
         "  %3 = vector_combine <3 x f32> 0c001 %2, %1\n"
         "  %4 = dot3r <4 x f32> %3, %3\n"
         "  %5 = swizzle <3 x f32> 0s012 %4\n"
         "  %6 = swizzle <1 x f32> 0s3 %4\n"
         "  %7 = rsq <1 x f32> %6\n"
         "  %8 = swizzle <3 x f32> 0s000 %7\n"
         "  %9 = fmul <3 x f32> %8, %5\n"
         "  %10 = swizzle <2 x f32> 0s01 %9\n"
         "  ret %10\n"},
        {"NORMALIZE of four floats", "<4 x f32> @main(<4 x f32>)",
         P("<4 x f32>") "  %1 = normalize <4 x f32> %0\n  ret %1\n", "  %0 = getparam <4 x f32> 0\n"
         "  %1 = reduce4 <4 x f32> %0\n"
         "  %2 = dot <1 x f32> %1, %1\n"
         "  %3 = rsq <1 x f32> %2\n"
         "  %4 = swizzle <4 x f32> 0s0000 %3\n"
         "  %5 = fmul <4 x f32> %1, %4\n"
         "  ret %5\n"},
        {"REFRACT", "<2 x f32> @main(<2 x f32>, <2 x f32>, <1 x f32>)",
         P2("<2 x f32>") "  %2 = getparam <1 x f32> 2\n  %3 = refract <2 x f32> %0, %1, %2\n  ret %3\n", "  %0 = getparam <2 x f32> 0\n"
         "  %1 = getparam <2 x f32> 1\n"
         "  %2 = getparam <1 x f32> 2\n"
         "  %3 = constant <1 x f32> 0x0\n"
         "  %4 = constant <1 x f32> 0x3f800000\n"
         "  %5 = fmul <1 x f32> %2, %2\n"
         "  %6 = fmul <2 x f32> %1, %0\n"
         "  %7 = swizzle <1 x f32> 0s1 %6\n"
         "  %8 = swizzle <1 x f32> 0s0 %6\n"
         "  %9 = fadd <1 x f32> %8, %7\n"
         "  %10 = fmul <1 x f32> %9, %9\n"
         "  %11 = fneg <1 x f32> %10\n"
         "  %12 = fadd <1 x f32> %11, %4\n"
         "  %13 = fmul <1 x f32> %12, %5\n"
         "  %14 = fneg <1 x f32> %13\n"
         "  %15 = fadd <1 x f32> %14, %4\n"
         "  %16 = fcmp _olt <1 x b32> %15, %3\n"
         "  %17 = swizzle <2 x b32> 0s00 %16\n"
         "  %18 = bitcast <2 x i32> %17\n"
         "  %19 = fmul <1 x f32> %9, %2\n"
         "  %20 = sqrt_fast <1 x f32> %15\n"
         "  %21 = fadd <1 x f32> %20, %19\n"
         "  %22 = swizzle <2 x f32> 0s00 %21\n"
         "  %23 = fmul <2 x f32> %1, %22\n"
         "  %24 = fneg <2 x f32> %23\n"
         "  %25 = swizzle <2 x f32> 0s00 %2\n"
         "  %26 = fmul <2 x f32> %0, %25\n"
         "  %27 = fadd <2 x f32> %26, %24\n"
         "  %28 = bitcast <2 x i32> %27\n"
         "  %29 = andn <2 x i32> %28, %18\n"
         "  %30 = bitcast <2 x f32> %29\n"
         "  ret %30\n"},
        {"SMOOTHSTEP", "<1 x f32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = smoothstep <1 x f32> %0, %1, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = constant <1 x f32> 0x40400000\n"
         "  %3 = constant <1 x f32> 0x40000000\n"
         "  %4 = constant <1 x f32> 0x3f800000\n"
         "  %5 = constant <1 x f32> 0x0\n"
         "  %6 = fneg <1 x f32> %0\n"
         "  %7 = fadd <1 x f32> %1, %6\n"
         "  %8 = fpext <1 x f64> %7\n"
         "  %9 = frcp <1 x f64> %8\n"
         "  %10 = fneg <1 x f32> %0\n"
         "  %11 = fadd <1 x f32> %1, %10\n"
         "  %12 = fpext <1 x f64> %11\n"
         "  %13 = fmul <1 x f64> %12, %9\n"
         "  %14 = fptrunc _rte <1 x f32> %13\n"
         "  %15 = fclamp <1 x f32> %14, %5, %4\n"
         "  %16 = fmul <1 x f32> %15, %3\n"
         "  %17 = fneg <1 x f32> %16\n"
         "  %18 = fadd <1 x f32> %17, %2\n"
         "  %19 = fmul <1 x f32> %15, %15\n"
         "  %20 = fmul <1 x f32> %19, %18\n"
         "  ret %20\n"},
        {"SIGN of a float", "<2 x f32> @main(<2 x f32>)", P("<2 x f32>") "  %1 = sign <2 x f32> %0\n  ret %1\n", "  %0 = getparam <2 x f32> 0\n"
         "  %1 = constant <2 x f32> (0x80000000, 0x80000000)\n"
         "  %2 = constant <2 x f32> (0x7f800000, 0x7f800000)\n"
         "  %3 = fmuln <2 x f32> %0, %2\n"
         "  %4 = fneg <2 x f32> %3\n"
         "  %5 = fabsmax <2 x f32> %4, %1\n"
         "  %6 = fneg <2 x f32> %5\n"
         "  %7 = fclamp_m1_1 <2 x f32> %6\n"
         "  ret %7\n"},
    }, false);
}

// The same pass with late_expansion=true, where divisions, square roots and clamps become the
// forms used at the end. UDIV by 3 multiplies by 0xaaab and keeps bits 17 and up: 100 * 43691 =
// 4369100, whose high 16 bits are 66, and halving gives 33. The product needs 32 bits, hence the
// widening; the largest input, 65535, still fits and yields 21845. UNDEF has to become a definite
// value here, while the early lane table may still produce an undef node.
TEST(RuleTables, LateExpansion)
{
    // SDIV by 4 adds 3 to negative inputs so that the shift rounds toward zero: -7 becomes -4 and
    // then -1, where a plain shift would give -2. Conversions from doubles may pass through f32
    // only when truncating. Under nearest even, 2.5000000001 would first become 2.5 and then 2
    // instead of 3, so that row goes through i64. Halves can go to i32 before i64, because the
    // largest finite half is 65504. (x >> 3) * 8 just clears three bits: -13 gives -16 either way.
    check("late expansion", {
        {"FDIV by 1.0", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x3f800000\n  %2 = fdiv <1 x f32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  ret %0\n"},
        {"FDIV of one lane", "<1 x f32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = fdiv <1 x f32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = fdiv_it1 <4 x f32> %0, %1\n"
         "  %3 = swizzle <1 x f32> 0s3 %2\n"
         "  %4 = swizzle <1 x f32> 0s1 %2\n"
         "  %5 = fmul <1 x f32> %4, %3\n"
         "  %6 = swizzle <3 x f32> 0s012 %2\n"
         "  %7 = flut_it2 <1 x f32> %6, %5\n"
         "  ret %7\n"},
        {"SQRT of one lane", "<1 x f32> @main(<1 x f32>)", P("<1 x f32>") "  %1 = sqrt <1 x f32> %0\n  ret %1\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = fsqrt_it1 <3 x f32> %0\n"
         "  %2 = fsqrt_it2 <1 x f32> %1\n"
         "  ret %2\n"},
        {"UDIV of 16 bits by 3", "<1 x i16> @main(<1 x i16>)",
         P("<1 x i16>") "  %1 = constant <1 x i16> 0x3\n  %2 = udiv <1 x i16> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i16> 0\n"
         "  %1 = constant <1 x i16> 0x1\n"
         "  %2 = constant <1 x i32> 0xaaab\n"
         "  %3 = zext <1 x i32> %0\n"
         "  %4 = mul <1 x i32> %3, %2\n"
         "  %5 = itrunc_keephi <1 x i16> %4\n"
         "  %6 = lshr <1 x i16> %5, %1\n"
         "  ret %6\n"},
        {"SDIV by 4", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x4\n  %2 = sdiv <1 x i32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x2\n"
         "  %2 = constant <1 x i32> 0x3\n"
         "  %3 = constant <1 x i32> 0x0\n"
         "  %4 = icmp _slt <1 x b32> %0, %3\n"
         "  %5 = bitcast <1 x i32> %4\n"
         "  %6 = and <1 x i32> %5, %2\n"
         "  %7 = add <1 x i32> %0, %6\n"
         "  %8 = ashr <1 x i32> %7, %1\n"
         "  ret %8\n"},
        {"FPTOSI from halves to 64 bits", "<1 x i64> @main(<1 x f16>)",
         P("<1 x f16>") "  %1 = fptosi _rtz <1 x i64> %0\n  ret %1\n",
         "  %0 = getparam <1 x f16> 0\n"
         "  %1 = fpext <1 x f32> %0\n"
         "  %2 = fptosi _rtz <1 x i32> %1\n"
         "  %3 = sext <1 x i64> %2\n"
         "  ret %3\n"},
        {"FPTOSI toward zero from doubles to 16 bits", "<1 x i16> @main(<1 x f64>)",
         P("<1 x f64>") "  %1 = fptosi _rtz <1 x i16> %0\n  ret %1\n",
         "  %0 = getparam <1 x f64> 0\n"
         "  %1 = fptrunc _rtz <1 x f32> %0\n"
         "  %2 = fptosi _rtz <1 x i32> %1\n"
         "  %3 = itrunc_ssat <1 x i16> %2\n"
         "  ret %3\n"},
        {"FPTOSI nearest even from doubles to 16 bits", "<1 x i16> @main(<1 x f64>)",
         P("<1 x f64>") "  %1 = fptosi _rte <1 x i16> %0\n  ret %1\n",
         "  %0 = getparam <1 x f64> 0\n"
         "  %1 = fptosi _rte <1 x i64> %0\n"
         "  %2 = itrunc_ssat <1 x i32> %1\n"
         "  %3 = itrunc_ssat <1 x i16> %2\n"
         "  ret %3\n"},
        {"FCLAMP of a reciprocal", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = frcp <1 x f32> %0\n  %2 = constant <1 x f32> 0xc0000000\n"
         "  %3 = constant <1 x f32> 0x40000000\n  %4 = fclamp <1 x f32> %1, %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x f32> 0x40000000\n"
         "  %2 = frcp_c <1 x f32> %0, %1\n"
         "  ret %2\n"},
        {"FCLAMP to [0, 1]", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x0\n  %2 = constant <1 x f32> 0x3f800000\n"
         "  %3 = fclamp <1 x f32> %0, %1, %2\n  ret %3\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = fclamp_0_1 <1 x f32> %0\n"
         "  ret %1\n"},
        {"MUL of a power of two and an arithmetic shift by it", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x3\n  %2 = ashr <1 x i32> %0, %1\n"
         "  %3 = constant <1 x i32> 0x8\n  %4 = mul <1 x i32> %3, %2\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x7\n"
         "  %2 = andn <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"UNDEF is zero", "<4 x f32> @main()", "  %0 = undef <4 x f32>\n  ret %0\n",
         "  %0 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  ret %0\n"},
    }, true);
}

// Late rules for nodes with side effects and for the descriptor operand of varying loads. Every
// effect in these bodies carries a control_dep line, and the expected text includes it, so a
// rewrite that lost or misplaced a dependency would show up as a difference. When a KILL is split,
// both halves must carry one, and they must stay in order.
TEST(RuleTables, LateExpansionOfEffectsAndDescriptors)
{
    // The split KILL puts the first mask beside a zero second mask, then all ones beside the
    // original second mask, so each new node has one plain side. With a zero second mask to begin
    // with there is nothing to separate. MOVDY and CUBEMAP disappear into bits of the load's
    // descriptor: 0x40 becomes 0x41 and 0x20 becomes 0x24. In the computed-slot row only the
    // constant addend changes, because the product is a multiple of 0x100 and leaves the low bits
    // alone. A descriptor of 0x8 keeps its CUBEMAP node.
    check("late expansion of effects", {
        {"DISCARD with byte-uniform masks stays", "void @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0xffffffff\n  %2 = constant <1 x i32> 0x0\n"
         "  %3 = discard void %0, %1, %2\n    control_dep %3\n  ret\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0xffffffff\n"
         "  %2 = constant <1 x i32> 0x0\n"
         "  %3 = discard %0, %1, %2\n"
         "    control_dep %3\n"
         "  ret\n"},
        {"KILL with a 16-bit mask beside a nonzero second mask splits", "void @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x12341234\n  %2 = constant <1 x i32> 0x55555555\n"
         "  %3 = kill void %0, %1, %2\n    control_dep %3\n  ret\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x12341234\n"
         "  %2 = constant <1 x i32> 0x55555555\n"
         "  %3 = constant <1 x i32> 0x0\n"
         "  %4 = kill %0, %1, %3\n"
         "    control_dep %4\n"
         "  %5 = constant <1 x i32> 0xffffffff\n"
         "  %6 = kill %0, %5, %2\n"
         "    control_dep %6\n"
         "  ret\n"},
        {"KILL with a 16-bit mask and an empty second mask stays", "void @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x12341234\n  %2 = constant <1 x i32> 0x0\n"
         "  %3 = kill void %0, %1, %2\n    control_dep %3\n  ret\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x12341234\n"
         "  %2 = constant <1 x i32> 0x0\n"
         "  %3 = kill %0, %1, %2\n"
         "    control_dep %3\n"
         "  ret\n"},
        {"ATOMIC_CMPXCHG reads its address through a LEA", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = addr_of p32 addrspace(_global) @buf\n"
         "  %3 = atomic_cmpxchg <1 x i32> %2, %0, %1\n    control_dep %3\n  ret %3\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = addr_of p32 addrspace(_global) @buf\n"
         "  %3 = lea p64 addrspace(_global) %2\n"
         "  %4 = atomic_cmpxchg <1 x i32> %3, %0, %1\n"
         "    control_dep %4\n"
         "  ret %4\n",
         "@buf = addrspace(_global), size(16), align(4)\n"},
        {"MOVDY of a varying load sets descriptor bit 0", "<4 x f32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x40\n  %2 = fld_var <4 x f32> %0, %1\n"
         "  %3 = movdy <4 x f32> %2\n  ret %3\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x41\n"
         "  %2 = fld_var <4 x f32> %0, %1\n"
         "  ret %2\n"},
        {"CUBEMAP of a varying load at a computed slot", "<4 x f32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = constant <1 x i32> 0x100\n  %3 = mul <1 x i32> %1, %2\n"
         "  %4 = constant <1 x i32> 0x20\n  %5 = add <1 x i32> %3, %4\n  %6 = fld_var <4 x f32> %0, %5\n"
         "  %7 = cubemap <4 x f32> %6\n  ret %7\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = constant <1 x i32> 0x100\n"
         "  %3 = mul <1 x i32> %1, %2\n"
         "  %4 = constant <1 x i32> 0x24\n"
         "  %5 = add <1 x i32> %3, %4\n"
         "  %6 = fld_var <4 x f32> %0, %5\n"
         "  ret %6\n"},
        {"CUBEMAP with bit 3 already set stays", "<4 x f32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x8\n  %2 = fld_var <4 x f32> %0, %1\n"
         "  %3 = cubemap <4 x f32> %2\n  ret %3\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = fld_var <4 x f32> %0, %1\n"
         "  %3 = cubemap <4 x f32> %2\n"
         "  ret %3\n"},
    }, true);
}

// Canonical forms and shift rules for integers. Putting the constant last means later rules need
// to look for it in one place only, which is also how (x + 3) + 4 can meet as x + 7. Shift amounts
// count modulo the lane width: 35 on 32 bits acts as 3 and so multiplies by 8, 64 on 64 bits acts
// as 0 and returns the operand, and masking an amount with 31 before a 32-bit shift changes
// nothing.
TEST(RuleTables, IntegerArithmeticAndShifts)
{
    // Two shifts may merge only while their sum stays below the width. On 8 bits, 3 and 4 add up
    // to 7 and merge. 5 and 4 make 9, which as a single amount would wrap to 1, while the two
    // separate shifts push every bit out and leave 0; so that row must stay. Multiplying by -1 is
    // expected as 0 - x, the same form the expansion of NEG produces.
    check("integer rules", {
        {"constant operand last", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x5\n  %2 = add <1 x i32> %1, %0\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x5\n"
         "  %2 = add <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"constants reassociate", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x3\n  %2 = add <1 x i32> %0, %1\n"
         "  %3 = constant <1 x i32> 0x4\n  %4 = add <1 x i32> %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x7\n"
         "  %2 = add <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"SHL by 3 on 32 bits is a product", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x3\n  %2 = shl <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = mul <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"SHL by 35 on 32 bits multiplies by 8", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x23\n  %2 = shl <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = mul <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"LSHR by 64 on 64 bits", "<1 x i64> @main(<1 x i64>)",
         P("<1 x i64>") "  %1 = constant <1 x i64> 0x40\n  %2 = lshr <1 x i64> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i64> 0\n"
         "  ret %0\n"},
        {"masked shift amount", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = constant <1 x i32> 0x1f\n  %3 = and <1 x i32> %1, %2\n"
         "  %4 = shl <1 x i32> %0, %3\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = shl <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"SHL of SHL on 8 bits within the width", "<1 x i8> @main(<1 x i8>)",
         P("<1 x i8>") "  %1 = constant <1 x i8> 0x3\n  %2 = shl <1 x i8> %0, %1\n"
         "  %3 = constant <1 x i8> 0x4\n  %4 = shl <1 x i8> %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x i8> 0\n"
         "  %1 = constant <1 x i8> 0x7\n"
         "  %2 = shl <1 x i8> %0, %1\n"
         "  ret %2\n"},
        {"SHL of SHL on 8 bits past the width stays", "<1 x i8> @main(<1 x i8>)",
         P("<1 x i8>") "  %1 = constant <1 x i8> 0x5\n  %2 = shl <1 x i8> %0, %1\n"
         "  %3 = constant <1 x i8> 0x4\n  %4 = shl <1 x i8> %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x i8> 0\n"
         "  %1 = constant <1 x i8> 0x5\n"
         "  %2 = shl <1 x i8> %0, %1\n"
         "  %3 = constant <1 x i8> 0x4\n"
         "  %4 = shl <1 x i8> %2, %3\n"
         "  ret %4\n"},
        {"MUL by -1", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0xffffffff\n  %2 = mul <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  %2 = sub <1 x i32> %1, %0\n"
         "  ret %2\n"},
    }, false);
}

// More integer rules, ending in a pair of tables that differ only in hardware revision. The
// preferred direction between shift and product depends on the lane width: 32-bit lanes turn a
// shift by 3 into a product, whereas bytes turn a product with 8 into a shift. Widening either
// rule to the other's lanes would have the two undo each other.
TEST(RuleTables, IntegerArithmeticMore)
{
    // (10 - x) + 5 folds to 15 - x, and subtracting 3 adds 0xfffffffd. A 16-bit value times 65536
    // lands wholly in the high half, so the extension's upper bits are shifted out and the kind of
    // extension no longer matters. A bool's bits are all ones when true, so multiplying by 0 or 1
    // becomes an AND with them. In the combine row, lanes 1 and 3 come from the zero constant, so
    // just lanes 0 and 2 are added and the other two are taken straight from the second operand.
    check("integer rules", {
        {"ADD of SUB from a constant", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0xa\n  %2 = sub <1 x i32> %1, %0\n"
         "  %3 = constant <1 x i32> 0x5\n  %4 = add <1 x i32> %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0xf\n"
         "  %2 = sub <1 x i32> %1, %0\n"
         "  ret %2\n"},
        {"SUB of a constant", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x3\n  %2 = sub <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0xfffffffd\n"
         "  %2 = add <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"MUL by 8 on bytes is a shift", "<4 x i8> @main(<4 x i8>)",
         P("<4 x i8>") "  %1 = constant <4 x i8> (0x8, 0x8, 0x8, 0x8)\n  %2 = mul <4 x i8> %0, %1\n  ret %2\n",
         "  %0 = getparam <4 x i8> 0\n"
         "  %1 = constant <4 x i8> (0x3, 0x3, 0x3, 0x3)\n"
         "  %2 = shl <4 x i8> %0, %1\n"
         "  ret %2\n"},
        {"MUL of a widened value by 65536", "<1 x i32> @main(<1 x i16>)",
         P("<1 x i16>") "  %1 = zext <1 x i32> %0\n  %2 = constant <1 x i32> 0x10000\n"
         "  %3 = mul <1 x i32> %1, %2\n  ret %3\n",
         "  %0 = getparam <1 x i16> 0\n"
         "  %1 = iext_lshift <1 x i32> %0\n"
         "  ret %1\n"},
        {"MUL by a bool as 0 or 1", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = btoi <1 x i32> %2\n"
         "  %4 = mul <1 x i32> %1, %3\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = icmp _slt <1 x b32> %0, %1\n"
         "  %3 = bitcast <1 x i32> %2\n"
         "  %4 = and <1 x i32> %1, %3\n"
         "  ret %4\n"},
        {"LSHR by 32 on 64 bits keeps the high half", "<1 x i64> @main(<1 x i64>)",
         P("<1 x i64>") "  %1 = constant <1 x i64> 0x20\n  %2 = lshr <1 x i64> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i64> 0\n"
         "  %1 = itrunc_keephi <1 x i32> %0\n"
         "  %2 = zext <1 x i64> %1\n"
         "  ret %2\n"},
        {"ADD of a combine with zero lanes", "<4 x i32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = constant <4 x i32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %3 = vector_combine <4 x i32> 0c0101 %0, %2\n  %4 = add <4 x i32> %3, %1\n  ret %4\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <4 x i32> 1\n"
         "  %2 = swizzle <2 x i32> 0s02 %1\n"
         "  %3 = swizzle <2 x i32> 0s02 %0\n"
         "  %4 = add <2 x i32> %3, %2\n"
         "  %5 = swizzle <4 x i32> 0s0~1~ %4\n"
         "  %6 = vector_combine <4 x i32> 0c0101 %5, %1\n"
         "  ret %6\n"},
    }, false);
    // (x + 3) * 5 becomes x * 5 + 15, which leaves a product directly under a sum. For x = 2 both
    // give 25, and the identity also holds when 32-bit arithmetic wraps. The row is kept in a
    // variable because the same input is run again below on another revision.
    const Row distribute = {"MUL of an ADD of a constant", "<1 x i32> @main(<1 x i32>)",
                            P("<1 x i32>") "  %1 = constant <1 x i32> 0x3\n  %2 = add <1 x i32> %0, %1\n"
                            "  %3 = constant <1 x i32> 0x5\n  %4 = mul <1 x i32> %2, %3\n  ret %4\n",
                            "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x5\n"
         "  %2 = constant <1 x i32> 0xf\n"
         "  %3 = mul <1 x i32> %0, %1\n"
         "  %4 = add <1 x i32> %3, %2\n"
         "  ret %4\n"};
    // Runs on the default revision, 0x60100, where the distributed form is expected.
    check("multiply-add hardware", {distribute}, false);
    // A copy, so that both runs share signature and body and only the expectation differs.
    Row kept = distribute;
    // Equal to the input: without the feature the rewrite must not fire, and the two constants
    // keep their places.
    kept.after = "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x3\n"
         "  %2 = add <1 x i32> %0, %1\n"
         "  %3 = constant <1 x i32> 0x5\n"
         "  %4 = mul <1 x i32> %2, %3\n"
         "  ret %4\n";
    // Only the revision changes from the run above, which ties the rule to the hardware and not to
    // the shape of the code.
    check("without the multiply-add feature", {kept}, false, "0x20000");
    // Distributing through an extension would be wrong once the narrow sum wraps. With x = 1, the
    // 16-bit sum 1 + 0x7fff is -32768, and times 5 that is -163840; the distributed form would
    // give 5 + 163835 = 163840.
    check("multiply-add hardware", {
        {"MUL of an extended ADD stays: the narrow sum may wrap", "<1 x i32> @main(<1 x i16>)",
         P("<1 x i16>") "  %1 = constant <1 x i16> 0x7fff\n  %2 = add <1 x i16> %0, %1\n"
         "  %3 = sext <1 x i32> %2\n  %4 = constant <1 x i32> 0x5\n  %5 = mul <1 x i32> %3, %4\n  ret %5\n",
         "  %0 = getparam <1 x i16> 0\n"
         "  %1 = constant <1 x i16> 0x7fff\n"
         "  %2 = add <1 x i16> %0, %1\n"
         "  %3 = sext <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x5\n"
         "  %5 = mul <1 x i32> %3, %4\n"
         "  ret %5\n"},
    }, false);
}

// Rules for AND, OR, XOR and NOT. There is no separate NOT node in these rows; it is written as a
// NAND of a value with itself, and XOR with all ones reaches the same form. ANDN and ORN invert
// their second operand, so a NOT found first in an OR means the operands trade places. ORN with a
// zero second operand is therefore all ones whatever the first one holds, and the parameter drops
// out.
TEST(RuleTables, BitwiseLogic)
{
    // Inverting an integer comparison is exact, so _slt becomes _sge. For floats it isn't: with a
    // NaN operand _olt is false, so its NOT is true, but an ordered _oge would be false as well.
    // An OR may become an ADD only if no bit overlaps. x * 8 has three clear low bits, so 3 is
    // fine; with 9 and x = 1 the OR gives 9 but the sum would be 17. Shifts move outside an AND
    // only if they are of one kind, since lshr and ashr fill the top differently.
    check("bitwise rules", {
        {"AND with the low half", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0xffff\n  %2 = and <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = itrunc <1 x i16> %0\n"
         "  %2 = zext <1 x i32> %1\n"
         "  ret %2\n"},
        {"AND with a NOT", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = nand <1 x i32> %1, %1\n  %3 = and <1 x i32> %0, %2\n  ret %3\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = andn <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"OR with a NOT first", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = nand <1 x i32> %1, %1\n  %3 = or <1 x i32> %2, %0\n  ret %3\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = orn <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"XOR of an AND with all ones", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = and <1 x i32> %0, %1\n  %3 = constant <1 x i32> 0xffffffff\n"
         "  %4 = xor <1 x i32> %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = nand <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"XOR of a plain value with all ones", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0xffffffff\n  %2 = xor <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = nand <1 x i32> %0, %0\n"
         "  ret %1\n"},
        {"NOT of a comparison inverts it", "<1 x b32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = nand <1 x b32> %2, %2\n  ret %3\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = icmp _sge <1 x b32> %0, %1\n"
         "  ret %2\n"},
        {"NOT of an ordered float comparison stays without finite maths", "<1 x b32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = fcmp _olt <1 x b32> %0, %1\n  %3 = nand <1 x b32> %2, %2\n  ret %3\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = fcmp _olt <1 x b32> %0, %1\n"
         "  %3 = nand <1 x b32> %2, %2\n"
         "  ret %3\n"},
        {"OR below the product's lowest bit adds", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x8\n  %2 = mul <1 x i32> %0, %1\n"
         "  %3 = constant <1 x i32> 0x3\n  %4 = or <1 x i32> %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = mul <1 x i32> %0, %1\n"
         "  %3 = constant <1 x i32> 0x3\n"
         "  %4 = add <1 x i32> %2, %3\n"
         "  ret %4\n"},
        {"OR reaching the product's bits stays", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x8\n  %2 = mul <1 x i32> %0, %1\n"
         "  %3 = constant <1 x i32> 0x9\n  %4 = or <1 x i32> %2, %3\n  ret %4\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = mul <1 x i32> %0, %1\n"
         "  %3 = constant <1 x i32> 0x9\n"
         "  %4 = or <1 x i32> %2, %3\n"
         "  ret %4\n"},
        {"AND of like shifts", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = constant <1 x i32> 0x4\n  %3 = lshr <1 x i32> %0, %2\n"
         "  %4 = lshr <1 x i32> %1, %2\n  %5 = and <1 x i32> %3, %4\n  ret %5\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = constant <1 x i32> 0x4\n"
         "  %3 = and <1 x i32> %0, %1\n"
         "  %4 = lshr <1 x i32> %3, %2\n"
         "  ret %4\n"},
        {"AND of unlike shifts stays", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = constant <1 x i32> 0x4\n  %3 = lshr <1 x i32> %0, %2\n"
         "  %4 = ashr <1 x i32> %1, %2\n  %5 = and <1 x i32> %3, %4\n  ret %5\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = constant <1 x i32> 0x4\n"
         "  %3 = lshr <1 x i32> %0, %2\n"
         "  %4 = ashr <1 x i32> %1, %2\n"
         "  %5 = and <1 x i32> %3, %4\n"
         "  ret %5\n"},
        {"both compared with zero", "<1 x b32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = constant <1 x i32> 0x0\n  %3 = icmp _eq <1 x b32> %0, %2\n"
         "  %4 = icmp _eq <1 x b32> %1, %2\n  %5 = and <1 x b32> %3, %4\n  ret %5\n",
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = constant <1 x i32> 0x0\n"
         "  %3 = or <1 x i32> %0, %1\n"
         "  %4 = icmp _eq <1 x b32> %3, %2\n"
         "  ret %4\n"},
        {"ORN of zero is all ones", "<1 x i32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x0\n  %2 = orn <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = constant <1 x i32> 0xffffffff\n"
         "  ret %0\n"},
    }, false);
}

// In a swizzle mask each position is a result lane and its hex digit the source lane, with ~ for a
// lane nobody needs: 0s3210 reverses, and following it with 0s23 reads source lanes 1 and 0, hence
// 0s10. In a combine mask the digit names the operand, and the lane keeps its own position: 0c0120
// takes lanes 0 and 3 from the first operand, lane 1 from the second and lane 2 from the third.
// Most expected results in this table follow from composing these two maps by hand.
TEST(RuleTables, Lanes)
{
    // The loads and the store need a real symbol to take an address of. It has 16 bytes, the width
    // of the largest access in these rows, and no initialiser, so a load from it can't be folded
    // to a constant.
    const char *kBuf = "@buf = addrspace(_global), size(16), align(4)\n";
    // Two loads merge into the wider one only if their addresses are provably equal, either the
    // same symbol or equal sums, and no store lies between them; the control_dep chain in the
    // store row records that order, and both loads survive. Loads at offsets 0 and 4 stay apart.
    // INDEX with an out-of-range constant on three lanes behaves as if only the low two bits
    // counted: 5 gives lane 1, and 7 gives 3, which is past the last lane and reads lane 0.
    check("lane rules", {
        {"swizzle of a swizzle", "<2 x f32> @main(<4 x f32>)",
         P("<4 x f32>") "  %1 = swizzle <4 x f32> 0s3210 %0\n  %2 = swizzle <2 x f32> 0s23 %1\n  ret %2\n",
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = swizzle <2 x f32> 0s10 %0\n"
         "  ret %1\n"},
        {"swizzles composing to the identity", "<4 x f32> @main(<4 x f32>)",
         P("<4 x f32>") "  %1 = swizzle <4 x f32> 0s3210 %0\n  %2 = swizzle <4 x f32> 0s3210 %1\n  ret %2\n",
         "  %0 = getparam <4 x f32> 0\n"
         "  ret %0\n"},
        {"swizzle without a used lane", "<2 x f32> @main(<4 x f32>)",
         P("<4 x f32>") "  %1 = swizzle <2 x f32> 0s~~ %0\n  ret %1\n",
         "  %0 = undef <2 x f32> \n"
         "  ret %0\n"},
        {"swizzle of the constant lanes of a combine", "<2 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = constant <4 x i32> (0x1, 0x2, 0x3, 0x4)\n"
         "  %2 = vector_combine <4 x i32> 0c0101 %0, %1\n  %3 = swizzle <2 x i32> 0s31 %2\n  ret %3\n",
         "  %0 = constant <2 x i32> (0x4, 0x2)\n"
         "  ret %0\n"},
        {"combine using one operand", "<4 x i32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = vector_combine <4 x i32> 0c1111 %0, %1\n  ret %2\n",
         "  %0 = getparam <4 x i32> 1\n"
         "  ret %0\n"},
        {"combine not using its first operand", "<4 x i32> @main(<4 x i32>, <4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = getparam <4 x i32> 2\n  %3 = vector_combine <4 x i32> 0c1212 %0, %1, %2\n  ret %3\n",
         "  %0 = getparam <4 x i32> 1\n"
         "  %1 = getparam <4 x i32> 2\n"
         "  %2 = vector_combine <4 x i32> 0c0101 %0, %1\n"
         "  ret %2\n"},
        {"combine of negations", "<2 x f32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = fneg <1 x f32> %0\n  %3 = fneg <1 x f32> %1\n"
         "  %4 = swizzle <2 x f32> 0s0~ %2\n  %5 = swizzle <2 x f32> 0s~0 %3\n"
         "  %6 = vector_combine <2 x f32> 0c01 %4, %5\n  ret %6\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = swizzle <2 x f32> 0s~0 %1\n"
         "  %3 = swizzle <2 x f32> 0s0~ %0\n"
         "  %4 = vector_combine <2 x f32> 0c01 %3, %2\n"
         "  %5 = fneg <2 x f32> %4\n"
         "  ret %5\n"},
        {"swizzle of a conversion of the constant lanes of a combine", "<1 x f32> @main(<2 x f16>)",
         P("<2 x f16>") "  %1 = constant <2 x f16> (0x3c00, 0x4000)\n"
         "  %2 = vector_combine <2 x f16> 0c01 %0, %1\n  %3 = fpext <2 x f32> %2\n"
         "  %4 = swizzle <1 x f32> 0s1 %3\n  ret %4\n", "  %0 = constant <1 x f32> 0x40000000\n"
         "  ret %0\n"},
        {"swizzle of a conversion of a combine's variable lanes stays", "<1 x f32> @main(<2 x f16>)",
         P("<2 x f16>") "  %1 = constant <2 x f16> (0x3c00, 0x4000)\n"
         "  %2 = vector_combine <2 x f16> 0c01 %0, %1\n  %3 = fpext <2 x f32> %2\n"
         "  %4 = swizzle <1 x f32> 0s0 %3\n  ret %4\n", "  %0 = getparam <2 x f16> 0\n"
         "  %1 = constant <2 x f16> (0x3c00, 0x4000)\n"
         "  %2 = vector_combine <2 x f16> 0c01 %0, %1\n"
         "  %3 = fpext <2 x f32> %2\n"
         "  %4 = swizzle <1 x f32> 0s0 %3\n"
         "  ret %4\n"},
        {"combine of two swizzles of one value is one swizzle", "<4 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = swizzle <4 x i32> 0s32~~ %0\n  %2 = swizzle <4 x i32> 0s~~10 %0\n"
         "  %3 = vector_combine <4 x i32> 0c0011 %1, %2\n  ret %3\n", "  %0 = getparam <4 x i32> 0\n"
         "  %1 = swizzle <4 x i32> 0s3210 %0\n"
         "  ret %1\n"},
        {"combine's constant lanes merge into one constant", "<4 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = constant <4 x i32> (0x1, 0x2, 0x3, 0x4)\n"
         "  %2 = constant <4 x i32> (0x5, 0x6, 0x7, 0x8)\n"
         "  %3 = vector_combine <4 x i32> 0c0120 %0, %1, %2\n  ret %3\n", "  %0 = getparam <4 x i32> 0\n"
         "  %1 = constant <4 x i32> (0x0, 0x2, 0x7, 0x0)\n"
         "  %2 = vector_combine <4 x i32> 0c0110 %0, %1\n"
         "  ret %2\n"},
        {"combine's one-lane constants merge into one constant", "<4 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = constant <1 x i32> 0x9\n  %2 = constant <1 x i32> 0x5\n"
         "  %3 = vector_combine <4 x i32> 0c0122 %0, %1, %2\n  ret %3\n", "  %0 = getparam <4 x i32> 0\n"
         "  %1 = constant <4 x i32> (0x0, 0x9, 0x5, 0x5)\n"
         "  %2 = vector_combine <4 x i32> 0c0111 %0, %1\n"
         "  ret %2\n"},
        {"combine of conversions of lanes of one value converts once", "<4 x f32> @main(<4 x f16>, <4 x f32>)",
         "  %0 = getparam <4 x f16> 0\n  %1 = getparam <4 x f32> 1\n  %2 = swizzle <4 x f16> 0s1~~~ %0\n"
         "  %3 = fpext <4 x f32> %2\n  %4 = swizzle <4 x f16> 0s~~3~ %0\n  %5 = fpext <4 x f32> %4\n"
         "  %6 = vector_combine <4 x f32> 0c0121 %3, %1, %5\n  ret %6\n", "  %0 = getparam <4 x f16> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <4 x f16> 0s1~3~ %0\n"
         "  %3 = fpext <4 x f32> %2\n"
         "  %4 = vector_combine <4 x f32> 0c0101 %3, %1\n"
         "  ret %4\n"},
        {"combine of loads of one symbol's address reads the wider load", "<4 x i32> @main()",
         "  %0 = addr_of p32 addrspace(_global) @buf\n  %1 = load align(4) <2 x i32> %0\n"
         "  %2 = addr_of p32 addrspace(_global) @buf\n  %3 = load align(4) <4 x i32> %2\n"
         "  %4 = vector_combine <4 x i32> 0c0011 %1, %3\n  ret %4\n",
         "  %0 = addr_of p32 addrspace(_global) @buf\n"
         "  %1 = load align(4) <4 x i32> %0\n"
         "  ret %1\n", kBuf},
        {"combine of loads at equal sums reads the wider load", "<2 x i32> @main()",
         "  %0 = addr_of p32 addrspace(_global) @buf\n  %1 = constant <1 x i32> 0x4\n"
         "  %2 = add p32 addrspace(_global) %0, %1\n  %3 = load align(4) <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x4\n  %5 = add p32 addrspace(_global) %0, %4\n"
         "  %6 = load align(4) <2 x i32> %5\n  %7 = vector_combine <2 x i32> 0c01 %3, %6\n  ret %7\n",
         "  %0 = addr_of p32 addrspace(_global) @buf\n"
         "  %1 = constant <1 x i32> 0x4\n"
         "  %2 = add p32 addrspace(_global) %0, %1\n"
         "  %3 = load align(4) <2 x i32> %2\n"
         "  ret %3\n", kBuf},
        {"combine of loads at different offsets keeps both", "<2 x i32> @main()",
         "  %0 = addr_of p32 addrspace(_global) @buf\n  %1 = constant <1 x i32> 0x4\n"
         "  %2 = add p32 addrspace(_global) %0, %1\n  %3 = load align(4) <2 x i32> %2\n"
         "  %4 = load align(4) <2 x i32> %0\n  %5 = vector_combine <2 x i32> 0c01 %4, %3\n  ret %5\n",
         "  %0 = addr_of p32 addrspace(_global) @buf\n"
         "  %1 = constant <1 x i32> 0x4\n"
         "  %2 = add p32 addrspace(_global) %0, %1\n"
         "  %3 = load align(4) <2 x i32> %2\n"
         "  %4 = load align(4) <2 x i32> %0\n"
         "  %5 = vector_combine <2 x i32> 0c01 %4, %3\n"
         "  ret %5\n", kBuf},
        {"combine of loads of one address around a store keeps both", "<4 x i32> @main(<4 x i32>)",
         P("<4 x i32>") "  %1 = addr_of p32 addrspace(_global) @buf\n  %2 = load align(4) <2 x i32> %1\n"
         "    control_dep %2\n  %3 = store align(4) void %1, %0\n    control_dep %3 : %2\n"
         "  %4 = load align(4) <4 x i32> %1\n    control_dep %4 : %3\n"
         "  %5 = vector_combine <4 x i32> 0c0011 %2, %4\n  ret %5\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = addr_of p32 addrspace(_global) @buf\n"
         "  %2 = load align(4) <2 x i32> %1\n"
         "    control_dep %2\n"
         "  %3 = swizzle <4 x i32> 0s01~~ %2\n"
         "  %4 = store align(4) void %1, %0\n"
         "    control_dep %4: %2\n"
         "  %5 = load align(4) <4 x i32> %1\n"
         "    control_dep %5: %4\n"
         "  %6 = vector_combine <4 x i32> 0c0011 %3, %5\n"
         "  ret %6\n", kBuf},
        {"combine of a choice between constants and a constant is one choice", "<4 x i32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = icmp _slt <4 x b32> %0, %1\n"
         "  %3 = constant <4 x i32> (0x5, 0x6, 0x7, 0x8)\n  %4 = constant <4 x i32> (0x15, 0x16, 0x17, 0x18)\n"
         "  %5 = mux <4 x i32> %3, %4, %2\n  %6 = swizzle <4 x i32> 0s~~10 %5\n"
         "  %7 = constant <1 x i32> 0x9\n  %8 = vector_combine <4 x i32> 0c1100 %6, %7\n  ret %8\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <4 x i32> 1\n"
         "  %2 = icmp _slt <4 x b32> %0, %1\n"
         "  %3 = swizzle <4 x b32> 0s~~10 %2\n"
         "  %4 = constant <4 x i32> (0x9, 0x9, 0x16, 0x15)\n"
         "  %5 = constant <4 x i32> (0x9, 0x9, 0x6, 0x5)\n"
         "  %6 = mux <4 x i32> %5, %4, %3\n"
         "  ret %6\n"},
        {"INDEX of three lanes by 7", "<1 x i32> @main(<3 x i32>)",
         P("<3 x i32>") "  %1 = constant <1 x i32> 0x7\n  %2 = index <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <3 x i32> 0\n"
         "  %1 = swizzle <1 x i32> 0s0 %0\n"
         "  ret %1\n"},
        {"INDEX of three lanes by 5", "<1 x i32> @main(<3 x i32>)",
         P("<3 x i32>") "  %1 = constant <1 x i32> 0x5\n  %2 = index <1 x i32> %0, %1\n  ret %2\n",
         "  %0 = getparam <3 x i32> 0\n"
         "  %1 = swizzle <1 x i32> 0s1 %0\n"
         "  ret %1\n"},
        {"update of lane 2", "<4 x i32> @main(<4 x i32>, <1 x i32>)",
         "  %0 = getparam <4 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = constant <1 x i32> 0x2\n"
         "  %3 = subvector_update <4 x i32> %2, %1, %0\n  ret %3\n",
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = swizzle <4 x i32> 0s~~0~ %1\n"
         "  %3 = vector_combine <4 x i32> 0c0010 %0, %2\n"
         "  ret %3\n"},
    }, false);
}

// The only table run with the swizzle legalisation flag set, which is why all the arguments before
// it are spelled out. The combine takes a one-lane value in lane 0 without a swizzle. Once the two
// negations are gathered into a single two-lane one, that operand has to be given a swizzle, 0s0~,
// so that its lane 0 is read and lane 1 is marked unused.
TEST(RuleTables, LanesAfterSwizzleLegalisation)
{
    // Gathered one-lane operations must not read lanes their operands lack.
    check("lane rules, legalised", {
        {"combine of negations, one taken unswizzled", "<2 x f32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = fneg <1 x f32> %0\n  %3 = fneg <1 x f32> %1\n"
         "  %4 = swizzle <2 x f32> 0s~0 %2\n"
         "  %5 = vector_combine <2 x f32> 0c10 %4, %3\n  ret %5\n",
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = swizzle <2 x f32> 0s0~ %1\n"
         "  %3 = swizzle <2 x f32> 0s~0 %0\n"
         "  %4 = vector_combine <2 x f32> 0c10 %3, %2\n"
         "  %5 = fneg <2 x f32> %4\n"
         "  ret %5\n"},
    }, false, "0x60100", kStrictMaths, true);
}

// This table is built in steps, since its later rows need symbols and a body macro. Several folds
// depend on which half of a value is known to be zero: a product with 0x10000 has no low 16 bits,
// so truncating an OR with it leaves the other side alone, and the high half of a zero-extended
// value is 0. The row shifting by 31 guards the rule for shifting by 32, because only the exact
// half width lines up with the high half.
TEST(RuleTables, ConversionsAndMemory)
{
    // Sixteen bytes of initialised constant data, so the lanes 0x11, 0x22, 0x33 and 0x44 sit at
    // offsets 0, 4, 8 and 12. Distinct values make a load from a wrong offset visible in the
    // result.
    const char *tab = "@tab = addrspace(_constant), size(16), align(4) = { <4 x i32> (0x11, 0x22, 0x33, 0x44) }\n";
    // Truncating after FLOOR equals converting with rounding toward minus infinity: -1.5 gives -2
    // both ways, while truncation alone would give -1. Clearing bit 31 of each lane's bits is
    // FABS, so the round trip through integers disappears.
    std::vector<Row> rows = {
        {"FPTOSI toward zero of FLOOR", "<1 x i32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = floor <1 x f32> %0\n  %2 = fptosi _rtz <1 x i32> %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = fptosi _rtn <1 x i32> %0\n"
         "  ret %1\n"},
        {"ITRUNC of ZEXT back to its type", "<1 x i16> @main(<1 x i16>)",
         P("<1 x i16>") "  %1 = zext <1 x i64> %0\n  %2 = itrunc <1 x i16> %1\n  ret %2\n", "  %0 = getparam <1 x i16> 0\n"
         "  ret %0\n"},
        {"ITRUNC of LSHR by half the width", "<1 x i32> @main(<1 x i64>)",
         P("<1 x i64>") "  %1 = constant <1 x i64> 0x20\n  %2 = lshr <1 x i64> %0, %1\n"
         "  %3 = itrunc <1 x i32> %2\n  ret %3\n", "  %0 = getparam <1 x i64> 0\n"
         "  %1 = itrunc_keephi <1 x i32> %0\n"
         "  ret %1\n"},
        {"ITRUNC of LSHR by 31 stays", "<1 x i32> @main(<1 x i64>)",
         P("<1 x i64>") "  %1 = constant <1 x i64> 0x1f\n  %2 = lshr <1 x i64> %0, %1\n"
         "  %3 = itrunc <1 x i32> %2\n  ret %3\n", "  %0 = getparam <1 x i64> 0\n"
         "  %1 = constant <1 x i64> 0x1f\n"
         "  %2 = lshr <1 x i64> %0, %1\n"
         "  %3 = itrunc <1 x i32> %2\n"
         "  ret %3\n"},
        {"ITRUNC_KEEPHI of ZEXT", "<1 x i16> @main(<1 x i16>)",
         P("<1 x i16>") "  %1 = zext <1 x i32> %0\n  %2 = itrunc_keephi <1 x i16> %1\n  ret %2\n", "  %0 = constant <1 x i16> 0x0\n"
         "  ret %0\n"},
        {"ITRUNC of an OR whose one side has no low bits", "<1 x i16> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = constant <1 x i32> 0x10000\n  %3 = mul <1 x i32> %0, %2\n"
         "  %4 = or <1 x i32> %3, %1\n  %5 = itrunc <1 x i16> %4\n  ret %5\n", "  %0 = getparam <1 x i32> 1\n"
         "  %1 = itrunc <1 x i16> %0\n"
         "  ret %1\n"},
        {"BITCAST to float of the magnitude bits", "<4 x f32> @main(<4 x f32>)",
         P("<4 x f32>") "  %1 = bitcast <4 x i32> %0\n  %2 = constant <4 x i32> (0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff)\n"
         "  %3 = and <4 x i32> %1, %2\n  %4 = bitcast <4 x f32> %3\n  ret %4\n", "  %0 = getparam <4 x f32> 0\n"
         "  %1 = fabs <4 x f32> %0\n"
         "  ret %1\n"},
    };
// Body that loads from @tab at a constant byte offset and returns the value. Both arguments must
// be string literals, and a row using it must also pass tab as its symbols, otherwise the name has
// no definition.
#define LOAD_AT(off, type) \
    "  %0 = addr_of p32 addrspace(_constant) @tab\n  %1 = constant <1 x i32> " off "\n" \
    "  %2 = add p32 addrspace(_constant) %0, %1\n  %3 = load align(4) " type " %2\n  ret %3\n"
    // Offset 4 is the second lane of the initialiser, so the load becomes the constant 0x22, and
    // the address computation is swept away.
    rows.push_back({"LOAD of constant data at offset 4", "<1 x i32> @main()", LOAD_AT("0x4", "<1 x i32>"), "  %0 = constant <1 x i32> 0x22\n"
         "  ret %0\n", tab});
    // Eight bytes from offset 12 would end at 20, past the 16 bytes of data. A load that is only
    // partly covered must not be folded.
    rows.push_back({"LOAD past the initialiser stays", "<2 x i32> @main()", LOAD_AT("0xc", "<2 x i32>"), "  %0 = addr_of p32 addrspace(_constant) @tab\n"
         "  %1 = constant <1 x i32> 0xc\n"
         "  %2 = add p32 addrspace(_constant) %0, %1\n"
         "  %3 = load align(4) <2 x i32> %2\n"
         "  ret %3\n", tab});
    // Guards the bounds test against wrap-around: 0xfffffffc + 4 is 0 in 32 bits, so a test on the
    // end of the access alone would accept this offset and read far outside the initialiser.
    rows.push_back({"LOAD far past the initialiser stays", "<1 x i32> @main()", LOAD_AT("0xfffffffc", "<1 x i32>"),
                    "  %0 = addr_of p32 addrspace(_constant) @tab\n"
         "  %1 = constant <1 x i32> 0xfffffffc\n"
         "  %2 = add p32 addrspace(_constant) %0, %1\n"
         "  %3 = load align(4) <1 x i32> %2\n"
         "  ret %3\n", tab});
    // Writable counterpart of @tab for the store rows: same size and alignment, no contents.
    const char *buf = "@buf = addrspace(_global), size(16), align(4)\n";
    // Four bytes viewed as one 32-bit value are the same bits in memory, so the store can take the
    // bytes directly, and the bitcast is dropped as dead.
    rows.push_back({"STORE of a bitcast of 4 bytes stores the bytes", "void @main(<4 x i8>)",
                    "  %0 = getparam <4 x i8> 0\n  %1 = addr_of p32 addrspace(_global) @buf\n"
                    "  %2 = bitcast <1 x i32> %0\n  %3 = store align(4) void %1, %2\n    control_dep %3\n  ret\n", "  %0 = getparam <4 x i8> 0\n"
         "  %1 = addr_of p32 addrspace(_global) @buf\n"
         "  %2 = store align(4) void %1, %0\n"
         "    control_dep %2\n"
         "  ret\n", buf});
    // The counter-case to the row above: with three lanes of one byte, the store must keep reading
    // its value through the bitcast. The second parameter is declared but not used by the body.
    rows.push_back({"STORE of a bitcast of 3 bytes stays", "void @main(<3 x i8>, <1 x i8>)",
                    "  %0 = getparam <3 x i8> 0\n  %1 = addr_of p32 addrspace(_global) @buf\n"
                    "  %2 = bitcast <3 x b8> %0\n  %3 = store align(4) void %1, %2\n    control_dep %3\n  ret\n", "  %0 = getparam <3 x i8> 0\n"
         "  %1 = addr_of p32 addrspace(_global) @buf\n"
         "  %2 = bitcast <3 x b8> %0\n"
         "  %3 = store align(4) void %1, %2\n"
         "    control_dep %3\n"
         "  ret\n", buf});
    // Called once, after the last push_back, so that the literal rows and the added ones run as
    // one family.
    check("conversion rules", rows, false);
}

// Comparisons against zero and selects driven by comparisons. The signed-order row must stay
// because negation wraps: for the smallest 32-bit value, 0 - x is again negative, so -x < 0 holds
// while x > 0 does not. Equality with zero is unaffected by that, and a float negation merely
// flips the sign, so those two rows do fold. For floats _olt becomes _ogt, and a NaN makes both
// false.
TEST(RuleTables, ComparisonsAndSelects)
{
    // A true bool is all ones when bitcast, thus -1 as an integer, but 1 after BTOI. Hence bitcast
    // _slt 0 is the bool itself, whereas bitcast _sgt 0 is not and stays. MUX takes its first
    // operand where the condition is true: a value or zero is an AND with the mask, and 1 or 0 is
    // 0 minus the mask, since 0 - (-1) = 1. A float select by order is no plain minimum under
    // strict maths, because with a NaN the comparison is false and the second operand is chosen.
    check("comparison rules", {
        {"comparison of a negation with zero, signed order stays", "<1 x b32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x0\n  %2 = sub <1 x i32> %1, %0\n"
         "  %3 = icmp _slt <1 x b32> %2, %1\n  ret %3\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  %2 = sub <1 x i32> %1, %0\n"
         "  %3 = icmp _slt <1 x b32> %2, %1\n"
         "  ret %3\n"},
        {"equality of a negation with zero", "<1 x b32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x0\n  %2 = sub <1 x i32> %1, %0\n"
         "  %3 = icmp _eq <1 x b32> %2, %1\n  ret %3\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  %2 = icmp _eq <1 x b32> %0, %1\n"
         "  ret %2\n"},
        {"float comparison of a negation with zero", "<1 x b32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = fneg <1 x f32> %0\n  %2 = constant <1 x f32> 0x0\n"
         "  %3 = fcmp _olt <1 x b32> %1, %2\n  ret %3\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x f32> 0x0\n"
         "  %2 = fcmp _ogt <1 x b32> %0, %1\n"
         "  ret %2\n"},
        {"BTOI compared _ne with zero", "<1 x b32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = btoi <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x0\n  %5 = icmp _ne <1 x b32> %3, %4\n  ret %5\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = icmp _slt <1 x b32> %0, %1\n"
         "  ret %2\n"},
        {"BTOI compared _eq with zero", "<1 x b32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = btoi <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x0\n  %5 = icmp _eq <1 x b32> %3, %4\n  ret %5\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = icmp _sge <1 x b32> %0, %1\n"
         "  ret %2\n"},
        {"BITCAST of a bool _sgt zero stays", "<1 x b32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = bitcast <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x0\n  %5 = icmp _sgt <1 x b32> %3, %4\n  ret %5\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = icmp _slt <1 x b32> %0, %1\n"
         "  %3 = bitcast <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x0\n"
         "  %5 = icmp _sgt <1 x b32> %3, %4\n"
         "  ret %5\n"},
        {"BITCAST of a bool _slt zero", "<1 x b32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = bitcast <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x0\n  %5 = icmp _slt <1 x b32> %3, %4\n  ret %5\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = icmp _slt <1 x b32> %0, %1\n"
         "  ret %2\n"},
        {"all of a comparison equal to all-true", "<4 x b32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = icmp _slt <4 x b32> %0, %1\n  %3 = constant <4 x b32> (true, true, true, true)\n"
         "  %4 = bcmp_all _eq <4 x b32> %2, %3\n  ret %4\n", "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <4 x i32> 1\n"
         "  %2 = icmp_all _slt <4 x b32> %0, %1\n"
         "  ret %2\n"},
        {"all of a comparison equal to all-false", "<4 x b32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = icmp _slt <4 x b32> %0, %1\n  %3 = constant <4 x b32> (false, false, false, false)\n"
         "  %4 = bcmp_all _eq <4 x b32> %2, %3\n  ret %4\n", "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <4 x i32> 1\n"
         "  %2 = icmp_all _sge <4 x b32> %0, %1\n"
         "  ret %2\n"},
        {"select by a signed order is a minimum", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = mux <1 x i32> %0, %1, %2\n  ret %3\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = smin <1 x i32> %0, %1\n"
         "  ret %2\n"},
        {"select by a float order stays without finite maths", "<1 x f32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = fcmp _olt <1 x b32> %0, %1\n  %3 = mux <1 x f32> %0, %1, %2\n  ret %3\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = fcmp _olt <1 x b32> %0, %1\n"
         "  %3 = mux <1 x f32> %0, %1, %2\n"
         "  ret %3\n"},
        {"select of a value or zero is a mask", "<1 x f32> @main(<1 x f32>, <1 x f32>)",
         P2("<1 x f32>") "  %2 = fcmp _olt <1 x b32> %0, %1\n  %3 = constant <1 x f32> 0x0\n"
         "  %4 = mux <1 x f32> %0, %3, %2\n  ret %4\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = fcmp _olt <1 x b32> %0, %1\n"
         "  %3 = bitcast <1 x i32> %2\n"
         "  %4 = bitcast <1 x i32> %0\n"
         "  %5 = and <1 x i32> %4, %3\n"
         "  %6 = bitcast <1 x f32> %5\n"
         "  ret %6\n"},
        {"select of 1 or 0 is a negated mask", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         P2("<1 x i32>") "  %2 = icmp _slt <1 x b32> %0, %1\n  %3 = constant <1 x i32> 0x1\n"
         "  %4 = constant <1 x i32> 0x0\n  %5 = mux <1 x i32> %3, %4, %2\n  ret %5\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = getparam <1 x i32> 1\n"
         "  %2 = icmp _slt <1 x b32> %0, %1\n"
         "  %3 = bitcast <1 x i32> %2\n"
         "  %4 = constant <1 x i32> 0x0\n"
         "  %5 = sub <1 x i32> %4, %3\n"
         "  ret %5\n"},
        {"select by constant lanes is a combine", "<4 x i32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = constant <4 x b32> (true, false, true, false)\n"
         "  %3 = mux <4 x i32> %0, %1, %2\n  ret %3\n", "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <4 x i32> 1\n"
         "  %2 = vector_combine <4 x i32> 0c0101 %0, %1\n"
         "  ret %2\n"},
    }, false);
}

// Multi-node float patterns, each run under strict and, where a rule needs it, relaxed maths. The
// shared bodies and signatures are kept in variables so that the "stays" row and the rewritten row
// are proved on identical input, with only the maths flags differing.
TEST(RuleTables, FloatingPointIdioms)
{
    // Promises no NaN or infinity, allows rewrites that change rounding, and lets the sign of a
    // zero be ignored. The three keys match those of the strict string, so either can fill the
    // same slot in the header.
    const char *relaxed = "finite_math=true, unsafe_math=true, signed_zeros=false";
    // Spells a select with arithmetic: c * a + (1 - c) * b * d, where c is a bool converted to 0.0
    // or 1.0. Both uses of c pass through a swizzle, here the identity, so that the variants below
    // can be made by changing the masks alone.
    const char *select =
        "  %0 = getparam <4 x b32> 0\n  %1 = getparam <4 x f32> 1\n  %2 = getparam <4 x f32> 2\n"
        "  %3 = getparam <4 x f32> 3\n  %4 = btofp <4 x f32> %0\n  %5 = swizzle <4 x f32> 0s0123 %4\n"
        "  %6 = fmul <4 x f32> %5, %1\n  %7 = fneg <4 x f32> %4\n  %8 = constant <4 x f32> (0x3f800000, "
        "0x3f800000, 0x3f800000, 0x3f800000)\n  %9 = fadd <4 x f32> %7, %8\n  %10 = swizzle <4 x f32> 0s0123 %9\n"
        "  %11 = fmul <4 x f32> %10, %2\n  %12 = fmul <4 x f32> %11, %3\n  %13 = fadd <4 x f32> %6, %12\n  ret %13\n";
    // The bool is the first parameter and the chosen values follow; all three bodies made from
    // this text share the signature.
    const char *select_sig = "<4 x f32> @main(<4 x b32>, <4 x f32>, <4 x f32>, <4 x f32>)";
    // Replaces both masks, so the two uses of the bool still agree lane by lane. This string and
    // the next must stay alive until the relaxed table has run, because its rows point into them.
    std::string swizzled = std::regex_replace(select, std::regex("0s0123"), "0s1032");
    // Matching the operand number %9 as well limits the change to the second mask. Now lane 0
    // multiplies a by c[0] but b by 1 - c[1]; if c[0] is true and c[1] false, both terms
    // contribute, so this is no longer a choice.
    std::string other_map = std::regex_replace(select, std::regex("0s0123 %9"), "0s1032 %9");
    // Computes a * (1 / b) * (1 / c). Merging the reciprocals into 1 / (b * c) saves one but can
    // change the value: with a = 1e38 and b = c = 1e30 the product overflows f32 and the result is
    // 0, while the original gives about 1e-22.
    const char *reciprocals = "  %0 = getparam <1 x f32> 0\n  %1 = getparam <1 x f32> 1\n  %2 = getparam <1 x f32> 2\n"
                              "  %3 = frcp <1 x f32> %1\n  %4 = fmul <1 x f32> %0, %3\n  %5 = frcp <1 x f32> %2\n"
                              "  %6 = fmul <1 x f32> %4, %5\n  ret %6\n";
    const char *rec_sig = "<1 x f32> @main(<1 x f32>, <1 x f32>, <1 x f32>)";
    // x - x is 0 for 1.0 but NaN for infinity, so the choice becomes a NaN constant cleared where
    // the bool is true. This is exact and needs no relaxed flags. The arithmetic select does need
    // them: with c = 1 and an infinite b, 0 * infinity is NaN, where a true select would return a.
    // In that row just the identity swizzles vanish. Multiplying two lanes of a varying by the
    // reciprocal of its own lane 3 is recognised as MOVDW of the load.
    check("float idioms", {
        {"x + (-x) of a choice of two constants", "<2 x f32> @main(<2 x b32>)",
         P("<2 x b32>") "  %1 = constant <2 x f32> (0x3f800000, 0x3f800000)\n"
         "  %2 = constant <2 x f32> (0x7f800000, 0x7f800000)\n  %3 = mux <2 x f32> %1, %2, %0\n"
         "  %4 = fneg <2 x f32> %3\n  %5 = fadd <2 x f32> %4, %3\n  ret %5\n", "  %0 = getparam <2 x b32> 0\n"
         "  %1 = bitcast <2 x i32> %0\n"
         "  %2 = constant <2 x i32> (0x7fc00000, 0x7fc00000)\n"
         "  %3 = andn <2 x i32> %2, %1\n"
         "  %4 = bitcast <2 x f32> %3\n"
         "  ret %4\n"},
        {"perspective divide of a varying", "<2 x f32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = constant <1 x i32> 0x40\n  %2 = fld_var <4 x f32> %0, %1\n"
         "  %3 = swizzle <1 x f32> 0s3 %2\n  %4 = frcp <1 x f32> %3\n  %5 = swizzle <2 x f32> 0s00 %4\n"
         "  %6 = swizzle <2 x f32> 0s01 %2\n  %7 = fmul <2 x f32> %6, %5\n  ret %7\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x40\n"
         "  %2 = fld_var <4 x f32> %0, %1\n"
         "  %3 = movdw <4 x f32> %2\n"
         "  %4 = swizzle <2 x f32> 0s01 %3\n"
         "  ret %4\n"},
        {"the select idiom stays with strict maths", select_sig, select, "  %0 = getparam <4 x b32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = getparam <4 x f32> 2\n"
         "  %3 = getparam <4 x f32> 3\n"
         "  %4 = btofp <4 x f32> %0\n"
         "  %5 = fmul <4 x f32> %4, %1\n"
         "  %6 = fneg <4 x f32> %4\n"
         "  %7 = constant <4 x f32> (0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000)\n"
         "  %8 = fadd <4 x f32> %6, %7\n"
         "  %9 = fmul <4 x f32> %8, %2\n"
         "  %10 = fmul <4 x f32> %9, %3\n"
         "  %11 = fadd <4 x f32> %5, %10\n"
         "  ret %11\n"},
        {"one reciprocal stays with strict maths", rec_sig, reciprocals, "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = getparam <1 x f32> 2\n"
         "  %3 = frcp <1 x f32> %1\n"
         "  %4 = fmul <1 x f32> %0, %3\n"
         "  %5 = frcp <1 x f32> %2\n"
         "  %6 = fmul <1 x f32> %4, %5\n"
         "  ret %6\n"},
    }, false);
    // Picks x + q where the comparison holds and x elsewhere. Rewriting it as x + (q or 0.0) makes
    // the addition unconditional, which is where the sign of zero comes in.
    const char *mux_add = "  %0 = getparam <2 x f32> 0\n  %1 = getparam <2 x f32> 1\n  %2 = fadd <2 x f32> %0, %1\n"
                          "  %3 = fcmp _olt <2 x b32> %0, %1\n  %4 = mux <2 x f32> %2, %0, %3\n  ret %4\n";
    const char *mux_add_sig = "<2 x f32> @main(<2 x f32>, <2 x f32>)";
    // Where the condition is false and x is -0.0, the original returns -0.0, but -0.0 + 0.0 is
    // +0.0. With signed zeros honoured the MUX must therefore remain.
    check("float idioms", {
        {"a choice of x + q or x stays while -0.0 + 0.0 matters", mux_add_sig, mux_add, "  %0 = getparam <2 x f32> 0\n"
         "  %1 = getparam <2 x f32> 1\n"
         "  %2 = fadd <2 x f32> %0, %1\n"
         "  %3 = fcmp _olt <2 x b32> %0, %1\n"
         "  %4 = mux <2 x f32> %2, %0, %3\n"
         "  ret %4\n"},
    }, false);
    // The same inputs with the relaxed flags; hw_rev repeats the default because the maths
    // argument comes after it. The choice of q or 0.0 appears as an AND with the comparison's
    // bits. In the swizzled select the mask moves onto the bool, since a, b and d were never
    // permuted. With two different masks the pattern stays, and only its identity swizzle is
    // removed.
    check("float idioms, relaxed maths", {
        {"a choice of x + q or x adds a choice of q or 0.0", mux_add_sig, mux_add, "  %0 = getparam <2 x f32> 0\n"
         "  %1 = getparam <2 x f32> 1\n"
         "  %2 = fcmp _olt <2 x b32> %0, %1\n"
         "  %3 = bitcast <2 x i32> %2\n"
         "  %4 = bitcast <2 x i32> %1\n"
         "  %5 = and <2 x i32> %4, %3\n"
         "  %6 = bitcast <2 x f32> %5\n"
         "  %7 = fadd <2 x f32> %0, %6\n"
         "  ret %7\n"},
        {"the select idiom", select_sig, select, "  %0 = getparam <4 x b32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = getparam <4 x f32> 2\n"
         "  %3 = getparam <4 x f32> 3\n"
         "  %4 = fmul <4 x f32> %2, %3\n"
         "  %5 = mux <4 x f32> %1, %4, %0\n"
         "  ret %5\n"},
        {"the select idiom through swizzles", select_sig, swizzled.c_str(), "  %0 = getparam <4 x b32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = getparam <4 x f32> 2\n"
         "  %3 = getparam <4 x f32> 3\n"
         "  %4 = swizzle <4 x b32> 0s1032 %0\n"
         "  %5 = fmul <4 x f32> %2, %3\n"
         "  %6 = mux <4 x f32> %1, %5, %4\n"
         "  ret %6\n"},
        {"the select idiom with two lane maps stays", select_sig, other_map.c_str(), "  %0 = getparam <4 x b32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = getparam <4 x f32> 2\n"
         "  %3 = getparam <4 x f32> 3\n"
         "  %4 = btofp <4 x f32> %0\n"
         "  %5 = fmul <4 x f32> %4, %1\n"
         "  %6 = fneg <4 x f32> %4\n"
         "  %7 = constant <4 x f32> (0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000)\n"
         "  %8 = fadd <4 x f32> %6, %7\n"
         "  %9 = swizzle <4 x f32> 0s1032 %8\n"
         "  %10 = fmul <4 x f32> %9, %2\n"
         "  %11 = fmul <4 x f32> %10, %3\n"
         "  %12 = fadd <4 x f32> %5, %11\n"
         "  ret %12\n"},
        {"one reciprocal of a product", rec_sig, reciprocals, "  %0 = getparam <1 x f32> 0\n"
         "  %1 = getparam <1 x f32> 1\n"
         "  %2 = getparam <1 x f32> 2\n"
         "  %3 = fmul <1 x f32> %1, %2\n"
         "  %4 = frcp <1 x f32> %3\n"
         "  %5 = fmul <1 x f32> %0, %4\n"
         "  ret %5\n"},
    }, false, "0x60100", relaxed);
}

TEST(RuleTables, FloatingPoint)
{
    // FLOOR of a value that is already whole is dropped, whether it comes from another FLOOR or
    // from an integer conversion. The reciprocal merges with SQRT_FAST into RSQ, but not with the
    // plain SQRT. POW by 3.0 unrolls into two products, while 7.0 keeps the call. In the last row
    // x can only be infinity or NaN, and adding 1.0 changes neither; the fold depends on the
    // addend being finite, as adding minus infinity to infinity would give NaN.
    check("float rules", {
        {"FADD of -0.0 whatever the zeros", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x80000000\n  %2 = fadd <1 x f32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  ret %0\n"},
        {"FADD of +0.0 stays with signed zeros", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x0\n  %2 = fadd <1 x f32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x f32> 0x0\n"
         "  %2 = fadd <1 x f32> %0, %1\n"
         "  ret %2\n"},
        {"FMUL by 1.0", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x3f800000\n  %2 = fmul <1 x f32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  ret %0\n"},
        {"FMUL by -1.0", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0xbf800000\n  %2 = fmul <1 x f32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = fneg <1 x f32> %0\n"
         "  ret %1\n"},
        {"FMUL by 0.0 stays", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x0\n  %2 = fmul <1 x f32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x f32> 0x0\n"
         "  %2 = fmul <1 x f32> %0, %1\n"
         "  ret %2\n"},
        {"FLOOR of FLOOR", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = floor <1 x f32> %0\n  %2 = floor <1 x f32> %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = floor <1 x f32> %0\n"
         "  ret %1\n"},
        {"FLOOR of SITOFP", "<1 x f32> @main(<1 x i32>)",
         P("<1 x i32>") "  %1 = sitofp _rte <1 x f32> %0\n  %2 = floor <1 x f32> %1\n  ret %2\n", "  %0 = getparam <1 x i32> 0\n"
         "  %1 = sitofp _rte <1 x f32> %0\n"
         "  ret %1\n"},
        {"FRCP of SQRT_FAST", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = sqrt_fast <1 x f32> %0\n  %2 = frcp <1 x f32> %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = rsq <1 x f32> %0\n"
         "  ret %1\n"},
        {"FRCP of SQRT stays", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = sqrt <1 x f32> %0\n  %2 = frcp <1 x f32> %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = sqrt <1 x f32> %0\n"
         "  %2 = frcp <1 x f32> %1\n"
         "  ret %2\n"},
        {"POW by 3.0", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x40400000\n  %2 = pow <1 x f32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = fmul <1 x f32> %0, %0\n"
         "  %2 = fmul <1 x f32> %1, %0\n"
         "  ret %2\n"},
        {"POW by 7.0 stays", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x40e00000\n  %2 = pow <1 x f32> %0, %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x f32> 0x40e00000\n"
         "  %2 = pow <1 x f32> %0, %1\n"
         "  ret %2\n"},
        {"FNEG of FNEG", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = fneg <1 x f32> %0\n  %2 = fneg <1 x f32> %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  ret %0\n"},
        {"FABS of FNEG", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = fneg <1 x f32> %0\n  %2 = fabs <1 x f32> %1\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = fabs <1 x f32> %0\n"
         "  ret %1\n"},
        {"FDIV of 1.0", "<1 x f32> @main(<1 x f32>)",
         P("<1 x f32>") "  %1 = constant <1 x f32> 0x3f800000\n  %2 = fdiv <1 x f32> %1, %0\n  ret %2\n", "  %0 = getparam <1 x f32> 0\n"
         "  %1 = frcp <1 x f32> %0\n"
         "  ret %1\n"},
        {"FADD of a value that is only +inf or NaN", "<1 x f32> @main(<1 x b32>)",
         P("<1 x b32>") "  %1 = constant <1 x f32> 0x7f800000\n  %2 = constant <1 x f32> 0x7fc00000\n"
         "  %3 = mux <1 x f32> %1, %2, %0\n  %4 = constant <1 x f32> 0x3f800000\n  %5 = fadd <1 x f32> %3, %4\n"
         "  ret %5\n", "  %0 = getparam <1 x b32> 0\n"
         "  %1 = constant <1 x f32> 0x7f800000\n"
         "  %2 = constant <1 x f32> 0x7fc00000\n"
         "  %3 = mux <1 x f32> %1, %2, %0\n"
         "  ret %3\n"},
    }, false);
}

} // namespace
