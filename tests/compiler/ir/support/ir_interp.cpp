/*
 * Executes an IR function on the host and returns its results, recorded side effects, step count
 * and error text. ir_interpret starts run, which follows the taken edges from the entry block,
 * keeps node values in a Frame and hands plain value nodes to eval, while it deals with stores,
 * copies, atomics, effects and calls itself. Pointers are handles into one table shared by all
 * runs, and a memory access turns the handle into an object of the frame chain or of IrMemory.
 * Opcodes without a rule here go to the constant folder. A failure leaves its text in the frame
 * and ends the run.
 */
#include "ir_interp.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "simplify/constant_fold.h"
#include "support/qtk2.h"

namespace vornoc_test {

namespace {

// Size classes 0 to 3 stand for 8, 16, 32 and 64 bits, so class 1 gives (1 << 16) - 1 = 0xffff.
// Class 3 needs its own branch because shifting a 64-bit value by 64 is undefined.
uint64_t width_mask(uint32_t size_class)
{
    return size_class >= 3 ? ~0ull : (1ull << (8u << size_class)) - 1;
}

// Shift counts are taken modulo the lane width, as the constant folder takes them.
uint64_t shift_mask(uint32_t size_class)
{
    return (8u << (size_class > 3 ? 3 : size_class)) - 1;
}

// Flipping the sign bit and subtracting it again extends the sign without a branch. For the 8-bit
// value 0xf0 the sign bit is 0x80: 0xf0 ^ 0x80 = 0x70, and 0x70 - 0x80 = -16.
int64_t sign_extend(uint64_t v, uint32_t size_class)
{
    uint32_t bits = 8u << (size_class > 3 ? 3 : size_class);
    if (bits == 64)
        return (int64_t)v;
    uint64_t sign = 1ull << (bits - 1);
    // Bits above the lane are dropped first, so a caller may pass a word whose upper half is not
    // clear.
    v &= (sign << 1) - 1;
    return (int64_t)((v ^ sign) - sign);
}

// FPTOSI and FPTOUI as the IR defines them: rounded by the node's mode,
// then saturated to the destination width; NaN gives 0, and so does every
// negative value converted to unsigned. A plain C cast would wrap (or be
// undefined) outside the range.
uint64_t float_to_integer(double x, uint32_t mode, uint32_t size_class, bool is_signed)
{
    // signbit also catches -0.0 and small negatives such as -0.3, before rounding could turn them
    // into a zero.
    if (std::isnan(x) || (!is_signed && std::signbit(x)))
        return 0;
    double r;
    // The modes are 0 up, 1 down, 2 towards zero and 4 to nearest with halves away from zero. Any
    // other number rounds to nearest with halves to even.
    switch (mode) {
    case 0: r = std::ceil(x); break;
    case 1: r = std::floor(x); break;
    case 2: r = std::trunc(x); break;
    case 4: r = std::round(x); break;
    default: {
        // Ties are settled by hand, so the host's rounding mode plays no part. 2.5 has floor 2,
        // which is even, and stays 2; 3.5 has floor 3, which is odd, and becomes 4; -2.5 has floor
        // -3 and becomes -2.
        r = std::floor(x);
        double rest = x - r;
        if (rest > 0.5 || (rest == 0.5 && std::fmod(r, 2.0) != 0.0))
            r += 1.0;
        break;
    }
    }
    uint32_t bits = 8u << (size_class > 3 ? 3 : size_class);
    if (is_signed) {
        // The limits are compared as doubles before the cast, since converting an out-of-range
        // double is undefined. For 8 bits top is 128: 128 and above give 0x7f, anything below -128
        // gives 0x80, and -128 itself takes the normal cast.
        double top = std::ldexp(1.0, int(bits) - 1);
        if (r >= top)
            return width_mask(size_class) >> 1;
        if (r < -top)
            return (1ull << (bits - 1)) & width_mask(size_class);
        return (uint64_t)(int64_t)r & width_mask(size_class);
    }
    if (r <= 0.0)
        return 0;
    // For 8 bits the limit is 256, so 255 is converted as it is and 256 saturates to 255.
    if (r >= std::ldexp(1.0, int(bits)))
        return width_mask(size_class);
    return (uint64_t)r & width_mask(size_class);
}

// sin(pi x) and cos(pi x) with x reduced modulo 2 first, exactly: M_PI * x
// loses the angle once x is large, where every float is an integer (or a
// half-integer) and the answer is exact.
double sin_pi(double x)
{
    // fmod is exact, so the reduced angle carries no rounding error. Whole numbers leave 0, 1 or
    // -1 and give a zero with the sign of x: for -3 the rest is -1 and the result is -0.0.
    double r = std::fmod(x, 2.0);
    if (r == 0.0 || std::fabs(r) == 1.0)
        return std::copysign(0.0, x);
    return std::sin(M_PI * r);
}

double cos_pi(double x)
{
    // Cosine is even, so the sign can be dropped. That leaves a rest in [0, 2), where 0.5 and 1.5
    // are the two places whose exact answer is 0; M_PI * 0.5 is not exactly a quarter turn and
    // would leave a small residue.
    double r = std::fmod(std::fabs(x), 2.0);
    if (r == 0.5 || r == 1.5)
        return 0.0;
    return std::cos(M_PI * r);
}

double to_double(uint64_t bits, uint32_t size_class)
{
    if (size_class == 2) {
        float f;
        uint32_t b = (uint32_t)bits;
        memcpy(&f, &b, 4);
        return f;
    }
    if (size_class == 1)
        return ir_half_bits_to_double((uint16_t)bits);
    double d;
    memcpy(&d, &bits, 8);
    return d;
}

// The inverse of to_double, and the place where a result computed in double is rounded to the
// lane's format. The bits come back in the low part of the word with zeros above.
uint64_t from_double(double d, uint32_t size_class)
{
    if (size_class == 2) {
        float f = (float)d;
        uint32_t b;
        memcpy(&b, &f, 4);
        return b;
    }
    if (size_class == 1)
        return ir_double_to_half_bits(d);
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
}

bool is_nan_bits(uint64_t bits, uint32_t size_class)
{
    return std::isnan(to_double(bits, size_class));
}

// The result r of an addition, product or fused multiply-add on the core: an
// invalid one (infinity times zero, infinity less infinity) of operands that
// are no NaN gives the positive quiet NaN, a product's with the XOR of the
// operands' signs. The host's default NaN is negative, which a bit cast of
// the result shows.
uint64_t invalid_nan(uint64_t r, uint32_t size_class, const uint64_t *operands, uint32_t count, bool product)
{
    if (!is_nan_bits(r, size_class))
        return r;
    // A NaN that came in through an operand is passed on as it is; the fixed pattern below is for
    // a NaN that the operation itself created.
    for (uint32_t k = 0; k < count; ++k)
        if (is_nan_bits(operands[k], size_class))
            return r;
    uint32_t bits = 8u << size_class;
    // The top bits of the two factors decide the sign. At half precision, infinity 0x7c00 times -0
    // 0x8000 has an XOR of 1, so the result is 0x7e00 | 0x8000 = 0xfe00.
    uint64_t sign = product ? ((operands[0] ^ operands[1]) >> (bits - 1)) & 1 : 0;
    uint64_t quiet = size_class == 1 ? 0x7e00u : size_class == 2 ? 0x7fc00000u : 0x7ff8000000000000ull;
    return quiet | sign << (bits - 1);
}

// Two NaN operands give the one whose quieted pattern is the larger in the
// total order (a positive NaN over a negative one, then the larger payload
// of a positive one and the smaller of a negative one), the second on a
// tie, quieted. Quieted, the choice does not depend on the operands' order,
// which the host's own choice (the first operand) does.
uint64_t nan_pair(uint64_t a, uint64_t b, uint32_t size_class)
{
    uint32_t bits = 8u << size_class;
    uint64_t sign = 1ull << (bits - 1);
    uint64_t quiet = 1ull << (size_class == 1 ? 9 : size_class == 2 ? 22 : 51);
    // Turns sign-and-magnitude bits into integers that compare in total order: negative patterns
    // get their lower bits flipped, so a larger payload sorts lower. Among halves 0x7e01 beats
    // 0x7e00, while 0xfe00 beats 0xfe01.
    auto key = [&](uint64_t x) {
        int64_t k = sign_extend(x, size_class);
        return k < 0 ? k ^ (int64_t)(sign - 1) : k;
    };
    // Quieting comes before the comparison, so a signalling NaN competes with the pattern it will
    // have as a result.
    a = (a | quiet) & width_mask(size_class);
    b = (b | quiet) & width_mask(size_class);
    return key(a) > key(b) ? a : b;
}

// A sum (FSUB adds the negated operand) or a product of two lanes at the
// format of size_class: the host rounds it exactly; the NaNs are the core's.
uint64_t float_arith(uint32_t op, uint64_t a, uint64_t b, uint32_t size_class)
{
    // The sign bit is flipped on the raw word, so it also changes when b is a NaN, and nan_pair
    // then sees the flipped one.
    if (op == IR_OP_FSUB) {
        b ^= 1ull << ((8u << size_class) - 1);
        op = IR_OP_FADD;
    }
    if (is_nan_bits(a, size_class) && is_nan_bits(b, size_class))
        return nan_pair(a, b, size_class);
    double x = to_double(a, size_class), y = to_double(b, size_class);
    const uint64_t operands[2] = {a, b};
    // Computing a float sum or product in double and then narrowing gives the correctly rounded
    // float: the 53 significant bits of a double are at least twice 24 plus 2, so the second
    // rounding cannot spoil the first.
    uint64_t r = from_double(op == IR_OP_FADD ? x + y : x * y, size_class);
    return invalid_nan(r, size_class, operands, 2, op == IR_OP_FMUL);
}

int32_t compare(uint32_t cond, uint64_t a, uint64_t b, uint32_t size_class, int is_float)
{
    if (is_float) {
        double x = to_double(a, size_class), y = to_double(b, size_class);
        switch (cond) {
        case IR_COND_OEQ: case IR_COND_EQ: return x == y;
        // Written as the negation of equality so that it holds when a lane is NaN. The ordered
        // comparisons around it are all false in that case.
        case IR_COND_UNE: case IR_COND_NE: return !(x == y);
        case IR_COND_OGE: case IR_COND_SGE: case IR_COND_UGE: return x >= y;
        case IR_COND_OGT: case IR_COND_SGT: case IR_COND_UGT: return x > y;
        case IR_COND_OLE: case IR_COND_SLE: case IR_COND_ULE: return x <= y;
        case IR_COND_OLT: case IR_COND_SLT: case IR_COND_ULT: return x < y;
        // Any other condition on floats becomes the test for "ordered": true when neither lane is
        // NaN.
        default: return !std::isnan(x) && !std::isnan(y);
        }
    }
    int64_t sa = sign_extend(a, size_class), sb = sign_extend(b, size_class);
    // Unsigned and equality tests need clean words. A lane may hold ~0ull whatever its width, as
    // the all-lanes comparisons in eval write it, and it must equal a true that was cut to its
    // width.
    uint64_t m = width_mask(size_class);
    a &= m;
    b &= m;
    switch (cond) {
    case IR_COND_EQ: case IR_COND_OEQ: return a == b;
    case IR_COND_NE: case IR_COND_UNE: return a != b;
    case IR_COND_SGE: return sa >= sb;
    case IR_COND_SGT: return sa > sb;
    case IR_COND_SLE: return sa <= sb;
    case IR_COND_SLT: return sa < sb;
    case IR_COND_UGE: return a >= b;
    case IR_COND_UGT: return a > b;
    case IR_COND_ULE: return a <= b;
    case IR_COND_ULT: return a < b;
    default: return 1;
    }
}

// The state of one call. `values` has the latest value of each executed node, and a loop simply
// overwrites it. `locals` holds the bytes of each alloca under its node. `steps` points to a
// counter shared with callers and callees, so recursion cannot escape the limit. `memory` may be
// null, which is why its users test it first.
struct Frame {
    ir_function *f;
    std::unordered_map<const ir_node *, IrValue> values;
    IrMemory *memory;
    std::map<const void *, std::vector<uint8_t>> locals;
    uint64_t *steps;
    uint64_t limit;
    std::string error;
    Frame *caller = nullptr;  // callees reach their callers' stack slots through pointers
};

IrRun run(ir_function *f, const std::vector<IrValue> &args, IrMemory *memory, uint64_t *steps, uint64_t limit,
          int depth, Frame *caller = nullptr);

// Looks in the frame itself, then up through the callers, and last among the global objects. The
// order matters for recursion, where several frames hold a local under the same alloca node and
// the innermost one must win. Null means that nobody knows the object, and `inside` treats that as
// out of range.
std::vector<uint8_t> *object_of(Frame &fr, const void *key)
{
    for (Frame *frame = &fr; frame; frame = frame->caller) {
        auto local = frame->locals.find(key);
        if (local != frame->locals.end())
            return &local->second;
    }
    if (fr.memory) {
        auto global = fr.memory->objects.find(key);
        if (global != fr.memory->objects.end())
            return &global->second;
    }
    return nullptr;
}

// Inputs hold their values in the width their type description gives (what
// the driver fetches from the application's arrays); a float input load of
// another width converts, as the hardware's attribute fetch does.
uint32_t stored_float_width(const Frame &fr, const void *key)
{
    // This test also protects the cast below: keys of memory objects are symbols, whereas the key
    // of a local is an alloca node, which must not be read as a symbol.
    if (!fr.memory || !fr.memory->objects.count(key))
        return 0;
    const qtk2_type *t = static_cast<const ir_symbol *>(key)->type;
    // Arrays are peeled down to the innermost element; a matrix is then judged by its column type.
    // A result of 0 tells the caller that the lane's own width applies.
    while (t && t->tpar)
        t = &t->tpar->element;
    const qtk2_tpge *g = !t ? nullptr : t->tpge ? t->tpge : t->tpma ? &t->tpma->column : nullptr;
    if (!g || g->scalar_type != 1)
        return 0;
    return g->scalar_size == 1 ? 2 : g->scalar_size == 2 ? 4 : 0;
}

// Inputs and outputs are addressed in 16-byte slots: a matrix column or an
// array element is one slot further on.
uint64_t byte_offset(ir_type pointer, uint64_t offset)
{
    // Table entries keep the offset in the pointer's own unit, and scaling happens at the access.
    // An ADD of 2 to an attribute pointer is thus two slots, or byte 32, while for other address
    // spaces it is two bytes. The result must not be stored back in the table, or it would be
    // scaled twice.
    uint32_t space = ir_type_address_space(pointer);
    return space == IR_SPACE_ATTRIBUTE_PRIMARY || space == IR_SPACE_ATTRIBUTE_SECONDARY ? offset * 16 : offset;
}

// Here `from` and `to` are widths in bytes, not size classes: 2 means half and anything else
// float. In to_double the number 2 means float, so the two must not be mixed up.
uint64_t float_bits_as(uint64_t bits, uint32_t from, uint32_t to)
{
    double v = from == 2 ? ir_half_bits_to_double(uint16_t(bits)) : ir_float_bits_to_double(uint32_t(bits));
    return to == 2 ? ir_double_to_half_bits(v) : ir_double_to_float_bits(v);
}

// Pointers are (object key, byte offset) pairs kept beside the lane words.
// Whether `bytes` bytes from `offset` lie inside the object: an offset
// below the object (a negative index) wraps to a huge one, and the sum must
// not wrap back into range.
bool inside(const std::vector<uint8_t> *object, uint64_t offset, uint64_t bytes)
{
    // The subtraction cannot wrap because the offset has already been found to be within the size.
    // In an object of 16 bytes, 8 bytes from offset 12 fail because 8 > 16 - 12 = 4.
    return object && offset <= object->size() && bytes <= object->size() - offset;
}

struct Pointer {
    const void *object;
    uint64_t offset;
};

// The table lives as long as the program, so a handle made with ir_interp_pointer before a run
// still resolves during it.
std::unordered_map<uint64_t, Pointer> &pointer_table()
{
    static std::unordered_map<uint64_t, Pointer> table;
    return table;
}

uint64_t make_pointer(const void *object, uint64_t offset)
{
    auto &table = pointer_table();
    // The first handle is 1, so make_pointer does not return 0. Each call makes a new handle, even
    // for an object and offset that already have one.
    uint64_t handle = table.size() + 1;
    table[handle] = {object, offset};
    return handle;
}

bool is_atomic(uint32_t opcode)
{
    switch (opcode) {
    case IR_OP_ATOMIC_ADD: case IR_OP_ATOMIC_SUB: case IR_OP_ATOMIC_AND: case IR_OP_ATOMIC_OR:
    case IR_OP_ATOMIC_XOR: case IR_OP_ATOMIC_XCHG: case IR_OP_ATOMIC_INC: case IR_OP_ATOMIC_DEC:
    case IR_OP_ATOMIC_SMIN: case IR_OP_ATOMIC_SMAX: case IR_OP_ATOMIC_UMIN: case IR_OP_ATOMIC_UMAX:
    case IR_OP_ATOMIC_CMPXCHG:
        return true;
    default:
        return false;
    }
}

// Builds a constant node of the value's type, choosing the builder by lane width because each
// takes an array of its own element type. Lanes are narrowed by the casts, and the count is capped
// at the 16 entries of those arrays. A 64-bit value can be passed without a copy.
ir_node *constant_of(ir_context *c, ir_block *b, const IrValue &v)
{
    uint32_t lanes = ir_type_lanes(v.type);
    if (lanes > 16)
        lanes = 16;
    switch (ir_type_size_class(v.type)) {
    case 0: {
        uint8_t w[16];
        for (uint32_t i = 0; i < lanes; ++i)
            w[i] = (uint8_t)v.lanes[i];
        return ir_new_constant_u8(c, b, v.type, lanes, w);
    }
    case 1: {
        uint16_t w[16];
        for (uint32_t i = 0; i < lanes; ++i)
            w[i] = (uint16_t)v.lanes[i];
        return ir_new_constant_u16(c, b, v.type, lanes, w);
    }
    case 2: {
        uint32_t w[16];
        for (uint32_t i = 0; i < lanes; ++i)
            w[i] = (uint32_t)v.lanes[i];
        return ir_new_constant_u32(c, b, v.type, lanes, w);
    }
    default:
        return ir_new_constant_u64(c, b, v.type, lanes, v.lanes);
    }
}

// The machine-level opcodes of the later stages (the expansion's iteration
// steps and the like) have no independent definition here: their lanes are
// what the constant folder computes over the operands' values.
int32_t fold(ir_node *n, const IrValue *in, uint32_t count, IrValue &out, std::string *error)
{
    ir_context *c = ir_node_context(n);
    std::vector<ir_node *> made;
    // Folding works on a copy with constant operands, so the node being interpreted and its real
    // operands stay untouched and can be evaluated again in a loop.
    ir_node *copy = ir_node_alloc(n->block, n->opcode, n->type);
    int32_t ok = copy != nullptr;
    for (uint32_t k = 0; ok && k < count; ++k) {
        ir_node *operand = constant_of(c, n->block, in[k]);
        ok = operand && ir_node_set_operand(copy, k, operand);
        if (operand)
            made.push_back(operand);
    }
    ir_node *r = nullptr;
    if (ok) {
        // The payload must be in place before folding, since it holds what the operands do not,
        // such as a condition or a rounding mode.
        copy->payload = n->payload;
        r = constant_fold_node(c, copy);
        // Getting the copy itself back, or a node that is no constant, means that the folder has
        // no answer; the run then stops with the opcode's name.
        ok = r && r != copy && r->opcode == IR_OP_CONSTANT;
    }
    if (ok)
        for (uint32_t i = 0; i < ir_type_lanes(n->type) && i < 16; ++i)
            out.lanes[i] = ir_constant_element(r, i);
    else
        *error = std::string("opcode not interpreted: ") + ir_opcode_name(n->opcode);
    // The copy goes first because it is a user of the operands made above. The loop below frees
    // nodes without users, so the other order would leave them behind.
    if (copy)
        ir_node_free(copy);
    if (r && r != copy)
        made.push_back(r);
    for (ir_node *m : made)
        if (!m->users)
            ir_node_free(m);
    return ok;
}

double smoothstep(double e0, double e1, double x)
{
    // With edges 0 and 2 and x = 1, t is 0.5 and the result 0.25 * (3 - 1) = 0.5. Clamping t keeps
    // values outside the edges at exactly 0 or 1.
    double t = std::fmin(std::fmax((x - e0) / (e1 - e0), 0.0), 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Texel loads and the texel address of an image atomic, through the
// memory's images when given. Without them no image is bound to any unit:
// a load gives {0, 0, 0, 1} in the value's kind, as a load outside an image
// does; an atomic on an unbound unit has no defined texel, so the run stops.
int32_t image_access(Frame &fr, ir_node *n, const IrValue *in, uint32_t count, IrValue &out)
{
    // The hook's return value and its error text are passed on unchanged, so a hook that returns 0
    // ends the run with its own message.
    if (fr.memory && fr.memory->image) {
        out.type = n->type;
        return fr.memory->image(n, std::vector<IrValue>(in, in + count), &out, &fr.error);
    }
    if (n->opcode == IR_OP_LEA_TEX) {
        fr.error = "an image atomic on an unbound image unit, which has no defined result";
        return 0;
    }
    uint32_t size = ir_type_size_class(n->type), lanes = ir_type_lanes(n->type);
    for (uint32_t i = 0; i < lanes && i < 16; ++i)
        out.lanes[i] = 0;
    if (lanes > 3)
        out.lanes[3] = ir_type_kind(n->type) == IR_KIND_FLOAT ? from_double(1.0, size) : 1;
    return 1;
}

// Computes one node from the values its operands have in the frame. Operations that need whole
// vectors are dealt with first and return early; the rest run lane by lane in the loop, which
// trims each result to the lane width. It returns 0 with a text in fr.error when the node cannot
// be evaluated, and `out` must not be used then.
int32_t eval(Frame &fr, ir_node *n, IrValue &out, const std::vector<IrValue> &args)
{
    out.type = n->type;
    uint32_t lanes = ir_type_lanes(n->type);
    if (lanes > 16)
        lanes = 16;
    uint32_t size = ir_type_size_class(n->type);
    uint32_t count = ir_node_operand_count(n);
    IrValue in[9];
    for (uint32_t i = 0; i < count && i < 9; ++i) {
        auto found = fr.values.find(ir_node_operand(n, i));
        if (found == fr.values.end()) {
            fr.error = "operand without a value";
            return 0;
        }
        in[i] = found->second;
    }
    // A scalar operand stands for all lanes, so a vector shifted or multiplied by a single value
    // needs no separate case. Code that reads in[k].lanes directly does without this.
    auto lane_of = [&](uint32_t k, uint32_t i) {
        return ir_type_lanes(in[k].type) == 1 ? in[k].lanes[0] : in[k].lanes[i];
    };
    uint32_t op = n->opcode;
    // Conversions and comparisons read their operands at this width and write at `size`; for an
    // ICMP of two i64 giving a b8 they are 3 and 0.
    uint32_t in_size = count ? ir_type_size_class(in[0].type) : size;
    if (ir_op_is_texture(op) && fr.memory && fr.memory->texture) {
        out = fr.memory->texture(n, std::vector<IrValue>(in, in + (count < 9 ? count : 9)));
        // The type is set again because the assignment above replaced the whole value with what
        // the hook returned.
        out.type = n->type;
        return 1;
    }
    if (op == IR_OP_FLD_TEX || op == IR_OP_SLD_TEX || op == IR_OP_ULD_TEX || op == IR_OP_LEA_TEX)
        return image_access(fr, n, in, count < 9 ? count : 9, out);
    // Pointer arithmetic moves the offset inside the pointed-to object.
    if (op == IR_OP_ADD && count == 2 && ir_type_kind(n->type) == IR_KIND_POINTER) {
        // The pointer may be either operand, so the other one, 1 - p, is the offset. The sum is
        // not checked here: a pointer may leave its object for a while, and the access decides.
        uint32_t p = ir_type_kind(in[0].type) == IR_KIND_POINTER ? 0 : 1;
        Pointer base = pointer_table()[in[p].lanes[0]];
        out.lanes[0] = make_pointer(base.object, base.offset + in[1 - p].lanes[0]);
        return 1;
    }
    // Every lane of ICMP_ALL (FCMP_ALL) tells whether the condition holds in
    // all lanes, of ICMP_ANY (FCMP_ANY) whether it holds in any.
    if ((op == IR_OP_ICMP_ALL || op == IR_OP_FCMP_ALL || op == IR_OP_ICMP_ANY || op == IR_OP_FCMP_ANY) &&
        count == 2) {
        bool any_of = op == IR_OP_ICMP_ANY || op == IR_OP_FCMP_ANY;
        bool is_float = op == IR_OP_FCMP_ALL || op == IR_OP_FCMP_ANY;
        // These starting values make each lane able to change the answer: one false lane clears
        // `all`, one true lane sets `any`.
        bool all = true, any = false;
        for (uint32_t i = 0; i < ir_type_lanes(in[0].type) && i < 16; ++i) {
            bool holds = compare(n->payload.u32[0], in[0].lanes[i], in[1].lanes[i], in_size, is_float);
            all = all && holds;
            any = any || holds;
        }
        for (uint32_t i = 0; i < lanes; ++i)
            out.lanes[i] = (any_of ? any : all) ? ~0ull : 0;
        return 1;
    }
    // A bitcast between different lane shapes reinterprets the bytes.
    if (op == IR_OP_BITCAST && count == 1 && ir_type_lanes(in[0].type) != lanes) {
        // 128 bytes are 16 lanes of 8 bytes, the largest value handled. <2 x i32> {1, 2} read as
        // one i64 gives 0x0000000200000001. Copying the first bytes of a lane word takes its low
        // part, which relies on a little-endian host.
        uint8_t bytes[128] = {};
        uint32_t from = ir_size_class_bytes(in_size), to = ir_size_class_bytes(size);
        for (uint32_t i = 0; i < ir_type_lanes(in[0].type) && i < 16; ++i)
            memcpy(bytes + from * i, &in[0].lanes[i], from);
        for (uint32_t i = 0; i < lanes; ++i) {
            out.lanes[i] = 0;
            memcpy(&out.lanes[i], bytes + to * i, to);
        }
        return 1;
    }
    auto real = [&](uint32_t k, uint32_t i) { return to_double(lane_of(k, i), ir_type_size_class(in[k].type)); };
    uint32_t in_lanes = count ? ir_type_lanes(in[0].type) : 0;
    if (in_lanes > 16)
        in_lanes = 16;
    // Projective divides: every lane by the third (MOVDZ) or fourth (MOVDW).
    if ((op == IR_OP_MOVDZ || op == IR_OP_MOVDW) && count == 1) {
        uint32_t d = op == IR_OP_MOVDZ ? 2 : 3;
        // The divisor's lane must exist in the operand: MOVDZ needs at least three lanes and MOVDW
        // four.
        if (in_lanes <= d) {
            fr.error = std::string(ir_opcode_name(op)) + " of a vector without the divisor's lane";
            return 0;
        }
        for (uint32_t i = 0; i < lanes; ++i)
            out.lanes[i] = from_double(real(0, i) / real(0, d), size);
        return 1;
    }
    // The cube face of a direction and the face coordinates on it: two
    // words, each a coordinate in [0, 1] fixed at 27 fraction bits, the
    // second with the face number plus one in its top three bits. The
    // coordinates are rounded to nearest; what texel a rounded one picks
    // is the texture hook's to judge.
    if (op == IR_OP_CUBEMAP && count == 1) {
        if (in_lanes < 3) {
            fr.error = "CUBEMAP of fewer than three lanes";
            return 0;
        }
        double x = real(0, 0), y = real(0, 1), z = real(0, 2);
        if (std::isnan(x) || std::isnan(y) || std::isnan(z) || std::isinf(x) || std::isinf(y) || std::isinf(z)) {
            fr.error = "CUBEMAP of a direction that is not finite";
            return 0;
        }
        double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        // x wins if it is strictly the largest, y if it is strictly larger than z, and z takes
        // what is left. So (1, 1, 0) is on face 2 and (1, 1, 1) on face 4. The lowest bit of the
        // face number is set for a negative axis.
        uint32_t face = ax > az && ax > ay ? (x < 0) : ay > az ? 2 + (y < 0) : 4 + (z < 0);
        double ma = face < 2 ? ax : face < 4 ? ay : az;
        // Since ma is the largest magnitude, it is 0 just when all three are, and the divisions
        // below would have no result.
        if (ma == 0) {
            fr.error = "CUBEMAP of the zero direction";
            return 0;
        }
        // One row per face, multiplied with the direction, picks the component and sign that
        // become the face coordinate. This keeps the six cases in data instead of six branches.
        static const double kSc[6][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
        static const double kTc[6][3] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
        double sc = kSc[face][0] * x + kSc[face][1] * y + kSc[face][2] * z;
        double tc = kTc[face][0] * x + kTc[face][1] * y + kTc[face][2] * z;
        // 134217728 is 2 to the 27th, so the largest result is bit 27 alone, which stays clear of
        // the face number from bit 29 up.
        auto fixed = [](double c) { return uint32_t(std::nearbyint(std::fmin(std::fmax(c, 0.0), 1.0) * 134217728.0)); };
        // Direction (0, 0, 1) is on face 4 with both coordinates 0, which map to 0.5 and
        // 0x04000000. The second word also gets 5 << 29 = 0xa0000000 and becomes 0xa4000000. Six
        // faces plus one fit in three bits.
        uint32_t words[2] = {fixed((sc / ma + 1) / 2), fixed((tc / ma + 1) / 2) | (face + 1) << 29};
        if (size == IR_SIZE_16) {
            // With 16-bit lanes each word is split in two, low half first, so 0xa4000000 ends up
            // as 0x0000 in lane 2 and 0xa400 in lane 3.
            for (uint32_t i = 0; i < lanes && i < 4; ++i)
                out.lanes[i] = (words[i / 2] >> (16 * (i % 2))) & 0xffff;
        } else {
            for (uint32_t i = 0; i < lanes && i < 2; ++i)
                out.lanes[i] = words[i];
        }
        return 1;
    }
    // A single or double reciprocal is the special-function unit's table
    // step, at times an ulp above the rounded one; a floor shows that ulp:
    // mod(x, x) is 0 with the step and x with the rounded reciprocal when
    // x * rcp(x) falls just below 1. Half ones have no step.
    if (op == IR_OP_FRCP && size != IR_SIZE_16)
        return fold(n, in, count, out, &fr.error);
    // Whole-vector operations.
    if (op == IR_OP_LENGTH || op == IR_OP_LENGTH_FAST || op == IR_OP_DISTANCE || op == IR_OP_DISTANCE_FAST ||
        op == IR_OP_NORMALIZE || op == IR_OP_CROSS || op == IR_OP_REFLECT || op == IR_OP_FACEFORWARD) {
        // The sums run in double, with one rounding at the end. `sum` is the squared length of
        // operand 0, or of the difference for a distance; `d` is the dot product of operands 0 and
        // 1, and `nd` that of operands 1 and 2.
        double sum = 0, d = 0, nd = 0;
        for (uint32_t k = 0; k < in_lanes; ++k) {
            double x = real(0, k) - (op == IR_OP_DISTANCE || op == IR_OP_DISTANCE_FAST ? real(1, k) : 0.0);
            sum += x * x;
            if (count > 1)
                d += real(0, k) * real(1, k);
            if (count > 2)
                nd += real(1, k) * real(2, k);
        }
        for (uint32_t i = 0; i < lanes; ++i) {
            double r;
            switch (op) {
            case IR_OP_NORMALIZE: r = real(0, i) / std::sqrt(sum); break;
            case IR_OP_CROSS: {
                // The two other axes in cyclic order: for lane 0 they are 1 and 2, which gives a1
                // * b2 - a2 * b1.
                uint32_t j = (i + 1) % 3, k = (i + 2) % 3;
                r = real(0, j) * real(1, k) - real(0, k) * real(1, j);
                break;
            }
            case IR_OP_REFLECT: r = real(0, i) - 2.0 * d * real(1, i); break;
            case IR_OP_FACEFORWARD: r = nd < 0 ? real(0, i) : -real(0, i); break;
            default: r = std::sqrt(sum); break;
            }
            out.lanes[i] = from_double(r, size);
        }
        return 1;
    }
    for (uint32_t i = 0; i < lanes; ++i) {
        // Operands that do not exist read as 0, so the cases below can name a and b freely, but a
        // lane from operand 2 is fetched where it is used.
        uint64_t a = count > 0 ? lane_of(0, i) : 0, b = count > 1 ? lane_of(1, i) : 0;
        uint64_t r = 0;
        switch (op) {
        case IR_OP_CONSTANT: r = ir_constant_element(n, i); break;
        case IR_OP_UNDEF: r = 0; break;
        case IR_OP_PREALLOCATED_DEF: {
            // An entry point's parameter after the calling convention: the
            // binding's location is the parameter index.
            uint32_t index = n->payload.u32[4];
            if (index >= args.size()) {
                fr.error = "missing argument";
                return 0;
            }
            r = args[index].lanes[i];
            break;
        }
        case IR_OP_GETPARAM: {
            uint32_t index = n->payload.u32[0];
            if (index >= args.size()) {
                fr.error = "missing argument";
                return 0;
            }
            r = args[index].lanes[i];
            break;
        }
        case IR_OP_ADD:
            // An address plus an offset: a new pointer into the same object.
            if (ir_type_kind(n->type) == IR_KIND_POINTER && i == 0) {
                Pointer p = pointer_table()[a];
                r = make_pointer(p.object, p.offset + b);
                break;
            }
            r = a + b;
            break;
        case IR_OP_INDEX: {
            // The mask keeps a wild index inside the 16 lane words; it does not check the index
            // against the vector's real length.
            uint64_t lane = in[1].lanes[0] & 15;
            r = in[0].lanes[lane];
            break;
        }
        // Operand 0 is the lane number, operand 1 the new element and operand 2 the vector that
        // supplies all other lanes.
        case IR_OP_SUBVECTOR_UPDATE: r = (in[0].lanes[0] & 15) == i ? in[1].lanes[0] : in[2].lanes[i]; break;
        case IR_OP_FDIV_FAST: r = from_double(to_double(a, size) / to_double(b, size), size); break;
        case IR_OP_ANY: case IR_OP_ALL: {
            uint32_t n_in = ir_type_lanes(in[0].type);
            bool any = false, all = true;
            for (uint32_t k = 0; k < n_in && k < 16; ++k) {
                any = any || in[0].lanes[k] != 0;
                all = all && in[0].lanes[k] != 0;
            }
            r = (op == IR_OP_ANY ? any : all) ? ~0ull : 0;
            break;
        }
        case IR_OP_DOT: {
            // Lane by lane from +0, each product and each partial sum rounded
            // to the format, as the constant folder and the code do it: one
            // rounding of the exact sum differs at half precision by an ulp
            // of the largest partial sum.
            uint64_t sum = from_double(0.0, in_size);
            for (uint32_t k = 0; k < ir_type_lanes(in[0].type) && k < 16; ++k)
                sum = float_arith(IR_OP_FADD, sum, float_arith(IR_OP_FMUL, in[0].lanes[k], in[1].lanes[k], in_size),
                                  in_size);
            // The sum was kept in the operands' format; this step converts it when the result has
            // another width.
            r = from_double(to_double(sum, in_size), size);
            break;
        }
        case IR_OP_BUILTIN_CONSTRUCTOR: case IR_OP_STRUCT_CONSTRUCTOR: r = 0; break;
        case IR_OP_SUB: r = a - b; break;
        case IR_OP_MUL: r = a * b; break;
        case IR_OP_NEG: r = 0 - a; break;
        case IR_OP_AND: r = a & b; break;
        case IR_OP_OR: r = a | b; break;
        case IR_OP_ORN: r = a | ~b; break;
        case IR_OP_XOR: r = a ^ b; break;
        case IR_OP_NOT: r = ~a; break;
        // A 32-bit lane has mask 31, so a shift by 33 moves by 1. It also keeps the host's shift
        // defined, since the masked count is at most 63.
        case IR_OP_SHL: r = a << (b & shift_mask(size)); break;
        case IR_OP_LSHR: r = (a & width_mask(size)) >> (b & shift_mask(size)); break;
        case IR_OP_ASHR: r = (uint64_t)(sign_extend(a, size) >> (b & shift_mask(size))); break;
        case IR_OP_SDIV: r = b ? (uint64_t)(sign_extend(a, size) / sign_extend(b, size)) : 0; break;
        // Both sides are cut to the lane width before dividing, because high bits would change a
        // quotient, unlike a sum or product. A zero divisor gives 0 instead of a trap on the host.
        case IR_OP_UDIV: r = (b & width_mask(size)) ? (a & width_mask(size)) / (b & width_mask(size)) : 0; break;
        case IR_OP_SMIN: r = sign_extend(a, size) < sign_extend(b, size) ? a : b; break;
        case IR_OP_SMAX: r = sign_extend(a, size) > sign_extend(b, size) ? a : b; break;
        case IR_OP_UMIN: r = (a & width_mask(size)) < (b & width_mask(size)) ? a : b; break;
        case IR_OP_UMAX: r = (a & width_mask(size)) > (b & width_mask(size)) ? a : b; break;
        case IR_OP_FADD: case IR_OP_FSUB: case IR_OP_FMUL: r = float_arith(op, a, b, size); break;
        case IR_OP_FDIV: r = from_double(to_double(a, size) / to_double(b, size), size); break;
        case IR_OP_FNEG: r = from_double(-to_double(a, size), size); break;
        case IR_OP_FABS: r = from_double(std::fabs(to_double(a, size)), size); break;
        case IR_OP_TRUNC: r = from_double(std::trunc(to_double(a, size)), size); break;
        case IR_OP_FMIN: r = from_double(std::fmin(to_double(a, size), to_double(b, size)), size); break;
        case IR_OP_FMAX: r = from_double(std::fmax(to_double(a, size), to_double(b, size)), size); break;
        // The selector is operand 2, not operand 0: a non-zero lane takes a, zero takes b.
        case IR_OP_MUX: r = lane_of(2, i) ? a : b; break;
        case IR_OP_ICMP: case IR_OP_FCMP: case IR_OP_BCMP:
            // A true lane starts as all 64 bits and is trimmed at the end of the loop, so it is
            // 0xff in a b8 and 0xffffffff in a b32.
            r = compare(n->payload.u32[0], a, b, in_size, op == IR_OP_FCMP) ? ~0ull : 0;
            break;
        case IR_OP_SITOFP: r = from_double((double)sign_extend(a, in_size), size); break;
        case IR_OP_UITOFP: r = from_double((double)(a & width_mask(in_size)), size); break;
        case IR_OP_FPTOSI: case IR_OP_FPTOUI:
            r = float_to_integer(to_double(a, in_size), n->payload.u32[0], size, op == IR_OP_FPTOSI);
            break;
        case IR_OP_FPEXT: case IR_OP_FPTRUNC: r = from_double(to_double(a, in_size), size); break;
        case IR_OP_ZEXT: case IR_OP_ITRUNC: case IR_OP_BITCAST:
            r = a & width_mask(in_size);
            // A sampler unit made from an integer (a dynamically indexed
            // sampler array) is that number itself, not a pointer handle.
            if (op == IR_OP_BITCAST && ir_type_kind(in[0].type) != IR_KIND_POINTER &&
                ir_type_kind(n->type) == IR_KIND_POINTER && ir_type_address_space(n->type) == IR_SPACE_SAMPLER) {
                r = make_pointer(nullptr, r);
                break;
            }
            if (op == IR_OP_BITCAST && ir_type_kind(in[0].type) == IR_KIND_POINTER &&
                ir_type_kind(n->type) != IR_KIND_POINTER) {
                // A pointer without an object is a plain number, as made for sampler units above,
                // so it turns back into that number. A pointer into an object becomes its address
                // from `addresses` plus the offset. If no address was given, the handle itself
                // remains as the value.
                auto p = pointer_table().find(a);
                if (p != pointer_table().end() && !p->second.object) {
                    r = p->second.offset & width_mask(size);
                    break;
                }
                if (!fr.memory)
                    break;
                auto address = p == pointer_table().end() ? fr.memory->addresses.end()
                                                          : fr.memory->addresses.find(p->second.object);
                if (address != fr.memory->addresses.end())
                    r = address->second + p->second.offset;
            }
            break;
        case IR_OP_SEXT: r = (uint64_t)sign_extend(a, in_size); break;
        case IR_OP_IEXT_REPLICATE:
            r = 0;
            // Copies the narrow value into each slot of the wide one: 0xab from 8 to 32 bits is
            // placed at bits 0, 8, 16 and 24 and gives 0xabababab.
            for (uint32_t k = 0; k < (8u << size); k += 8u << in_size)
                r |= (a & width_mask(in_size)) << k;
            break;
        // A true becomes the number 1 here, whereas BEXT, BTRUNC and ITOB below give a lane of all
        // ones.
        case IR_OP_BTOI: r = a ? 1 : 0; break;
        case IR_OP_BTOFP: r = from_double(a ? 1.0 : 0.0, size); break;
        case IR_OP_FPTOB: r = to_double(a, in_size) != 0.0 ? ~0ull : 0; break;
        case IR_OP_BEXT: case IR_OP_BTRUNC: r = a ? ~0ull : 0; break;
        case IR_OP_ITOB: r = a ? ~0ull : 0; break;
        case IR_OP_SWIZZLE: {
            uint8_t lane = n->payload.lanes[i];
            r = lane == 255 ? 0 : in[0].lanes[lane & 15];
            break;
        }
        case IR_OP_VECTOR_COMBINE: {
            uint8_t k = n->payload.lanes[i];
            // The payload chooses an operand for each lane, and the lane keeps its position: a
            // payload of 0, 1, 0, 1 gives a0, b1, a2, b3. Lanes marked 255, or naming an operand
            // that is not there, read as 0.
            if (k == 255 || k >= count) {
                r = 0;
                break;
            }
            r = lane_of(k, i);
            break;
        }
        // The address of the pointer operand, held as a 64-bit pointer:
        // the same object and offset.
        case IR_OP_LEA: r = a; break;
        case IR_OP_ADDR_OF:
            r = make_pointer((const void *)(uintptr_t)n->payload.words[0], 0);
            break;
        // A buffer is its block's symbol and an element number, which an
        // ADD moves on; LD_UNIFORM reads that element at a byte offset.
        case IR_OP_BUFFER_OF:
            r = make_pointer((const void *)(uintptr_t)n->payload.words[0], 0);
            break;
        case IR_OP_LD_UNIFORM: {
            // Operand 1 is a byte offset into the buffer, or a pointer to
            // the member's own symbol.
            Pointer buffer = pointer_table()[in[0].lanes[0]];
            Pointer p = ir_type_kind(in[1].type) == IR_KIND_POINTER
                            ? pointer_table()[in[1].lanes[0]]
                            : Pointer{buffer.object, in[1].lanes[0] & width_mask(ir_type_size_class(in[1].type))};
            std::vector<uint8_t> *object = nullptr;
            if (fr.memory) {
                // The key is the pair of symbol and element number, so each element of an array of
                // blocks can have contents of its own.
                auto element = fr.memory->uniform_buffers.find({buffer.object, buffer.offset});
                if (element != fr.memory->uniform_buffers.end())
                    object = &element->second;
            }
            // Without such an entry, element 0 falls back to the object of the symbol itself.
            // Other elements do not, since they would read the first block's data.
            if (!object && buffer.offset == 0)
                object = object_of(fr, p.object);
            uint32_t width = ir_size_class_bytes(size);
            // Checks from the start up to the current lane. A third 4-byte lane at offset 8 needs
            // 4 * 3 = 12 bytes, so the object must have at least 20.
            if (!inside(object, p.offset, (uint64_t)width * (i + 1))) {
                fr.error = "uniform load outside its buffer: %" + std::to_string(ir_node_id(n)) + " at byte " +
                           std::to_string(p.offset) + (object ? "" : " of no known object");
                return 0;
            }
            memcpy(&r, object->data() + p.offset + width * i, width);
            break;
        }
        case IR_OP_ALLOCA:
            // The payload's first word is the size in bytes. Running the alloca again, in a loop
            // say, clears its contents.
            fr.locals[n].assign(n->payload.words[0], 0);
            r = make_pointer(n, 0);
            break;
        case IR_OP_LD_TILEBUFFER_RAW: {
            const std::vector<uint64_t> *words = nullptr;
            if (fr.memory) {
                auto t = fr.memory->tile_raw.find({in[0].lanes[0], in[1].lanes[0]});
                if (t != fr.memory->tile_raw.end())
                    words = &t->second;
            }
            if (!words || i >= words->size()) {
                fr.error = "raw tile load of no given words";
                return 0;
            }
            r = (*words)[i] & width_mask(size);
            break;
        }
        case IR_OP_LOAD: case IR_OP_FLOAD: case IR_OP_SLOAD: case IR_OP_ULOAD: case IR_OP_VOLATILE_LOAD: {
            // A special address is looked up by its raw lane value, before it is treated as a
            // handle. A vector entry is preferred if it has this lane; a single word is given to
            // each lane alike. Addresses with neither entry go on as ordinary loads.
            if (ir_type_address_space(in[0].type) == IR_SPACE_SPECIAL && fr.memory &&
                fr.memory->special_vectors.count(in[0].lanes[0]) &&
                i < fr.memory->special_vectors.at(in[0].lanes[0]).size()) {
                r = fr.memory->special_vectors.at(in[0].lanes[0])[i] & width_mask(size);
                break;
            }
            if (ir_type_address_space(in[0].type) == IR_SPACE_SPECIAL && fr.memory &&
                fr.memory->special_words.count(in[0].lanes[0])) {
                r = fr.memory->special_words.at(in[0].lanes[0]) & width_mask(size);
                break;
            }
            Pointer p = pointer_table()[in[0].lanes[0]];
            p.offset = byte_offset(in[0].type, p.offset);
            std::vector<uint8_t> *object = object_of(fr, p.object);
            uint32_t width = ir_size_class_bytes(size);
            uint32_t stored = op == IR_OP_FLOAD ? stored_float_width(fr, p.object) : 0;
            uint32_t from = stored ? stored : width;
            // The check and the stride use the stored width, not the loaded one: a half-precision
            // load of a float array steps by 4 bytes per lane and converts each afterwards.
            if (!inside(object, p.offset, (uint64_t)from * (i + 1))) {
                fr.error = "load outside memory";
                return 0;
            }
            memcpy(&r, object->data() + p.offset + from * i, from);
            if (from != width)
                r = float_bits_as(r, from, width);
            break;
        }
        case IR_OP_FCLAMP: {
            double c = to_double(lane_of(2, i), size);
            // The lower bound is applied first. fmax returns its other argument for a NaN, so a
            // NaN input comes out as the lower bound.
            r = from_double(std::fmin(std::fmax(to_double(a, size), to_double(b, size)), c), size);
            break;
        }
        case IR_OP_SCLAMP: {
            int64_t x = sign_extend(a, size), lo = sign_extend(b, size), hi = sign_extend(lane_of(2, i), size);
            r = (uint64_t)(x < lo ? lo : x > hi ? hi : x);
            break;
        }
        case IR_OP_UCLAMP: {
            uint64_t m = width_mask(size), x = a & m, lo = b & m, hi = lane_of(2, i) & m;
            r = x < lo ? lo : x > hi ? hi : x;
            break;
        }
        case IR_OP_MIX: {
            double x = to_double(a, size), y = to_double(b, size), t = to_double(lane_of(2, i), size);
            r = from_double(x + (y - x) * t, size);
            break;
        }
        // The fused multiply-add takes its two factors as one pair.
        // An invalid product inside it is the positive quiet NaN.
        case IR_OP_FMA: {
            // Both factors come from lanes 0 and 1 of operand 0 whatever the result lane is; the
            // addend is operand 1 and may be of another width.
            uint64_t f0 = in[0].lanes[0], f1 = in[0].lanes[1], addend = lane_of(1, i);
            r = from_double(std::fma(to_double(f0, in_size), to_double(f1, in_size), to_double(addend, size)), size);
            bool n0 = is_nan_bits(f0, in_size), n1 = is_nan_bits(f1, in_size), n2 = is_nan_bits(addend, size);
            if (!n0 && !n1)
                r = invalid_nan(r, size, &addend, 1, false);
            // NaN factors are chosen between first, then against a NaN addend.
            if (n0 + n1 + n2 >= 2) {
                // With two NaN factors the pair rule picks one; with one factor and the addend,
                // that factor goes on. It is then widened to the result format, because nan_pair
                // compares patterns of a single width.
                uint64_t p = n0 && n1 ? nan_pair(f0, f1, in_size) : n0 ? f0 : f1;
                p = from_double(to_double(p, in_size), size);
                // Pairing a NaN with itself does nothing but quiet it, which is what is needed
                // when the addend is a number.
                r = n0 + n1 == 2 && !n2 ? nan_pair(p, p, size) : nan_pair(p, addend, size);
            }
            break;
        }
        case IR_OP_ROUND: r = from_double(std::round(to_double(a, size)), size); break;
        case IR_OP_FRCP: r = from_double(1.0 / to_double(a, size), size); break;
        case IR_OP_EXP_FAST: r = from_double(std::exp(to_double(a, size)), size); break;
        case IR_OP_LOG: r = from_double(std::log(to_double(a, size)), size); break;
        case IR_OP_SQRT_FAST: r = from_double(std::sqrt(to_double(a, size)), size); break;
        case IR_OP_POW: r = from_double(std::pow(to_double(a, size), to_double(b, size)), size); break;
        case IR_OP_ASIN: r = from_double(std::asin(to_double(a, size)), size); break;
        case IR_OP_ACOS: r = from_double(std::acos(to_double(a, size)), size); break;
        case IR_OP_POPCNT: r = (uint64_t)__builtin_popcountll(a & width_mask(in_size)); break;
        case IR_OP_CLZ: case IR_OP_CLS: {
            uint32_t bits = 8u << in_size;
            uint64_t x = a & width_mask(in_size);
            // leading copies of the sign count as zeros for CLS
            if (op == IR_OP_CLS && sign_extend(a, in_size) < 0)
                x = ~a & width_mask(in_size);
            // The builtin counts in 64 bits, so the extra ones are subtracted: the 8-bit value
            // 0x10 gives 59 - 56 = 3. Zero must be tested first because the builtin is undefined
            // for it.
            r = x == 0 ? bits : (uint64_t)(__builtin_clzll(x) - (64 - bits));
            break;
        }
        case IR_OP_ITRUNC_KEEPHI:
            // Keeps the upper part instead of the lower: 0x12345678 cut from 32 to 16 bits gives
            // 0x1234.
            r = (a & width_mask(in_size)) >> ((8u << in_size) - (8u << size));
            break;
        // Buffers start at their symbol, so a symbol's offset in its
        // buffer is 0.
        case IR_OP_OFFSET_OF:
            r = ir_type_kind(n->type) == IR_KIND_POINTER ? make_pointer((const void *)(uintptr_t)n->payload.words[0], 0)
                                                         : 0;
            break;
        // The blend return address: no blend shader runs here.
        case IR_OP_OSTRAFEN_LD_PC: r = 0; break;
        // The one invocation run is the first of the first work group.
        case IR_OP_OSTRAFEN_GET_LOCAL_ID: case IR_OP_OSTRAFEN_GET_GROUP_ID: case IR_OP_OSTRAFEN_GET_GLOBAL_ID:
            r = 0;
            break;
        case IR_OP_FLD_VAR: case IR_OP_SLD_VAR: case IR_OP_ULD_VAR:
        case IR_OP_FLOAD_EI: case IR_OP_SLOAD_EI: case IR_OP_ULOAD_EI: {
            // Inputs: the address is operand 0.
            bool varying = op == IR_OP_FLD_VAR || op == IR_OP_SLD_VAR || op == IR_OP_ULD_VAR;
            // Varying loads run when the caller has marked its memory as holding varyings.
            // Otherwise the run stops here instead of reading objects that were not set up as
            // inputs.
            if (varying && !(fr.memory && fr.memory->varyings)) {
                fr.error = std::string("opcode not interpreted: ") + ir_opcode_name(op);
                return 0;
            }
            Pointer p = pointer_table()[in[0].lanes[0]];
            p.offset = byte_offset(in[0].type, p.offset);
            std::vector<uint8_t> *object = object_of(fr, p.object);
            uint32_t width = ir_size_class_bytes(size);
            uint32_t stored = op == IR_OP_FLOAD_EI || op == IR_OP_FLD_VAR ? stored_float_width(fr, p.object) : 0;
            uint32_t from = stored ? stored : width;
            if (!inside(object, p.offset, (uint64_t)from * (i + 1))) {
                fr.error = "load outside memory: %" + std::to_string(ir_node_id(n)) + " at byte " +
                           std::to_string(p.offset) + (object ? "" : " of no known object");
                return 0;
            }
            memcpy(&r, object->data() + p.offset + from * i, from);
            if (from != width)
                r = float_bits_as(r, from, width);
            break;
        }
        case IR_OP_SIN: case IR_OP_SIN_FAST: r = from_double(std::sin(real(0, i)), size); break;
        case IR_OP_COS: case IR_OP_COS_FAST: r = from_double(std::cos(real(0, i)), size); break;
        case IR_OP_TAN: case IR_OP_TAN_FAST: r = from_double(std::tan(real(0, i)), size); break;
        case IR_OP_ATAN: r = from_double(std::atan(real(0, i)), size); break;
        case IR_OP_ATAN2: r = from_double(std::atan2(real(0, i), real(1, i)), size); break;
        case IR_OP_SINPI: r = from_double(sin_pi(real(0, i)), size); break;
        case IR_OP_COSPI: r = from_double(cos_pi(real(0, i)), size); break;
        case IR_OP_EXP: r = from_double(std::exp(real(0, i)), size); break;
        case IR_OP_EXP2: r = from_double(std::exp2(real(0, i)), size); break;
        case IR_OP_EXP10: r = from_double(std::pow(10.0, real(0, i)), size); break;
        case IR_OP_LOG2: r = from_double(std::log2(real(0, i)), size); break;
        case IR_OP_LOG10: r = from_double(std::log10(real(0, i)), size); break;
        case IR_OP_SQRT: r = from_double(std::sqrt(real(0, i)), size); break;
        case IR_OP_RSQ: r = from_double(1.0 / std::sqrt(real(0, i)), size); break;
        case IR_OP_POWR: r = from_double(std::pow(real(0, i), real(1, i)), size); break;
        case IR_OP_FLOOR: r = from_double(std::floor(real(0, i)), size); break;
        case IR_OP_CEIL: r = from_double(std::ceil(real(0, i)), size); break;
        case IR_OP_RINT: r = from_double(std::nearbyint(real(0, i)), size); break;
        case IR_OP_FRACT: r = from_double(real(0, i) - std::floor(real(0, i)), size); break;
        case IR_OP_SIGN: {
            double x = real(0, i);
            r = from_double(x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0, size);
            break;
        }
        // Operand 0 is the edge and operand 1 the value. At the edge itself the result is 1.
        case IR_OP_STEP: r = from_double(real(1, i) < real(0, i) ? 0.0 : 1.0, size); break;
        case IR_OP_SMOOTHSTEP: r = from_double(smoothstep(real(0, i), real(1, i), real(2, i)), size); break;
        // The floor makes the result follow the sign of the divisor: -1 and 3 give -1 - 3 * -1 =
        // 2, where C's fmod would give -1.
        case IR_OP_FMOD: r = from_double(real(0, i) - real(1, i) * std::floor(real(0, i) / real(1, i)), size); break;
        case IR_OP_DEGREES: r = from_double(real(0, i) * (180.0 / M_PI), size); break;
        case IR_OP_RADIANS: r = from_double(real(0, i) * (M_PI / 180.0), size); break;
        case IR_OP_SABS: r = sign_extend(a, size) < 0 ? 0 - a : a; break;
        case IR_OP_UABS: r = a; break;
        case IR_OP_ANDN: r = a & ~b; break;
        case IR_OP_NAND: r = ~(a & b); break;
        case IR_OP_NOR: r = ~(a | b); break;
        case IR_OP_XNOR: r = ~(a ^ b); break;
        case IR_OP_UMUL_HI:
            // At 64 bits the product needs 128 bits. For narrower lanes it fits in 64, and
            // shifting by the lane width leaves the upper half.
            r = size >= 3 ? (uint64_t)(((unsigned __int128)a * b) >> 64)
                          : ((a & width_mask(size)) * (b & width_mask(size))) >> (8u << size);
            break;
        case IR_OP_SMUL_HI:
            r = size >= 3 ? (uint64_t)(((__int128)(int64_t)a * (int64_t)b) >> 64)
                          : (uint64_t)((sign_extend(a, size) * sign_extend(b, size)) >> (8u << size));
            break;
        default:
            if ((op == IR_OP_FCLAMP_0_1 || op == IR_OP_FCLAMP_0_INF || op == IR_OP_FCLAMP_M1_1) && fr.memory)
                for (uint32_t k = 0; k < ir_type_lanes(n->type) && k < 16; ++k)
                    if (is_nan_bits(in[0].lanes[k], size)) {
                        // The break limits the count to one per evaluated node, however many of
                        // its lanes are NaN.
                        ++fr.memory->clamped_nans;
                        break;
                    }
            // fold fills all lanes at once, so this returns from the loop in its first round.
            return fold(n, in, count < 9 ? count : 9, out, &fr.error);
        }
        // A handle is not an address, so it must not be cut to the pointer's width; cutting it
        // could name another table entry.
        if (ir_type_kind(n->type) != IR_KIND_POINTER)
            r &= width_mask(size);
        out.lanes[i] = r;
    }
    return 1;
}

bool is_explicit_store(uint32_t op)
{
    return op == IR_OP_FSTORE_EI || op == IR_OP_SSTORE_EI || op == IR_OP_USTORE_EI;
}

int32_t store(Frame &fr, ir_node *n)
{
    // An explicit-index store (address, element, value) writes the element
    // it names; the invocation run here is element 0, whose outputs are the
    // ones seen, so a store to any other element is not.
    bool explicit_index = is_explicit_store(n->opcode);
    if (explicit_index) {
        auto element = fr.values.find(ir_node_operand(n, 1));
        if (element == fr.values.end()) {
            fr.error = "store operand without a value";
            return 0;
        }
        // A store to another element counts as done: it returns success before the address is
        // looked at, so it is neither checked nor written.
        if (element->second.lanes[0] & width_mask(ir_type_size_class(element->second.type)))
            return 1;
    }
    auto address = fr.values.find(ir_node_operand(n, 0));
    auto value = fr.values.find(ir_node_operand(n, explicit_index ? 2 : 1));
    if (address == fr.values.end() || value == fr.values.end()) {
        fr.error = "store operand without a value";
        return 0;
    }
    Pointer p = pointer_table()[address->second.lanes[0]];
    p.offset = byte_offset(address->second.type, p.offset);
    std::vector<uint8_t> *object = object_of(fr, p.object);
    ir_type t = value->second.type;
    uint32_t width = ir_size_class_bytes(ir_type_size_class(t)), lanes = ir_type_lanes(t);
    // An output store of another float width converts, as the hardware's
    // varying store does (a pass-through of a narrowed input, say).
    uint32_t to = width;
    bool float_store = n->opcode == IR_OP_FSTORE || n->opcode == IR_OP_FSTORE_EI;
    // The node's own type gives the format in memory, and the value's type the format of the
    // lanes.
    if (float_store && ir_type_kind(n->type) == IR_KIND_FLOAT && ir_type_kind(t) == IR_KIND_FLOAT)
        to = ir_size_class_bytes(ir_type_size_class(n->type));
    // float_bits_as knows just half and float, so with any other width on either side the lanes
    // are stored as they are.
    if ((to != 2 && to != 4) || (width != 2 && width != 4))
        to = width;
    // The whole vector is checked before the first lane is written, so a refused store leaves the
    // object unchanged.
    if (!inside(object, p.offset, (uint64_t)to * lanes)) {
        fr.error = "store outside memory";
        return 0;
    }
    // Notes the width that was written under the object and byte offset, so whoever reads the
    // memory afterwards can tell a half from a float. A later store to the same place replaces the
    // note.
    if (float_store && fr.memory)
        fr.memory->float_stores[{p.object, p.offset}] = to;
    for (uint32_t i = 0; i < lanes; ++i) {
        uint64_t bits = to != width ? float_bits_as(value->second.lanes[i], width, to) : value->second.lanes[i];
        memcpy(object->data() + p.offset + to * i, &bits, to);
    }
    return 1;
}

int32_t copy_memory(Frame &fr, ir_node *n)
{
    IrValue v[3];
    for (uint32_t i = 0; i < 3; ++i) {
        auto found = fr.values.find(ir_node_operand(n, i));
        if (found == fr.values.end()) {
            fr.error = "copy operand without a value";
            return 0;
        }
        v[i] = found->second;
    }
    // Operand 0 is the destination, operand 1 the source and operand 2 the number of bytes.
    // Offsets are taken as bytes here, without the slot scaling of loads and stores.
    Pointer to = pointer_table()[v[0].lanes[0]], from = pointer_table()[v[1].lanes[0]];
    std::vector<uint8_t> *dst = object_of(fr, to.object), *src = object_of(fr, from.object);
    uint64_t size = v[2].lanes[0];
    if (!dst || !src || to.offset + size > dst->size() || from.offset + size > src->size()) {
        fr.error = "copy outside memory";
        return 0;
    }
    // Source and destination may be ranges of the same object, and memmove allows them to overlap.
    memmove(dst->data() + to.offset, src->data() + from.offset, size);
    return 1;
}

// Runs one call from the entry block to an exit block. Each round settles the phis for the edge
// taken, runs the nodes in order, then leaves or picks the next edge. An error gives a result with
// the text set, and callers pass that on. `depth` and `caller` are for nested calls; the outermost
// run has depth 0 and no caller.
IrRun run(ir_function *f, const std::vector<IrValue> &args, IrMemory *memory, uint64_t *steps, uint64_t limit,
          int depth, Frame *caller)
{
    IrRun result;
    Frame fr{f, {}, memory, {}, steps, limit, {}, caller};
    ir_block *b = f->cfg->entry;
    ir_edge *arrived = nullptr;
    // Bounds recursion on the host's stack, which the step limit alone would not do: the outermost
    // call is 0, and a call that would be number 33 is refused.
    if (depth > 32) {
        result.error = "call depth";
        return result;
    }
    while (b) {
        // Entering a block counts as a step, so a loop of empty blocks also reaches the limit.
        if (++*steps > limit) {
            result.error = "step limit";
            return result;
        }
        // PHIs read their inputs all at once, before any of them changes.
        std::vector<std::pair<ir_node *, IrValue>> phis;
        for (ir_node *n = b->first; n && n->opcode == IR_OP_PHI; n = n->next) {
            // The input is matched by the edge that was taken, not by the block it came from,
            // because a branch can have both of its edges to the same target with different phi
            // values.
            for (ir_edge *e = n->operands; e; e = e->next_in)
                if (ir_edge_is_phi_input(e) && ir_edge_phi_cfg_edge(e) == arrived) {
                    auto found = fr.values.find(ir_edge_source_node(e));
                    IrValue v;
                    if (found != fr.values.end())
                        v = found->second;
                    v.type = n->type;
                    phis.push_back({n, v});
                }
        }
        for (auto &p : phis)
            fr.values[p.first] = p.second;
        for (ir_node *n = b->first; n; n = n->next) {
            if (++*steps > limit) {
                result.error = "step limit";
                return result;
            }
            // Phis already have their values, and a RET is read after the loop as the block's
            // condition.
            if (n->opcode == IR_OP_PHI || n->opcode == IR_OP_RET)
                continue;
            if (n->opcode == IR_OP_STORE || n->opcode == IR_OP_FSTORE || n->opcode == IR_OP_SSTORE ||
                n->opcode == IR_OP_USTORE || n->opcode == IR_OP_VOLATILE_STORE || is_explicit_store(n->opcode)) {
                if (!store(fr, n)) {
                    result.error = fr.error;
                    return result;
                }
                continue;
            }
            // A texel store: to the memory's images when given, else to an
            // unbound unit, which writes nothing.
            if (n->opcode == IR_OP_FST_TEX || n->opcode == IR_OP_SST_TEX || n->opcode == IR_OP_UST_TEX) {
                if (fr.memory && fr.memory->image) {
                    std::vector<IrValue> operands;
                    for (uint32_t k = 0; k < ir_node_operand_count(n); ++k)
                        operands.push_back(fr.values[ir_node_operand(n, k)]);
                    IrValue none;
                    if (!fr.memory->image(n, operands, &none, &fr.error)) {
                        result.error = fr.error;
                        return result;
                    }
                }
                continue;
            }
            if (n->opcode == IR_OP_MEMCPY) {
                if (!copy_memory(fr, n)) {
                    result.error = fr.error;
                    return result;
                }
                continue;
            }
            // Atomics are carried out here and not in eval because they both write memory and give
            // a value. A single invocation runs at a time, so reading, computing and writing back
            // need no locking.
            if (is_atomic(n->opcode)) {
                // The old value; the result of the operation goes back to memory.
                IrValue old;
                ir_node *address = ir_node_operand(n, 0);
                Pointer p = pointer_table()[fr.values[address].lanes[0]];
                std::vector<uint8_t> *object = object_of(fr, p.object);
                uint32_t size = ir_type_size_class(n->type);
                uint32_t width = ir_size_class_bytes(size);
                if (!inside(object, p.offset, width)) {
                    result.error = "atomic outside memory";
                    return result;
                }
                old.type = n->type;
                memcpy(&old.lanes[0], object->data() + p.offset, width);
                uint64_t a = old.lanes[0];
                uint64_t b = ir_node_operand_count(n) > 1 ? fr.values[ir_node_operand(n, 1)].lanes[0] : 0;
                uint64_t c = ir_node_operand_count(n) > 2 ? fr.values[ir_node_operand(n, 2)].lanes[0] : 0;
                uint64_t mask = width_mask(size);
                int64_t sa = sign_extend(a, size), sb = sign_extend(b, size);
                // Starting from the old value means that an atomic without a change writes back
                // what was there.
                uint64_t r = a;
                switch (n->opcode) {
                case IR_OP_ATOMIC_ADD: r = a + b; break;
                case IR_OP_ATOMIC_SUB: r = a - b; break;
                case IR_OP_ATOMIC_AND: r = a & b; break;
                case IR_OP_ATOMIC_OR: r = a | b; break;
                case IR_OP_ATOMIC_XOR: r = a ^ b; break;
                case IR_OP_ATOMIC_XCHG: r = b; break;
                case IR_OP_ATOMIC_INC: r = a + 1; break;
                case IR_OP_ATOMIC_DEC: r = a - 1; break;
                case IR_OP_ATOMIC_SMIN: r = sa < sb ? a : b; break;
                case IR_OP_ATOMIC_SMAX: r = sa > sb ? a : b; break;
                case IR_OP_ATOMIC_UMIN: r = (a & mask) < (b & mask) ? a : b; break;
                case IR_OP_ATOMIC_UMAX: r = (a & mask) > (b & mask) ? a : b; break;
                // Operand 1 is the expected value and operand 2 the new one. The comparison is cut
                // to the lane width, and a mismatch keeps the old value in memory.
                case IR_OP_ATOMIC_CMPXCHG: r = (a & mask) == (b & mask) ? c : a; break;
                }
                memcpy(object->data() + p.offset, &r, width);
                fr.values[n] = old;
                continue;
            }
            if (n->opcode == IR_OP_KILL || n->opcode == IR_OP_DISCARD || n->opcode == IR_OP_WRITEOUT ||
                n->opcode == IR_OP_ST_TILEBUFFER_RAW) {
                // These are recorded in the order they run, with the operands' values at that
                // moment. Recording does not end the run, so nodes after a KILL or DISCARD are
                // still executed, and the test reads from the list what would have happened.
                IrEffect effect{n->opcode, {}};
                for (uint32_t i = 0; i < ir_node_operand_count(n); ++i)
                    effect.operands.push_back(fr.values[ir_node_operand(n, i)]);
                result.effects.push_back(effect);
                continue;
            }
            if (n->opcode == IR_OP_CALL) {
                std::vector<IrValue> call_args;
                for (uint32_t i = 0; i < ir_node_operand_count(n); ++i)
                    call_args.push_back(fr.values[ir_node_operand(n, i)]);
                // The callee's address is in the payload. It gets the same memory and step
                // counter, and this frame as its caller so that pointers to local objects stay
                // usable.
                IrRun inner = run((ir_function *)(uintptr_t)n->payload.words[0], call_args, memory, steps, limit,
                                  depth + 1, &fr);
                if (!inner.error.empty()) {
                    result.error = inner.error;
                    return result;
                }
                // The callee's effects are inserted at the point of the call, which keeps the
                // whole list in execution order.
                result.effects.insert(result.effects.end(), inner.effects.begin(), inner.effects.end());
                // A call has no value of its own. Its results are handed to the GETRESULT nodes
                // that use it, each picking one by the index in its payload; that is why those
                // nodes are skipped when the loop comes to them.
                for (ir_edge *e = n->users; e; e = e->next_out) {
                    ir_node *user = ir_edge_target_node(e);
                    if (user->opcode == IR_OP_GETRESULT && user->payload.u32[0] < inner.results.size()) {
                        IrValue v = inner.results[user->payload.u32[0]];
                        v.type = user->type;
                        fr.values[user] = v;
                    }
                }
                continue;
            }
            if (n->opcode == IR_OP_GETRESULT)
                continue;
            IrValue v;
            if (!eval(fr, n, v, args)) {
                result.error = fr.error;
                return result;
            }
            fr.values[n] = v;
        }
        ir_node *cond = ir_block_condition(b);
        if (b->kind == IR_TERM_EXIT) {
            // There are three ways to return: the operands of a RET, a single node that is itself
            // the value, or nodes bound to output locations.
            if (cond && cond->opcode == IR_OP_RET) {
                for (uint32_t i = 0; i < ir_node_operand_count(cond); ++i)
                    result.results.push_back(fr.values[ir_node_operand(cond, i)]);
            } else if (cond) {
                result.results.push_back(fr.values[cond]);
            } else {
                // Results bound to output locations, in binding order.
                for (ir_output_binding *o = b->outputs; o; o = o->next)
                    result.results.push_back(fr.values[o->node]);
            }
            return result;
        }
        ir_edge *next = nullptr;
        if (b->kind == IR_TERM_BRNDOUT) {
            // A fragment write lowered to its terminator: the colour is bound
            // to location 0, the depth to lane 0 and the packed render-target
            // word to lane 2 of location 1. The write is taken as done at
            // once: the run goes on to the continuation (the untaken target).
            if (b->outputs) {
                IrValue colour, word, depth;
                bool has_colour = false;
                for (ir_output_binding *o = b->outputs; o; o = o->next) {
                    IrValue v = fr.values[o->node];
                    if (o->location == 0) {
                        colour = v;
                        has_colour = true;
                    }
                    // Each lane of a location 1 binding says which output lane it fills, so depth
                    // and word may come from one vector or from separate nodes, in any order.
                    for (uint32_t i = 0; o->location == 1 && i < ir_type_lanes(v.type) && i < 16; ++i) {
                        if (o->lanes[i] == 2)
                            word.lanes[0] = v.lanes[i];
                        if (o->lanes[i] == 0) {
                            depth.type = ir_type_with_lanes(v.type, 1);
                            depth.lanes[0] = v.lanes[i];
                        }
                    }
                }
                if (has_colour) {
                    // The record has the shape of a WRITEOUT effect with six operands, so a test
                    // can treat writes before and after lowering alike. It is made when a colour
                    // was bound.
                    IrEffect effect{IR_OP_WRITEOUT, std::vector<IrValue>(6)};
                    effect.operands[0].lanes[0] = ~0ull;
                    effect.operands[1] = colour;
                    effect.operands[2] = depth;
                    // Operand 4 takes the lowest byte of the word and operand 5 the next: a word
                    // of 0x0302 gives 2 and 3.
                    effect.operands[4].lanes[0] = word.lanes[0] & 0xff;
                    effect.operands[5].lanes[0] = (word.lanes[0] >> 8) & 0xff;
                    result.effects.push_back(effect);
                }
            }
            // The edge with flag 0 is the one not taken by the branch; the condition is not
            // consulted for this terminator.
            for (ir_edge *e = b->succs; e; e = e->next_out)
                if (e->flag == 0)
                    next = e;
        } else if (cond) {
            // Lane 0 alone decides. A non-zero value takes the edge whose flag is set, zero the
            // one with flag 0.
            uint64_t truth = fr.values[cond].lanes[0];
            for (ir_edge *e = b->succs; e; e = e->next_out)
                if ((e->flag != 0) == (truth != 0))
                    next = e;
        } else {
            next = b->succs;
        }
        if (!next) {
            result.error = "block without a way on";
            return result;
        }
        // Must be kept before moving on, since the phis of the next block choose their inputs by
        // it.
        arrived = next;
        b = ir_edge_target_block(next);
    }
    result.error = "no entry block";
    return result;
}

} // namespace

// The cast through uint32_t leaves the upper half of the lane word clear: -1 is stored as
// 0x00000000ffffffff, like the trimmed results of eval.
IrValue ir_value_i32(int32_t v)
{
    IrValue value;
    value.type = IR_TYPE_INT32;
    value.lanes[0] = (uint32_t)v;
    return value;
}

IrValue ir_value_f32(float v)
{
    IrValue value;
    value.type = IR_TYPE_FLOAT32;
    uint32_t bits;
    memcpy(&bits, &v, 4);
    value.lanes[0] = bits;
    return value;
}

// Reads the low 32 bits of one lane as a float. It does not look at the value's type, so a half or
// double lane would give a meaningless number.
float ir_value_as_f32(const IrValue &v, uint32_t lane)
{
    uint32_t bits = (uint32_t)v.lanes[lane];
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// Lets a caller pass a pointer as an argument: put the handle in lane 0 of a value with a pointer
// type. `object` must be the key under which the bytes are filed in the memory, and for attribute
// address spaces the offset counts slots.
uint64_t ir_interp_pointer(const void *object, uint64_t offset)
{
    return make_pointer(object, offset);
}

// `limit` bounds blocks entered plus nodes visited, callees included. The count is filled in after
// the run whether it succeeded or not; the caller has to look at `error` before using the results.
IrRun ir_interpret(ir_function *f, const std::vector<IrValue> &args, IrMemory *memory, uint64_t limit)
{
    uint64_t steps = 0;
    IrRun r = run(f, args, memory, &steps, limit, 0);
    r.steps = steps;
    return r;
}

} // namespace vornoc_test
