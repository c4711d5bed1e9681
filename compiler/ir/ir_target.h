// The target descriptor (shader stage, options, code-generation callback)
// and the hardware tables: which known core revision has which erratum
// ("issue") and which feature. Unknown ids have neither.
#pragma once

#include <cstdint>

struct mem_pool;
struct message_log;
struct word_stream;
struct compiler_options;
struct ir_module;
struct ir_target;

enum {
    IR_STAGE_VERTEX = 1,
    IR_STAGE_FRAGMENT = 2,
    IR_STAGE_BLEND = 3,
    IR_STAGE_COMPUTE = 4,
    IR_STAGE_TESS_CONTROL = 5,
    IR_STAGE_TESS_EVALUATION = 6,
    IR_STAGE_GEOMETRY = 7
};

enum {
    HW_ISSUE_COUNT = 18,
    HW_FEATURE_COUNT = 24,
    HW_KNOWN_ID_COUNT = 27
};

// (pool, log, opaque word, target, module, output, options) -> 1 on success.
typedef int32_t (*ir_codegen_fn)(mem_pool *pool, message_log *log, uint64_t context_word, ir_target *target,
                                 ir_module *module, word_stream *output, compiler_options *options);

struct ir_target {
    uint32_t stage;
    compiler_options *options;
    // 1 at creation: parameters by address, functions in call-graph order.
    uint32_t flags;
    // Two switch words the IR context copies from its request.
    uint32_t switch_words[2];
    // Read by the data layout as the multiple-render-target flag.
    uint32_t mrt_flag;
    ir_codegen_fn codegen;
};

// The code generator's entry: code generation, then the output container,
// joined at the top (api/codegen_output.cpp). Referenced weakly: a build
// without the code generator leaves the target's callback null, and the
// backend driver then fails the compilation instead of producing nothing.
int32_t codegen_target_entry(mem_pool *pool, message_log *log, uint64_t context_word, ir_target *target,
                             ir_module *module, word_stream *output, compiler_options *options)
    __attribute__((weak));

ir_target *ir_target_create(mem_pool *pool, uint32_t stage, compiler_options *options);
// The hardware id in slot 0 of the target's options.
uint32_t ir_target_hw_id(const ir_target *target);

int32_t hw_has_issue(uint32_t hw_id, uint32_t issue);
// A core's whole sets as words: bit i is hw_has_issue or hw_has_feature of i.
uint32_t hw_issue_bits(uint32_t hw_id);
uint32_t hw_feature_bits(uint32_t hw_id);
int32_t hw_has_feature(uint32_t hw_id, uint32_t feature);
int32_t hw_id_is_known(uint32_t hw_id);

// The known core revisions: names, revision texts and the issue and
// feature bit sets (bit n = issue or feature n).
struct hw_core_info {
    uint32_t hw_id;
    const char *core;
    const char *revision;
    uint32_t issues;
    uint32_t features;
};
extern const hw_core_info hw_known_cores[HW_KNOWN_ID_COUNT];
