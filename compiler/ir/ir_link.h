// Cross-stage link optimisation of a producing and a consuming stage, both
// read back after their first pass pipeline: producer outputs the consumer
// never reads lose their stores, and outputs always set to one constant or
// one uniform are forwarded into the consumer.
#pragma once

#include <cstdint>

struct ir_context;
struct mem_pool;
struct ir_meta_dict;

struct link_step {
    mem_pool *pool;
    ir_context *producer;
    ir_context *consumer;
    uint32_t keep_outputs;
};

typedef int32_t (*link_step_fn)(link_step *step);

int32_t link_optimise_stages(ir_context *producer, ir_context *consumer, uint32_t keep_outputs, mem_pool *pool);
int32_t link_step_run(link_step *step, link_step_fn routine, const char *name, uint32_t number);
int32_t remove_unused_varyings(link_step *step);
int32_t remove_unused_varyings_run(link_step *step);
int32_t propagate_constants_and_uniforms(link_step *step);
int32_t link_symbols_match(const char *name_a, const ir_meta_dict *meta_a, const char *name_b,
                           const ir_meta_dict *meta_b);
