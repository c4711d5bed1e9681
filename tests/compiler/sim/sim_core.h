// The model of one core that vornoc-sim runs the emitted code on: the
// register file of 24 registers of 16 byte lanes (work registers from 0,
// uniform registers from 23 down), the two pipeline registers, the six
// per-word temporaries that also pass values between the pipes, the
// embedded constants of each word, the branch unit, the load/store words
// for varyings, uniforms, buffers and outputs, the cube-map and projective
// coordinate transforms, and the texture words for nearest reads, compares
// and one-texel gathers of 2D, 3D, array and cube textures of one level.
// The words come from
// the test decoder; the meaning of each field is the model's own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "run_values.h"
#include "stream_decoder.h"

struct ir_module;
struct ir_function;
struct ir_symbol;

struct sim_program {
  std::vector<uint32_t> words;       // the entry's stream
  std::vector<decoded_word> code;    // its instruction words, in order
  uint64_t code_end = 0;             // 32-bit words of code
  uint32_t stage = 0, hw_id = 0;
  ir_module *module = nullptr;
  int location = -1;  // the output of an entry made for one output, else -1
  // A fragment entry that writes gl_FragDepth: a block's output binding at
  // location 1 whose first lane is 0 (the depth; lane 1 the stencil, lane 2
  // the writeout word), which its writeouts carry in register 1, bytes 0-3.
  bool writes_depth = false;
};

// Decodes the entry's code; false with the reason when a word does not
// decode.
bool sim_load_program(ir_module *module, ir_function *entry, const std::vector<uint32_t> &words,
                      sim_program *out, std::string *why);
void sim_dump(const sim_program &program, FILE *to);

// The single samplers of the container the compiler emitted: by the name
// VALUES gives them (NAME, NAME[i], NAME.MEMBER), the unit and the kind of
// their type description.
struct sim_sampler {
  uint32_t unit = 0, kind = 0;
};
using sim_samplers = std::map<std::string, sim_sampler>;

// Runs one invocation; 0 with the outputs appended to `out`, 3 with `why`
// when the model cannot run the code. The texture lines of `values` are
// bound by `samplers`, without which they are refused.
int sim_run_invocation(const std::vector<sim_program> &programs, ir_module *module,
                       const std::vector<vornoc_values::setting> &values, std::string *out, std::string *why,
                       const sim_samplers *samplers = nullptr);
