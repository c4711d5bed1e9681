// 2D gathers on textures with mirrored-repeat wrapping: where the sample
// falls into a mirrored repeat, the four texels come back swapped; they are
// put into the order the language defines, on a path taken only when the
// texture mirrors at all.
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

// Rewrites 2D gathers so that mirrored repeats yield their four texels in the expected order. The
// driver looks up two per-stage uniform tables, one of texture sizes and one of mirror flags, and
// does nothing if either is absent. It then hands each matching gather to mirror_gather, which
// copies the gather, branches on the texture's flags and reorders the lanes in a side block. A phi
// joins both paths and takes over the old gather's uses. The helpers emit the table loads, index
// conversion and lane shuffles, and a null from a builder is passed up as failure.
enum : uint32_t {
    DIM_2D = 2,
    MODE_GATHER4R_COMPARE = 3,
    MODE_GATHER4A = 7,
    SIZE_ENTRY_BYTES = 16,
    MIRROR_ENTRY_BYTES = 4,
    ACCESS_BYTE = 1
};

struct mirror_state {
    ir_context *c;
    ir_function *f;
    ir_symbol *sizes;
    ir_symbol *mirror;
};

// Picks count lanes of x in the order given; x must not be null, since its type is read here, and
// count may not exceed the 16 entries of map.
ir_node *lanes_of(ir_context *c, ir_block *b, ir_node *x, uint32_t count, const uint8_t *lanes)
{
    uint8_t map[16];
    ir_swizzle_init(map);
    for (uint32_t i = 0; i < count; ++i)
        map[i] = lanes[i];
    return pass_swizzle(c, b, ir_type_with_lanes(x->type, count), map, x);
}

// Loads the first two 16-bit values of a table entry at base + index * stride. With a stride of
// 16, index 3 reads at byte 48; the rest of that entry is not touched.
ir_node *entry_load(mirror_state *s, ir_block *b, ir_symbol *symbol, ir_node *index, uint32_t stride)
{
    ir_context *c = s->c;
    ir_type p32 = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
    ir_node *base = ir_new_addr_of(c, b, p32, symbol);
    ir_node *scale = base ? ir_new_int_splat(c, b, stride, 1, IR_SIZE_32) : nullptr;
    ir_node *offset = scale ? ir_new_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, index, scale) : nullptr;
    ir_node *at = offset ? ir_new_op2(c, b, IR_OP_ADD, p32, base, offset) : nullptr;
    return at ? ir_new_mem_op1(c, b, IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_16, 2), ACCESS_BYTE, at)
              : nullptr;
}

// The texture index as a 32-bit integer, from its 16 bits.
ir_node *texture_index(ir_context *c, ir_block *b, ir_node *unit)
{
    ir_type i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
    ir_node *x = unit;
    if (ir_type_size_class(x->type) != IR_SIZE_16) {
        ir_type same = ir_type_make(IR_KIND_INT, ir_type_size_class(x->type), 1);
        x = x->type == same ? x : ir_new_op1(c, b, IR_OP_BITCAST, same, x);
        // Only the low 16 bits count as the index: 0x00050003 gives 3. The widening below is
        // unsigned, so 0x8000 stays a positive offset into the tables.
        x = x ? ir_new_op1(c, b, IR_OP_ITRUNC, i16, x) : nullptr;
    } else if (x->type != i16) {
        x = ir_new_op1(c, b, IR_OP_BITCAST, i16, x);
    }
    return x ? ir_new_op1(c, b, IR_OP_ZEXT, IR_TYPE_INT32, x) : nullptr;
}

// Lane `lane` of a two-lane bool, broadcast to four lanes of the result's
// element size.
ir_node *broadcast_condition(ir_context *c, ir_block *b, ir_node *flip, uint32_t lane, uint32_t size)
{
    const uint8_t lanes[4] = {(uint8_t)lane, (uint8_t)lane, (uint8_t)lane, (uint8_t)lane};
    ir_node *x = lanes_of(c, b, flip, 4, lanes);
    uint32_t have = x ? ir_type_size_class(x->type) : size;
    // The mux needs a condition as wide as the values it selects. Coordinates of 32 bits with a
    // 16-bit result, for instance, make the condition narrower here.
    if (x && have != size)
        x = ir_new_op1(c, b, have < size ? IR_OP_BEXT : IR_OP_BTRUNC, ir_type_with_size(x->type, size), x);
    return x;
}

// Returns 1 once g is replaced and deleted, 0 when something could not be built. By then the
// function may already hold the copy or the split, so a 0 has to end the pass.
int32_t mirror_gather(mirror_state *s, ir_node *g)
{
    ir_context *c = s->c;
    // The block is read from the node, not passed in by the driver: an earlier gather in the same
    // block splits it, and this one may now sit in the later half.
    ir_block *top = g->block;
    ir_node *n = pass_rebuild_same(c, top, g, g->type);
    if (!n)
        return 0;
    ir_node_move_after(g, n);
    // An ordered gather must keep its place among the other ordered nodes, so the copy inherits
    // both what g waits for and what waits for g before g is deleted.
    if (ir_node_is_ordered(g)) {
        ir_node_pin(n, top);
        ir_node_move_after(g, n);
        if (!ir_node_copy_dependencies(g, n) || !ir_node_copy_dependents(g, n))
            return 0;
    }
    ir_block *swap = ir_block_create(s->f);
    // The copy stays in top, and what follows it moves to rest. Both top and swap then reach rest,
    // which is where the phi can merge them.
    ir_block *rest = swap ? ir_block_split(top, n, 1) : nullptr;
    if (!rest)
        return 0;
    ir_node *coords = ir_node_operand(n, 2), *offsets = ir_node_operand(n, 4);
    uint32_t coord_size = ir_type_size_class(coords->type);
    ir_type f2 = ir_type_make(IR_KIND_FLOAT, coord_size, 2);

    ir_node *index = texture_index(c, top, ir_node_operand(n, 1));
    ir_node *size = index ? entry_load(s, top, s->sizes, index, SIZE_ENTRY_BYTES) : nullptr;
    ir_node *one = size ? ir_new_int_splat(c, top, 1, 2, IR_SIZE_16) : nullptr;
    // The table holds each size less one: a stored 255 becomes 256, and the reciprocal below is
    // then the width of one texel, 1/256, in normalized coordinates.
    ir_node *extent = one ? ir_new_op2(c, top, IR_OP_ADD, size->type, size, one) : nullptr;
    ir_node *fextent = extent ? ir_new_op1_mod(c, top, IR_OP_UITOFP, f2, IR_ROUND_RTE, extent) : nullptr;
    ir_node *texel = fextent ? ir_new_op1(c, top, IR_OP_FRCP, f2, fextent) : nullptr;
    ir_node *mirror = texel ? entry_load(s, top, s->mirror, index, MIRROR_ENTRY_BYTES) : nullptr;
    // The two flags are doubled to fill the four lanes of the any-compare, so a nonzero flag on
    // either axis sends control to swap. Lane 0 of the result serves as the branch condition.
    static const uint8_t twice[4] = {0, 1, 0, 1};
    ir_node *both = mirror ? lanes_of(c, top, mirror, 4, twice) : nullptr;
    ir_node *zero = both ? ir_new_zero(c, top, both->type) : nullptr;
    ir_node *any = zero ? ir_new_op2_mod(c, top, IR_OP_ICMP_ANY, ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 4),
                                         IR_COND_NE, both, zero)
                        : nullptr;
    static const uint8_t first[1] = {0};
    ir_node *taken = any ? lanes_of(c, top, any, 1, first) : nullptr;
    if (!taken || !ir_block_set_terminator(c, top, IR_OP_BR, taken, swap, rest) ||
        !ir_block_set_terminator(c, swap, IR_OP_BR, nullptr, rest, nullptr))
        return 0;

    ir_node *flags = mirror;
    ir_type i2 = ir_type_make(IR_KIND_INT, coord_size, 2);
    // The flags are loaded as 16-bit values, but the AND below works at the width of the
    // coordinates, so they are widened when those are 32 bits.
    if (coord_size == IR_SIZE_32)
        flags = ir_new_op1(c, swap, IR_OP_ZEXT, i2, mirror);
    static const uint8_t xy[2] = {0, 1};
    ir_node *at = flags ? lanes_of(c, swap, coords, 2, xy) : nullptr;
    ir_node *off = at ? lanes_of(c, swap, offsets, 2, xy) : nullptr;
    ir_node *foff = off ? ir_new_op1_mod(c, swap, IR_OP_SITOFP, f2, IR_ROUND_RTE, off) : nullptr;
    // Offsets count whole texels while coordinates are normalized, so they are scaled first. The
    // repeat must be that of the offset position: 0.99 plus 4 texels of 1/256 is about 1.006,
    // already in the next repeat.
    ir_node *step = foff ? ir_new_op2(c, swap, IR_OP_FMUL, f2, texel, foff) : nullptr;
    ir_node *pos = step ? ir_new_op2(c, swap, IR_OP_FADD, f2, at, step) : nullptr;
    // Rounding down, not toward zero, numbers the repeats correctly below zero: -0.25 gives -1,
    // which is odd and mirrored, where truncation would give 0. The AND keeps the low bit only on
    // an axis whose flag is 1, so 1.25 flips and 2.25 does not.
    ir_node *repeat = pos ? ir_new_op1_mod(c, swap, IR_OP_FPTOSI, i2, IR_ROUND_RTN, pos) : nullptr;
    ir_node *odd = repeat ? ir_new_op2(c, swap, IR_OP_AND, i2, repeat, flags) : nullptr;
    ir_node *ones = odd ? ir_new_int_splat(c, swap, 1, 2, coord_size) : nullptr;
    ir_node *flip = ones ? ir_new_op2_mod(c, swap, IR_OP_ICMP, ir_type_make(IR_KIND_BOOL, coord_size, 2),
                                          IR_COND_EQ, odd, ones)
                         : nullptr;
    uint32_t result_size = ir_type_size_class(g->type);
    static const uint8_t across[4] = {1, 0, 3, 2}, down[4] = {2, 3, 0, 1};
    // Each axis has its own condition, lane 0 for x and lane 1 for y. For x, texels a, b, c, d
    // become b, a, d, c. The second step starts from h, not n, so that a sample mirrored on both
    // axes gets both swaps.
    ir_node *fx = flip ? broadcast_condition(c, swap, flip, 0, result_size) : nullptr;
    ir_node *sx = fx ? lanes_of(c, swap, n, 4, across) : nullptr;
    ir_node *h = sx ? ir_new_op3(c, swap, IR_OP_MUX, g->type, sx, n, fx) : nullptr;
    ir_node *fy = h ? broadcast_condition(c, swap, flip, 1, result_size) : nullptr;
    ir_node *sy = fy ? lanes_of(c, swap, h, 4, down) : nullptr;
    ir_node *v = sy ? ir_new_op3(c, swap, IR_OP_MUX, g->type, sy, h, fy) : nullptr;

    ir_node *phi = v ? ir_new_phi(c, rest, g->type) : nullptr;
    if (!phi || !ir_phi_add_incoming(c, rest, phi, n, top) || !ir_phi_add_incoming(c, rest, phi, v, swap))
        return 0;
    // The swizzles and the phi read the copy n, not g, so redirecting the uses of g cannot make
    // the phi feed itself.
    ir_node_replace_uses(g, phi);
    ir_node_delete(g);
    return 1;
}

// Indexed by the target's stage, as is kMirrorNames, so both must keep the same order and length.
// A null entry marks a stage the pass leaves alone.
const char *const kSizeNames[] = {nullptr,
                                  "gl_vorn_TextureSizesVertex",
                                  "gl_vorn_TextureSizesFragment",
                                  nullptr,
                                  "gl_vorn_TextureSizesCompute",
                                  "gl_vorn_TextureSizesTessCtrl",
                                  "gl_vorn_TextureSizesTessEval",
                                  "gl_vorn_TextureSizesGeometry"};
const char *const kMirrorNames[] = {nullptr,
                                    "gl_vorn_TextureGatherMirrorVertex",
                                    "gl_vorn_TextureGatherMirrorFragment",
                                    nullptr,
                                    "gl_vorn_TextureGatherMirrorCompute",
                                    "gl_vorn_TextureGatherMirrorTessCtrl",
                                    "gl_vorn_TextureGatherMirrorTessEval",
                                    "gl_vorn_TextureGatherMirrorGeometry"};

} // namespace

int32_t gles_tex_gather_mirror(pass_context *p)
{
    ir_context *c = p->context;
    uint32_t stage = c->target->stage;
    if (stage >= sizeof(kSizeNames) / sizeof(kSizeNames[0]) || !kSizeNames[stage])
        return 1;
    mirror_state s = {c, p->function, nullptr, nullptr};
    s.mirror = ir_module_find_symbol(c, kMirrorNames[stage], IR_SPACE_UNIFORM);
    if (!s.mirror)
        return 1;
    s.sizes = ir_module_find_symbol(c, kSizeNames[stage], IR_SPACE_UNIFORM);
    if (!s.sizes)
        return 1;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(p->pool, p->function, &blocks))
        return 0;
    while (ir_block *b = ir_block_iter_next(&blocks)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *g = ir_node_iter_next(&it)) {
            uint32_t mode = g->payload.u32[IR_TEX_WORD4];
            // Modes 3 to 7 are taken, both ends included. The operand count matters because
            // mirror_gather reads the offsets as operand 4; gathers with another count are left as
            // they are.
            if (g->opcode != IR_OP_TEX_TEX_GRD || g->payload.u32[IR_TEX_DIMENSION] != DIM_2D ||
                mode < MODE_GATHER4R_COMPARE || mode > MODE_GATHER4A || ir_node_operand_count(g) != 5)
                continue;
            if (!mirror_gather(&s, g))
                return 0;
        }
    }
    return 1;
}
