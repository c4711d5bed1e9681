// Algebraic simplification: operand order, reassociation of constants,
// UNDEF propagation and the zero-operand rules.
#include <gtest/gtest.h>

#include <functional>

#include "fold_test_support.h"
#include "simplify/simplify.h"

using namespace vornoc_test;

namespace {

// The fixture's operands are parameters, not constants, so a row can only pass through a rule that
// works on the shape of the expression. Expectations compare node pointers with x, x4 and fx,
// which shows that a rule returned the very operand and not an equal copy.
struct Algebraic : IrBlockFixture {
    ir_node *x = nullptr, *x4 = nullptr, *fx = nullptr;

    // The base set-up runs first because the parameters are built with its c and b.
    void SetUp() override
    {
        IrBlockFixture::SetUp();
        x = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
        x4 = ir_build_getparam(c, b, int_ty(2, 4), 1);
        fx = ir_build_getparam(c, b, IR_TYPE_FLOAT32, 2);
    }

    ir_node *y = nullptr;
    // Stores the new parameter in y so that the expectation, which runs later, can look for that
    // same node. Each call overwrites y, so a row can use it once and only the latest node can be
    // checked.
    ir_node *fresh() { return y = ir_build_getparam(c, b, IR_TYPE_INT32, 3); }

    ir_node *k(uint32_t v) { return ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }
    ir_node *fk(double v) { return ir_new_float_splat(c, b, 1, IR_SIZE_32, v); }
    // The operands' type, or the boolean of it for a comparison.
    ir_node *op2(uint32_t op, ir_node *a, ir_node *y, uint32_t mod = 0)
    {
        // The type comes from a alone, so the left operand must carry the type wanted for the
        // node. The parameter y hides the fixture member of the same name.
        ir_type t = op == IR_OP_ICMP ? ir_type_with_kind(a->type, IR_KIND_BOOL) : a->type;
        return ir_new_op2_mod(c, b, op, t, mod, a, y);
    }
    ir_node *op1(uint32_t op, ir_type t, ir_node *a) { return ir_new_op1(c, b, op, t, a); }
};

// Accepts null, so an expectation on a missing node gives false and the row fails without a crash.
bool is(const ir_node *n, uint32_t op) { return n && n->opcode == op; }

// Shift rows work on 32-bit values with the amount taken modulo the width: 64 becomes 0 and yields
// x, while 35 becomes 3 and yields a product with 8. Two right shifts by 3 and 4 merge into 7, but
// 20 and 12 add up to 32, which would wrap to a shift by 0, so they must stay nested. A mask of 31
// on the amount repeats that modulo and can go; a mask of 15 changes the amount and must stay.
TEST_F(Algebraic, RuleTable)
{
    // One rewrite to check: build makes the node, expect judges what simplify_node returned, and
    // unsafe is the value of unsafe_math for that row, off unless given.
    struct Case {
        const char *what;
        std::function<ir_node *()> build;
        std::function<bool(ir_node *)> expect;
        uint32_t unsafe = 0;
    };
    // The lambdas hold the fixture by reference and run only in the loop below. Nodes are
    // therefore created row by row, and an expectation reads y as its own row's build left it.
    const Case cases[] = {
        {"ADD(5, x) puts the constant last", [&] { return op2(IR_OP_ADD, k(5), x); },
         [&](ir_node *r) { return is(r, IR_OP_ADD) && ir_node_operand(r, 0) == x &&
                                  ir_node_is_int_splat_of(ir_node_operand(r, 1), 5); }},
        {"ICMP slt (5, x) becomes sgt (x, 5)", [&] { return op2(IR_OP_ICMP, k(5), x, IR_COND_SLT); },
         [&](ir_node *r) { return is(r, IR_OP_ICMP) && r->payload.u32[0] == IR_COND_SGT && ir_node_operand(r, 0) == x; }},
        {"ADD(ADD(x, 3), 4) is ADD(x, 7)", [&] { return op2(IR_OP_ADD, op2(IR_OP_ADD, x, k(3)), k(4)); },
         [&](ir_node *r) { return is(r, IR_OP_ADD) && ir_node_operand(r, 0) == x &&
                                  ir_node_is_int_splat_of(ir_node_operand(r, 1), 7); }},
        {"a swizzle between the additions moves onto x and 3",
         [&] {
             // The reversed lanes of {1, 2, 3, 4} are {4, 3, 2, 1}; adding 10 to each gives the
             // merged constant {14, 13, 12, 11}. Unequal lanes are needed here, since a splat
             // would look the same if the rule forgot to permute the constant.
             uint32_t v[4] = {1, 2, 3, 4};
             ir_node *inner = op2(IR_OP_ADD, x4, ir_new_constant_u32(c, b, int_ty(2, 4), 4, v));
             // Lanes 3, 2, 1, 0.
             ir_node *s = ir_new_swizzle(c, b, int_ty(2, 4), 0x00010203u, 0, inner);
             uint32_t w[4] = {10, 10, 10, 10};
             return op2(IR_OP_ADD, s, ir_new_constant_u32(c, b, int_ty(2, 4), 4, w));
         },
         [&](ir_node *r) {
             // The shape is checked before the inner operands are read, because the lines below
             // reach through the swizzle.
             if (!is(r, IR_OP_ADD) || !is(ir_node_operand(r, 0), IR_OP_SWIZZLE))
                 return false;
             ir_node *kk = ir_node_operand(r, 1);
             // Lanes 0 and 3 are 4 + 10 = 14 and 1 + 10 = 11. Without the permutation they would
             // be 11 and 14.
             return ir_node_operand(ir_node_operand(r, 0), 0) == x4 && is(kk, IR_OP_CONSTANT) &&
                    ir_constant_element(kk, 0) == 14 && ir_constant_element(kk, 3) == 11;
         }},
        {"FADD chains stay without unsafe maths", [&] { return op2(IR_OP_FADD, op2(IR_OP_FADD, fx, fk(1)), fk(2)); },
         [&](ir_node *r) { return is(r, IR_OP_FADD) && is(ir_node_operand(r, 0), IR_OP_FADD); }},
        {"FADD through FNEG under unsafe maths",
         [&] { return op2(IR_OP_FADD, op1(IR_OP_FNEG, IR_TYPE_FLOAT32, op2(IR_OP_FADD, fx, fk(1))), fk(2)); },
         [&](ir_node *r) {
             // -(fx + 1) + 2 equals -fx + 1, so the negation moves onto fx and the constants
             // combine as 2 - 1. In the product row below, -(fx * 2) * 3 needs no separate
             // negation, as the sign goes into the constant -6.
             return is(r, IR_OP_FADD) && is(ir_node_operand(r, 0), IR_OP_FNEG) &&
                    ir_node_operand(ir_node_operand(r, 0), 0) == fx && ir_node_is_float_splat_of(ir_node_operand(r, 1), 1.0);
         }, 1},
        {"FMUL through FNEG under unsafe maths",
         [&] { return op2(IR_OP_FMUL, op1(IR_OP_FNEG, IR_TYPE_FLOAT32, op2(IR_OP_FMUL, fx, fk(2))), fk(3)); },
         [&](ir_node *r) { return is(r, IR_OP_FMUL) && ir_node_operand(r, 0) == fx &&
                                  ir_node_is_float_splat_of(ir_node_operand(r, 1), -6.0); }, 1},
        {"a conversion of UNDEF is UNDEF", [&] { return op1(IR_OP_SEXT, IR_TYPE_INT32, ir_new_nullary(c, b, IR_OP_UNDEF, int_ty(1, 1))); },
         [&](ir_node *r) { return is(r, IR_OP_UNDEF) && r->type == IR_TYPE_INT32; }},
        {"UMAX with 0", [&] { return op2(IR_OP_UMAX, k(0), x); }, [&](ir_node *r) { return r == x; }},
        {"USATSUB of 0", [&] { return op2(IR_OP_USATSUB, x, k(0)); }, [&](ir_node *r) { return r == x; }},
        {"USATSUB from 0 is kept", [&] { return op2(IR_OP_USATSUB, k(0), x); },
         [&](ir_node *r) { return is(r, IR_OP_USATSUB); }},
        {"UMIN with 0", [&] { return op2(IR_OP_UMIN, x, k(0)); },
         [&](ir_node *r) { return ir_node_is_int_splat_of(r, 0); }},
        {"ADD(x, 0)", [&] { return op2(IR_OP_ADD, x, k(0)); }, [&](ir_node *r) { return r == x; }},
        {"ADD(x, 0 - y) is SUB(x, y)", [&] { return op2(IR_OP_ADD, x, op2(IR_OP_SUB, k(0), fresh())); },
         [&](ir_node *r) { return is(r, IR_OP_SUB) && ir_node_operand(r, 0) == x && ir_node_operand(r, 1) == y; }},
        {"SUB(x, 0 - y) is ADD(x, y)", [&] { return op2(IR_OP_SUB, x, op2(IR_OP_SUB, k(0), fresh())); },
         [&](ir_node *r) { return is(r, IR_OP_ADD) && ir_node_operand(r, 0) == x && ir_node_operand(r, 1) == y; }},
        {"MUL by 0", [&] { return op2(IR_OP_MUL, x, k(0)); }, [&](ir_node *r) { return ir_node_is_int_splat_of(r, 0); }},
        {"MUL by 1", [&] { return op2(IR_OP_MUL, k(1), x); }, [&](ir_node *r) { return r == x; }},
        {"MUL by -1", [&] { return op2(IR_OP_MUL, x, k(0xffffffff)); },
         [&](ir_node *r) { return is(r, IR_OP_SUB) && ir_node_is_int_splat_of(ir_node_operand(r, 0), 0) &&
                                  ir_node_operand(r, 1) == x; }},
        {"SDIV by 1", [&] { return op2(IR_OP_SDIV, x, k(1)); }, [&](ir_node *r) { return r == x; }},
        {"SDIV of 1 is kept", [&] { return op2(IR_OP_SDIV, k(1), x); }, [&](ir_node *r) { return is(r, IR_OP_SDIV); }},
        {"shift of 0", [&] { return op2(IR_OP_LSHR, k(0), x); }, [&](ir_node *r) { return ir_node_is_int_splat_of(r, 0); }},
        {"shift by the width", [&] { return op2(IR_OP_SHL, x, k(64)); }, [&](ir_node *r) { return r == x; }},
        {"left shift by 31 is a product", [&] { return op2(IR_OP_SHL, x, k(31)); },
         [&](ir_node *r) { return is(r, IR_OP_MUL) && ir_constant_element(ir_node_operand(r, 1), 0) == 0x80000000u; }},
        {"left shift amount modulo the width", [&] { return op2(IR_OP_SHL, x, k(35)); },
         [&](ir_node *r) { return is(r, IR_OP_MUL) && ir_node_is_int_splat_of(ir_node_operand(r, 1), 8); }},
        {"right shifts by constants merge", [&] { return op2(IR_OP_LSHR, op2(IR_OP_LSHR, x, k(3)), k(4)); },
         [&](ir_node *r) { return is(r, IR_OP_LSHR) && ir_node_is_int_splat_of(ir_node_operand(r, 1), 7); }},
        {"right shifts past the width stay apart", [&] { return op2(IR_OP_LSHR, op2(IR_OP_LSHR, x, k(20)), k(12)); },
         [&](ir_node *r) { return is(r, IR_OP_LSHR) && is(ir_node_operand(r, 0), IR_OP_LSHR); }},
        {"masked shift amount", [&] { return op2(IR_OP_ASHR, x, op2(IR_OP_AND, fresh(), k(31))); },
         [&](ir_node *r) { return is(r, IR_OP_ASHR) && ir_node_operand(r, 1) == y; }},
        {"narrower mask is kept", [&] { return op2(IR_OP_ASHR, x, op2(IR_OP_AND, fresh(), k(15))); },
         [&](ir_node *r) { return is(r, IR_OP_ASHR) && is(ir_node_operand(r, 1), IR_OP_AND); }},
        {"CLZ has no rule", [&] { return op1(IR_OP_CLZ, IR_TYPE_INT32, x); },
         [&](ir_node *r) { return is(r, IR_OP_CLZ) && ir_node_operand(r, 0) == x; }},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        // Set before build and for each row, since the context is shared and a row with unsafe
        // maths would otherwise affect those after it.
        c->unsafe_math = t.unsafe;
        ir_node *n = t.build();
        ASSERT_NE(n, nullptr);
        // Gives n a use, so that the test can see whether a replacement reaches the nodes that
        // read it. The cast keeps n's own type and serves only as a reader.
        ir_node *user = ir_new_op1(c, b, IR_OP_BITCAST, n->type, n);
        // The result may be n itself, as in the rows where the node is kept, or an existing
        // operand, as in ADD(x, 0), or a new node.
        ir_node *r = simplify_node(c, n);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(t.expect(r));
        EXPECT_EQ(ir_node_operand(user, 0), r) << "the user reads the replacement";
        // A second pass must find nothing more to do. This catches rules that undo each other,
        // such as two that keep swapping the operands.
        EXPECT_EQ(simplify_node(c, r), r) << "simplifying twice changes nothing";
    }
}

// Zero has no logarithm and is defined here to give 0, the same as 1. The pairs 0xff and 0x100,
// and 0xffffffff and 1 << 32, sit on either side of a power of two; the latter also shows that the
// upper 32 bits count.
TEST(Log2Floor, Table)
{
    const std::pair<uint64_t, uint32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {0xff, 7}, {0x100, 8},
                                                   {0xffffffffull, 31}, {1ull << 32, 32}, {1ull << 63, 63}, {~0ull, 63}};
    for (auto &k : cases)
        EXPECT_EQ(log2_floor_u64(k.first), k.second) << k.first;
}

} // namespace
