// A checker of IR invariants for tests: every block ends in a terminator
// with the right successors, PHIs stand first with one input per
// predecessor edge, operands dominate their uses, node lists and positions
// are consistent and operand types agree with the opcode.
#pragma once

#include <string>

struct ir_function;
struct ir_module;

namespace vornoc_test {

// The first violation found, or an empty string. Brings the dominators up
// to date first.
std::string ir_verify_function(ir_function *function);
std::string ir_verify_module(ir_module *module);
// After address allocation: every symbol that an address node names has an
// address.
std::string ir_verify_symbols_addressed(ir_module *module);

} // namespace vornoc_test
