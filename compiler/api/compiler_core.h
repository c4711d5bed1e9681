// The compiler core: one compilation's context (memory, options, message
// log, output words, statistics) and the fixed road through the front end,
// the lowering and the back end.
#pragma once

#include <cstdint>

#include "support/mem_pool.h"
#include "support/word_stream.h"
#include "ir/shader_statistics.h"

struct compiler_options;
struct message_log;
struct ir_target;
struct ir_context;
struct ir_backend_result;
struct frontend_context;
struct translation_unit;

enum {
    COMPILER_OK = 0,
    COMPILER_OUT_OF_MEMORY = -1,
    COMPILER_FAILED = -2
};

// API stage indices (0 vertex ... 5 geometry).
enum { COMPILER_STAGE_INDEX_COUNT = 6 };

struct compiler_context {
    compiler_options *options;
    message_log *log;
    frontend_context *frontend;
    ir_target *target;
    translation_unit *unit;
    void *reserved;
    mem_root root;
    mem_pool pool;
    word_stream output;
    mem_alloc_fn alloc;
    mem_free_fn free;
    uint32_t report_statistics;
    shader_statistics statistics[4];
};

// The target descriptor's stage kind for an API stage index; indices past
// the known ones make a fragment target.
uint32_t compiler_stage_kind(uint32_t stage_index);

compiler_context *compiler_context_create(mem_alloc_fn alloc, mem_free_fn free);
compiler_context *compiler_create(uint32_t stage_index, const char *text, const int32_t *lengths, uint32_t count,
                                  uint32_t hw_id, const char *prelude, uint32_t prelude_length, mem_alloc_fn alloc,
                                  mem_free_fn free);
compiler_context *compiler_create_without_prelude(uint32_t stage_index, const char *text, const int32_t *lengths,
                                                  uint32_t count, uint32_t hw_id, mem_alloc_fn alloc,
                                                  mem_free_fn free);
compiler_context *compiler_create_empty(uint32_t stage_index, mem_alloc_fn alloc, mem_free_fn free);
compiler_context *compiler_create_for_target(ir_target *target, const char *text, const int32_t *lengths,
                                             uint32_t count, const char *prelude, uint32_t prelude_length,
                                             mem_alloc_fn alloc, mem_free_fn free);
void compiler_destroy(compiler_context *context);

int32_t compiler_compile(compiler_context *context);
// The same road up to the end of the IR passes, for test drivers: the
// module as lowered (`last` 0) or after the first (1) or both (2)
// pipelines. The caller destroys the context; null with the compile result
// in *code.
ir_context *compiler_compile_passes(compiler_context *context, uint32_t last, int32_t *code);
// -2 when errors were logged; -1 (log marked) when memory ran out; else
// logs the internal error, naming `step`, the step that gave up, and
// gives -2.
int32_t compiler_failure_code(compiler_context *context, const char *step);

uint64_t compiler_message_text_size(const compiler_context *context);
uint64_t compiler_copy_message_text(const compiler_context *context, char *destination, uint64_t size);
int32_t compiler_error_count(const compiler_context *context);
int32_t compiler_warning_count(const compiler_context *context);
uint32_t compiler_binary_size(const compiler_context *context);
uint32_t compiler_copy_binary(const compiler_context *context, void *destination, uint32_t size);
int32_t compiler_set_option(compiler_context *context, uint32_t slot, uint32_t value);
uint32_t compiler_default_hw_id();

// The two-stage path: compile to the IR's binary form, link two stages,
// finish a module that was read back.
int32_t compiler_compile_to_ir(compiler_context *context, uint8_t **bytes, uint32_t *size);
int32_t compiler_link_stages(compiler_context *a, const uint8_t *bytes_a, uint32_t size_a, compiler_context *b,
                             const uint8_t *bytes_b, uint32_t size_b, uint32_t link_flag);
ir_backend_result *compiler_backend_from_ir(compiler_context *context, ir_context *ir);
