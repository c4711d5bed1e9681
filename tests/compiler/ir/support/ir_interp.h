// A test-only interpreter of IR functions: runs a function on argument
// values lane by lane and gives back its results, so that tests can check
// that a rewrite keeps what a function computes. It knows the common
// arithmetic, comparison, conversion, lane and memory opcodes; anything
// else stops the run with an error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ir/ir.h"

namespace vornoc_test {

struct IrValue {
    ir_type type = IR_TYPE_VOID;
    uint64_t lanes[16] = {};
};

IrValue ir_value_i32(int32_t v);
IrValue ir_value_f32(float v);
float ir_value_as_f32(const IrValue &v, uint32_t lane = 0);

// A KILL, DISCARD or WRITEOUT met on the way, with its operands' values;
// the run goes on past it.
struct IrEffect {
    uint32_t opcode;
    std::vector<IrValue> operands;
};

struct IrRun {
    std::vector<IrValue> results;
    std::vector<IrEffect> effects;  // in the order met, called functions' included
    std::string error;  // empty when the function returned
    uint64_t steps = 0;
};

// Symbols' memory: bytes per symbol, filled by the caller for loads.
struct IrMemory {
    std::map<const void *, std::vector<uint8_t>> objects;
    // What LD_UNIFORM reads: the bytes of element k of a uniform block (or
    // of an array of blocks) by (the block's symbol, k). A symbol with no
    // entry here reads its object above as element 0.
    std::map<std::pair<const void *, uint64_t>, std::vector<uint8_t>> uniform_buffers;
    // Texture operations, when set: the node and its operands' values give
    // the sample.
    std::function<IrValue(const ir_node *, const std::vector<IrValue> &)> texture;
    // Texel loads, texel stores and the texel address of an image atomic
    // (FLD_TEX to UST_TEX, LEA_TEX), when set: the node and its operands'
    // values give a load's lanes or the address; a store writes where the
    // caller keeps the image. False with the reason stops the run. Unset,
    // no image is bound to any unit.
    std::function<bool(const ir_node *, const std::vector<IrValue> &, IrValue *, std::string *)> image;
    // The number a symbol's address becomes when converted to an integer
    // (a storage buffer's binding, which indexes its descriptor table); a
    // symbol not listed converts to its pointer handle.
    std::map<const void *, uint64_t> addresses;
    // Varying loads (FLD_VAR, SLD_VAR, ULD_VAR) read their input symbol's
    // memory when set; otherwise they stop the run.
    bool varyings = false;
    // The width in bytes of the last float store at (object, byte offset):
    // an output may hold a value at another width than its description's.
    std::map<std::pair<const void *, uint64_t>, uint32_t> float_stores;
    // Words of the hardware's special space by their constant address (the
    // fragment coverage word that gl_HelperInvocation tests); a load of one
    // not listed here stops the run.
    std::map<uint64_t, uint64_t> special_words;
    // Multi-lane words of the special space (a tile's local storage words),
    // lane by lane; they take precedence over special_words.
    std::map<uint64_t, std::vector<uint64_t>> special_vectors;
    // What a raw tile load (LD_TILEBUFFER_RAW) reads, lane by lane, by its
    // two operands; a load not listed here stops the run.
    std::map<std::pair<uint64_t, uint64_t>, std::vector<uint64_t>> tile_raw;
    // How many clamps to a fixed range (FCLAMP_0_1, FCLAMP_0_INF,
    // FCLAMP_M1_1) met a NaN lane. The IR's clamp keeps the NaN; the rules
    // the compiler rewrites clamps by take it to the range's low end, so a
    // caller comparing with the emitted code needs to know.
    uint32_t clamped_nans = 0;
};

// A pointer value to `offset` bytes into a memory object, for memory that
// holds addresses (tables of buffer addresses the driver fills).
uint64_t ir_interp_pointer(const void *object, uint64_t offset);

IrRun ir_interpret(ir_function *function, const std::vector<IrValue> &arguments, IrMemory *memory = nullptr,
                   uint64_t step_limit = 100000);

} // namespace vornoc_test
