// The pass runner's records as the backend driver uses them: a pass
// context, pass descriptors, pipelines of {pass, condition} and the runner.
#pragma once

#include <cstdint>

struct ir_context;
struct ir_function;
struct ir_module;
struct mem_pool;
struct message_log;

// A pass function has no other argument, so what it works on and where it allocates or logs must
// come through this record.
struct pass_context {
    message_log *log;
    ir_context *context;
    uint32_t counter;
    mem_pool *pool;
    ir_module *module;
    ir_function *function;
};

// Passes and their conditions share one signature and receive the same context, so a condition can
// test whatever the pass itself would see.
typedef int32_t (*pass_fn)(pass_context *pass);
typedef int32_t (*pass_condition_fn)(pass_context *pass);

enum {
    PASS_KIND_MODULE = 0,
    PASS_KIND_FUNCTION = 1
};

struct pass_descriptor {
    const char *name;
    uint32_t kind;
    pass_fn run;
};

// An array of these carries no length; whoever walks it depends on the closing entry with a null
// pass.
struct pass_pipeline_entry {
    const pass_descriptor *pass;  // null ends the pipeline
    pass_condition_fn condition;  // null: always run
};

// Declared without a size, so sizeof cannot give the number of entries here.
extern const pass_pipeline_entry pass_pipeline_1[];
extern const pass_pipeline_entry pass_pipeline_2[];

int32_t pass_pipeline_run(pass_context *pass, const pass_pipeline_entry *pipeline);
uint32_t pass_list_build(pass_pipeline_entry *out, uint32_t capacity);

int32_t pass_if_fragment(pass_context *pass);
int32_t pass_if_geometry(pass_context *pass);
int32_t pass_if_vertex(pass_context *pass);
int32_t pass_if_compute_or_tess_control(pass_context *pass);
int32_t pass_if_option_slot3(pass_context *pass);
int32_t pass_if_option_slot9(pass_context *pass);
int32_t pass_if_vertex_and_option_slot8(pass_context *pass);
int32_t pass_if_fragment_and_hw_feature2(pass_context *pass);
int32_t pass_if_hw_issue16(pass_context *pass);
int32_t pass_if_hw_issue5(pass_context *pass);

enum { PASS_PIPELINE_2_FIRST = 33 };
