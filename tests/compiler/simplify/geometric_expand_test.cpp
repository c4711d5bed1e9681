// The expanded common and geometric functions run by the folding
// interpreter: LENGTH against MPFR (one rounding of a 64-bit sum), SIGN
// exactly in both backends' operand orders, and NORMALIZE, REFRACT and
// SMOOTHSTEP against a double-precision reference.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <random>

#include "fold_interp.h"
#include "simplify/simplify.h"

using namespace vornoc_test;

namespace {

uint64_t fbits(float v)
{
    uint32_t u;
    memcpy(&u, &v, 4);
    return u;
}

float fval(uint64_t u)
{
    uint32_t w = (uint32_t)u;
    float v;
    memcpy(&v, &w, 4);
    return v;
}

struct Geometric : IrFixture {
    ir_function *f = nullptr, *scratch_f = nullptr;
    ir_block *b = nullptr, *scratch = nullptr;
    std::vector<ir_node *> params;

    void make(std::vector<ir_type> types)
    {
        TearDown();
        SetUp();
        params.clear();
        f = ir_build_function(c, 0, nullptr, "f", 1, (uint32_t)types.size(), types.data());
        ASSERT_NE(f, nullptr);
        b = ir_build_block(c, f);
        for (uint32_t i = 0; i < types.size(); ++i)
            params.push_back(ir_build_getparam(c, b, types[i], i));
        scratch_f = ir_build_function(c, 0, nullptr, "scratch", 0, 0, nullptr);
        scratch = ir_build_block(c, scratch_f);
    }

    // op over the parameters, expanded; the expansion must leave no node of op.
    ir_node *expanded(uint32_t op, ir_type t)
    {
        ir_node *n = ir_node_alloc(b, op, t);
        for (uint32_t i = 0; i < params.size(); ++i)
            EXPECT_TRUE(ir_node_set_operand(n, i, params[i]));
        ir_node *r = simplify_node(c, n);
        EXPECT_NE(r, nullptr);
        EXPECT_NE(r, n);
        return r;
    }

    std::vector<float> run(ir_node *root, const std::vector<std::vector<float>> &args)
    {
        FoldInterp interp(c, scratch);
        for (size_t i = 0; i < args.size(); ++i)
            for (float v : args[i])
                interp.inputs[params[i]].push_back(fbits(v));
        std::vector<float> out;
        for (uint64_t u : interp.run(root))
            out.push_back(fval(u));
        EXPECT_EQ(interp.error, "");
        return out;
    }
};

int64_t ulps_apart(float a, float b)
{
    int32_t x, y;
    memcpy(&x, &a, 4);
    memcpy(&y, &b, 4);
    if (x < 0)
        x = INT32_MIN - x;
    if (y < 0)
        y = INT32_MIN - y;
    return std::llabs(int64_t(x) - int64_t(y));
}

TEST_F(Geometric, LengthIsSummedInDoublesAndRoundedOnceAgainstMpfr)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> mant(-2.0f, 2.0f);
    std::uniform_int_distribution<int> expo(-140, 120);
    mpfr_t sum, sq;
    mpfr_inits2(256, sum, sq, (mpfr_ptr)nullptr);
    for (uint32_t n = 2; n <= 4; ++n) {
        make({flt_ty(2, n)});
        ir_node *r = expanded(IR_OP_LENGTH, flt_ty(2, 1));
        for (int k = 0; k < 300; ++k) {
            std::vector<float> x;
            int e = expo(rng);
            for (uint32_t i = 0; i < n; ++i)  // lanes near one scale, so that none vanishes entirely
                x.push_back(std::ldexp(mant(rng), e + int(rng() % 8)));
            if (k == 0)
                x.assign(n, 3e38f);  // squares overflow single precision
            mpfr_set_zero(sum, 1);
            for (float v : x) {
                mpfr_set_flt(sq, v, MPFR_RNDN);
                mpfr_sqr(sq, sq, MPFR_RNDN);
                mpfr_add(sum, sum, sq, MPFR_RNDN);
            }
            mpfr_sqrt(sum, sum, MPFR_RNDN);
            float want = mpfr_get_flt(sum, MPFR_RNDN);
            std::vector<float> got = run(r, {x});
            ASSERT_EQ(got.size(), 1u);
            // One rounding of the sum; the 64-bit RSQ and FRCP are the
            // hardware's approximations, which cost at most one more unit.
            EXPECT_LE(ulps_apart(got[0], want), 2) << n << " lanes, x0 " << x[0] << ": " << got[0] << " want "
                                                  << want;
        }
    }
    mpfr_clears(sum, sq, (mpfr_ptr)nullptr);
}

TEST_F(Geometric, FloatSignOnBothOperandOrders)
{
    const float inf = INFINITY;
    struct Case {
        float x, gles, cl;
    } cases[] = {
        {5.0f, 1.0f, 1.0f}, {-2.5e-40f, -1.0f, -1.0f}, {inf, 1.0f, 1.0f}, {-inf, -1.0f, -1.0f},
        {0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f},      {1e-45f, 1.0f, 1.0f},
    };
    for (uint32_t backend : {IR_BACKEND_GLES, IR_BACKEND_CL}) {
        make({flt_ty(2, 1)});
        c->backend = backend;
        ir_node *r = expanded(IR_OP_SIGN, flt_ty(2, 1));
        for (const Case &k : cases) {
            float want = backend == IR_BACKEND_CL ? k.cl : k.gles;
            std::vector<float> got = run(r, {{k.x}});
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(fbits(got[0]), fbits(want)) << "backend " << backend << " sign(" << k.x << ") = " << got[0];
        }
        // The maximum of magnitudes prefers the number to a NaN: a NaN's
        // sign is +0.0.
        std::vector<float> nan = run(r, {{NAN}});
        ASSERT_EQ(nan.size(), 1u);
        EXPECT_EQ(fbits(nan[0]), 0u);
    }
}

TEST_F(Geometric, NormalizeRefractAndSmoothstepAgainstDoubles)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f);
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(testing::Message() << n << " lanes");
        make({flt_ty(2, n)});
        ir_node *norm = expanded(IR_OP_NORMALIZE, flt_ty(2, n));
        for (int k = 0; k < 50; ++k) {
            std::vector<float> x;
            double len = 0;
            for (uint32_t i = 0; i < n; ++i) {
                x.push_back(u(rng));
                len += double(x[i]) * x[i];
            }
            std::vector<float> got = run(norm, {x});
            ASSERT_EQ(got.size(), n);
            for (uint32_t i = 0; i < n; ++i)
                EXPECT_NEAR(got[i], x[i] / std::sqrt(len), 4e-6) << "lane " << i;
        }
    }
    for (uint32_t n : {2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "refract, " << n << " lanes");
        make({flt_ty(2, n), flt_ty(2, n), flt_ty(2, 1)});
        ir_node *r = expanded(IR_OP_REFRACT, flt_ty(2, n));
        for (int k = 0; k < 60; ++k) {
            std::vector<float> i, nrm;
            for (uint32_t j = 0; j < n; ++j) {
                i.push_back(u(rng) / 4);
                nrm.push_back(u(rng) / 4);
            }
            float eta = k % 3 == 0 ? 3.5f : u(rng) / 2;
            double d = 0;
            for (uint32_t j = 0; j < n; ++j)
                d += double(nrm[j]) * i[j];
            double kk = 1.0 - double(eta) * eta * (1.0 - d * d);
            std::vector<float> got = run(r, {i, nrm, {eta}});
            ASSERT_EQ(got.size(), n);
            for (uint32_t j = 0; j < n; ++j) {
                if (kk < -1e-5) {
                    EXPECT_EQ(fbits(got[j]), 0u) << "+0.0 in every lane when k is below zero";
                } else if (kk > 1e-5) {
                    double want = eta * i[j] - (eta * d + std::sqrt(kk)) * nrm[j];
                    EXPECT_NEAR(got[j], want, 2e-5) << "lane " << j;
                }
            }
        }
    }
    make({flt_ty(2, 1), flt_ty(2, 1), flt_ty(2, 4)});
    c->late_expansion = 1;  // the clamp as the hardware's minimum and maximum
    ir_node *s = expanded(IR_OP_SMOOTHSTEP, flt_ty(2, 4));
    const float e0 = -1.0f, e1 = 3.0f;
    std::vector<float> x = {-2.0f, -1.0f, 0.5f, 3.25f};
    std::vector<float> got = run(s, {{e0}, {e1}, x});
    ASSERT_EQ(got.size(), 4u);
    for (uint32_t j = 0; j < 4; ++j) {
        double t = std::min(1.0, std::max(0.0, (double(x[j]) - e0) / (e1 - e0)));
        EXPECT_NEAR(got[j], t * t * (3 - 2 * t), 1e-6) << "lane " << j;
    }
}

} // namespace
