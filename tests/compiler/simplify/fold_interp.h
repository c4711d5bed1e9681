// An interpreter whose lane semantics are the constant folder's: each node
// is rebuilt over CONSTANT operands in a scratch block and folded, so a
// function computes, bit for bit, what the simplifier believes it computes.
// Every opcode the folder knows is covered, the expansion's iteration
// opcodes included; an opcode it cannot fold is reported, never guessed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fold_test_support.h"
#include "simplify/constant_fold.h"
#include "simplify/lane_eval.h"

namespace vornoc_test {

// Computes the lanes of a node by evaluating everything below it, operands first, and keeping one
// vector of raw lane bits per node. Constants, parameters and undefined values are read directly,
// a few opcodes are worked out here by definition, and the rest are copied into the scratch block
// and folded. The caller fills inputs before calling run and gives a scratch block in the same
// context. A failure anywhere sets error, which stops the walk and makes the result empty, so
// error has to be checked after each run.
struct FoldInterp {
    ir_context *c;
    ir_block *scratch;
    std::map<const ir_node *, std::vector<uint64_t>> inputs;  // GETPARAM node -> lanes
    std::string error;

    FoldInterp(ir_context *context, ir_block *scratch_block) : c(context), scratch(scratch_block) {}

    // The lanes of `root`, or an empty vector with `error` set.
    std::vector<uint64_t> run(ir_node *root)
    {
        // A failed run does not spoil the next one. The inputs stay in place, while the computed
        // values are local to the call.
        error.clear();
        std::map<const ir_node *, std::vector<uint64_t>> values;
        // An explicit stack replaces recursion. A node is popped first with false, which queues
        // its operands above it, and again with true once they are done. The operand graph must be
        // free of cycles, or the walk would not end.
        std::vector<std::pair<ir_node *, bool>> stack{{root, false}};
        while (!stack.empty() && error.empty()) {
            auto [n, ready] = stack.back();
            stack.pop_back();
            // A node shared by several users can be queued more than once, and the later entries
            // are dropped here.
            if (values.count(n))
                continue;
            uint32_t count = ir_node_operand_count(n);
            if (!ready) {
                stack.push_back({n, true});
                for (uint32_t k = 0; k < count; ++k)
                    if (!values.count(ir_node_operand(n, k)))
                        stack.push_back({ir_node_operand(n, k), false});
                continue;
            }
            values[n] = eval(n, values);
        }
        if (!error.empty())
            return {};
        return values[root];
    }

private:
    // High-level integer opcodes the folder leaves to expansion, by their
    // definitions; FSUB as FADD of the negated operand.
    bool reference(ir_node *n, const std::map<const ir_node *, std::vector<uint64_t>> &values,
                   std::vector<uint64_t> *out)
    {
        // Returning true means the opcode was dealt with, even if error was set on the way.
        // Returning false sends the node on to the folder.
        uint32_t op = n->opcode;
        if (lane_reference(n, values, out))
            return true;
        // An opcode added to this list also needs its own case in the switch below, whose default
        // computes SMUL_HI.
        if (op != IR_OP_NEG && op != IR_OP_NOT && op != IR_OP_UABS && op != IR_OP_SABS && op != IR_OP_UMUL_HI &&
            op != IR_OP_SMUL_HI && op != IR_OP_FSUB)
            return false;
        uint32_t bits = ir_type_size_class(n->type) >= 3 ? 64 : 8u << ir_type_size_class(n->type);
        // Shifting a 64-bit value by 64 is undefined in C++, so the full width is handled apart,
        // here and in sext.
        uint64_t mask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
        // A vector with one element is read as the same value for every lane.
        auto lane = [&](uint32_t k, uint32_t i) {
            const std::vector<uint64_t> &v = values.at(ir_node_operand(n, k));
            return v.size() == 1 ? v[0] : v[i];
        };
        // Moves the lane's sign bit to bit 63 and shifts back arithmetically. For 8 bits, 0xff
        // becomes -1.
        auto sext = [&](uint64_t v) { return bits >= 64 ? int64_t(v) : int64_t(v << (64 - bits)) >> (64 - bits); };
        if (op == IR_OP_FSUB) {
            std::vector<uint64_t> neg;
            // Flipping the top bit negates a float exactly: in 32 bits, 0x3f800000 becomes
            // 0xbf800000. The addition itself goes through the folder, so rounding and special
            // values follow its rules.
            for (uint32_t i = 0; i < ir_type_lanes(n->type); ++i)
                neg.push_back(lane(1, i) ^ (1ull << (bits - 1)));
            ir_node *a = make_const(c, scratch, Lanes{n->type, values.at(ir_node_operand(n, 0))});
            ir_node *b = make_const(c, scratch, Lanes{n->type, neg});
            ir_node *add = ir_node_alloc(scratch, IR_OP_FADD, n->type);
            ir_node_set_operand(add, 0, a);
            ir_node_set_operand(add, 1, b);
            ir_node *r = constant_fold_node(c, add);
            if (r && r != add)
                *out = lanes_of(r);
            else
                error = "FSUB did not fold";
            // The FADD goes first because it counts as a user of its operands, and the loop frees
            // just the constants that have no users left.
            ir_node_free(add);
            for (ir_node *m : {a, b, r})
                if (m && m != add && !m->users)
                    ir_node_free(m);
            return true;
        }
        // The full product would need 128 bits. Up to 32-bit lanes it fits in 64: 0xffffffff
        // squared is 0xfffffffe00000001, whose high half is 0xfffffffe.
        if (bits == 64 && (op == IR_OP_UMUL_HI || op == IR_OP_SMUL_HI))
            return false;
        for (uint32_t i = 0; i < ir_type_lanes(n->type); ++i) {
            uint64_t a = lane(0, i), r = 0;
            switch (op) {
            case IR_OP_NEG: r = 0 - a; break;
            case IR_OP_NOT: r = ~a; break;
            case IR_OP_UABS: r = a; break;
            case IR_OP_SABS: r = sext(a) < 0 ? 0 - a : a; break;
            case IR_OP_UMUL_HI: r = ((a & mask) * (lane(1, i) & mask)) >> bits; break;
            default: r = uint64_t(sext(a) * sext(lane(1, i))) >> bits; break;
            }
            // Cuts off what the 64-bit arithmetic left above the lane. The SABS of 0x80 in 8 bits
            // wraps to 0x80, and the SMUL_HI of -1 and 2 gives 0xff.
            out->push_back(r & mask);
        }
        return true;
    }

    // The lane operations the folder leaves to expansion: SHUFFLE and
    // SHUFFLE2 pick lanes by the mask's index (as INDEX reads it), CL_ALL
    // and CL_ANY test the sign bits of every or some lane.
    bool lane_reference(ir_node *n, const std::map<const ir_node *, std::vector<uint64_t>> &values,
                        std::vector<uint64_t> *out)
    {
        uint32_t op = n->opcode;
        if (op == IR_OP_SHUFFLE || op == IR_OP_SHUFFLE2) {
            // The mask is the last operand: index 1 for SHUFFLE, index 2 for SHUFFLE2. In the
            // second case both sources are joined, so with four lanes each, element 5 is lane 1 of
            // the second source.
            uint32_t k = ir_node_operand_count(n) - 1;
            const std::vector<uint64_t> &x = values.at(ir_node_operand(n, 0));
            const std::vector<uint64_t> &mask = values.at(ir_node_operand(n, k));
            std::vector<uint64_t> all = x;
            if (k == 2)
                for (uint64_t v : values.at(ir_node_operand(n, 1)))
                    all.push_back(v);
            uint32_t ms = ir_type_size_class(ir_node_operand(n, k)->type);
            for (uint32_t i = 0; i < ir_type_lanes(n->type); ++i)
                out->push_back(all[fold_index_element((unsigned)all.size(), mask[mask.size() == 1 ? 0 : i], ms)]);
            return true;
        }
        if (op == IR_OP_CL_ALL || op == IR_OP_CL_ANY) {
            const ir_node *x = ir_node_operand(n, 0);
            // The width comes from the operand, since the result type says nothing about where the
            // tested sign bits are. The result is a single lane holding 0 or 1.
            uint32_t bits = ir_type_size_class(x->type) >= 3 ? 64 : 8u << ir_type_size_class(x->type);
            bool all = true, any = false;
            for (uint64_t v : values.at(x)) {
                bool neg = (v >> (bits - 1)) & 1;
                all = all && neg;
                any = any || neg;
            }
            out->push_back(op == IR_OP_CL_ALL ? all : any);
            return true;
        }
        return false;
    }

    static std::vector<uint64_t> lanes_of(const ir_node *k)
    {
        std::vector<uint64_t> v;
        for (uint32_t i = 0; i < ir_type_lanes(k->type); ++i)
            v.push_back(ir_constant_element(k, i));
        return v;
    }

    std::vector<uint64_t> eval(ir_node *n, const std::map<const ir_node *, std::vector<uint64_t>> &values)
    {
        if (n->opcode == IR_OP_CONSTANT)
            return lanes_of(n);
        if (n->opcode == IR_OP_GETPARAM) {
            auto it = inputs.find(n);
            if (it == inputs.end())
                error = "parameter without a value";
            return it == inputs.end() ? std::vector<uint64_t>() : it->second;
        }
        // An undefined value may be anything, and choosing zero keeps runs repeatable.
        if (n->opcode == IR_OP_UNDEF)
            return std::vector<uint64_t>(ir_type_lanes(n->type), 0);
        if (std::vector<uint64_t> r; reference(n, values, &r))
            return r;
        uint32_t count = ir_node_operand_count(n);
        // A set, so that a constant met twice, as two operands or as operand and result, is freed
        // once.
        std::set<ir_node *> made;
        std::vector<ir_node *> ops;
        for (uint32_t k = 0; k < count; ++k) {
            const ir_node *o = ir_node_operand(n, k);
            // Each constant takes the type of the operand it replaces, which may differ from the
            // node's own type, as in a conversion.
            ir_node *kn = make_const(c, scratch, Lanes{o->type, values.at(o)});
            if (!kn) {
                error = "out of memory";
                return {};
            }
            made.insert(kn);
            ops.push_back(kn);
        }
        ir_node *copy = ir_node_alloc(scratch, n->opcode, n->type);
        // The payload belongs to the operation as much as its operands do, so the copy must carry
        // it to fold alike.
        copy->payload = n->payload;
        for (uint32_t k = 0; k < count; ++k)
            ir_node_set_operand(copy, k, ops[k]);
        ir_node *r = constant_fold_node(c, copy);
        std::vector<uint64_t> out;
        // Null, the copy itself and a node that is not a constant all count as not folded. The
        // lanes are read here, before the cleanup below can free r.
        if (r && r != copy && r->opcode == IR_OP_CONSTANT)
            out = lanes_of(r);
        else
            error = std::string("the folder leaves ") + ir_opcode_name(n->opcode) + " alone";
        if (r && r != copy)
            made.insert(r);
        // Freeing the copy first releases its hold on the operands. A constant that still has
        // users after that is left alone.
        ir_node_free(copy);
        for (ir_node *m : made)
            if (!m->users)
                ir_node_free(m);
        return out;
    }
};

} // namespace vornoc_test
