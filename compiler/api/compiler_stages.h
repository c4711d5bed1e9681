// What the compiler core calls of the front end and the lowering. They are
// referenced weakly: a build without a stage still links, and a compile
// that reaches the missing stage fails with an internal error instead of
// reporting success without code.
#pragma once

#include <cstdint>

struct mem_pool;
struct message_log;
struct ir_target;
struct ir_context;
struct ir_workgroup_size;
struct compiler_options;
struct frontend_context;
struct translation_unit;
struct type_store;

frontend_context *frontend_create(mem_pool *pool, ir_target *target, message_log *log, const char *text,
                                  const int32_t *lengths, uint32_t count, const char *prelude,
                                  uint32_t prelude_length) __attribute__((weak));
translation_unit *frontend_run(frontend_context *frontend) __attribute__((weak));
void frontend_release(frontend_context *frontend) __attribute__((weak));
// The type store the lowering reads, the scratch pool of the front end (the
// link step's), and the flag that forbids unsafe math (a pixel-local
// write).
type_store *frontend_type_store(frontend_context *frontend) __attribute__((weak));
mem_pool *frontend_scratch_pool(frontend_context *frontend) __attribute__((weak));
uint32_t frontend_pixel_local_write(const frontend_context *frontend) __attribute__((weak));
// The work-group size the shader declared, or null.
const ir_workgroup_size *translation_unit_workgroup_size(const translation_unit *unit) __attribute__((weak));

int32_t lower_translation_unit(mem_pool *pool, message_log *log, type_store *types, ir_target *target,
                               compiler_options *options, translation_unit *unit, ir_context *context)
    __attribute__((weak));
