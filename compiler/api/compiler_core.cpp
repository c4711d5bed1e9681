/*
 * Creates a compilation context, drives a compile through front end, lowering and back end, and
 * hands out messages, statistics and binary words. front_half is shared by the full compile, the
 * pass-limited one and the compile to IR; the link path instead reads two modules back and
 * finishes each through the back end. The context's pool holds its log and output words, while an
 * IR context is destroyed separately, by the back end on success and by the code here on failure.
 * Stages that a build may lack are tested for null before they are called.
 */
#include "api/compiler_core.h"

#include <cstring>

#include "support/compiler_options.h"
#include "api/compiler_stages.h"
#include "support/message_log.h"
#include "ir/ir.h"
#include "ir/ir_link.h"
#include "ir/ir_target.h"
#include "ir/ir_text.h"

namespace {

// Indexed by the API stage index, so the order of the entries is the API's numbering: 3 is
// tessellation control, 5 is geometry.
const uint32_t STAGE_KINDS[COMPILER_STAGE_INDEX_COUNT] = {
    IR_STAGE_VERTEX,       IR_STAGE_FRAGMENT,        IR_STAGE_COMPUTE,
    IR_STAGE_TESS_CONTROL, IR_STAGE_TESS_EVALUATION, IR_STAGE_GEOMETRY,
};

void context_free(compiler_context *c)
{
    mem_free_fn free_fn = c->free;
    // The pool is embedded in the block that free_fn gives back, so it has to be released first,
    // while the context can still be read.
    pool_release(&c->pool);
    free_fn(c);
}

// Without a front end nothing initialises the log; the core still has to
// report through it.
int32_t ensure_log(compiler_context *c)
{
    // A null text marks a log that was not initialised yet; the message accessors further down use
    // the same test.
    if (c->log->text)
        return 1;
    return message_log_init(c->log, &c->pool, nullptr, nullptr, 0);
}

void release_frontend(compiler_context *c)
{
    if (c->frontend && frontend_release)
        frontend_release(c->frontend);
}

ir_context *create_ir_context(compiler_context *c)
{
    ir_context_request request = {};
    request.alloc = c->alloc;
    request.free = c->free;
    request.hw_id = 0x20000;
    // The request tells just vertex (0) from everything else (1); the real stage arrives with
    // c->target below.
    request.stage_index = c->target->stage == IR_STAGE_VERTEX ? 0 : 1;
    request.log = c->log;
    ir_context *ir = ir_context_create(&request);
    if (!ir)
        return nullptr;
    // The request's target is a placeholder: the stage, options and hardware
    // id asked for hold from here on.
    ir->target = c->target;
    // The module has a target pointer of its own, and the container writer takes stage and
    // hardware id from that one, so both must be replaced.
    ir->module->target = c->target;
    return ir;
}

// Runs the front end and the lowering into a new IR context. Null with the
// compile result in *code.
ir_context *front_half(compiler_context *c, int32_t *code)
{
    if (!ensure_log(c)) {
        *code = COMPILER_OUT_OF_MEMORY;
        return nullptr;
    }
    c->unit = c->frontend && frontend_run ? frontend_run(c->frontend) : nullptr;
    // Logged errors are looked at before the unit, so a front end that reported errors fails the
    // compile even when it returned a unit.
    if (message_log_error_count(c->log) > 0) {
        release_frontend(c);
        *code = COMPILER_FAILED;
        return nullptr;
    }
    // No unit and no logged error: compiler_failure_code then tells exhausted memory from an
    // internal error and leaves a message either way.
    if (!c->unit) {
        release_frontend(c);
        *code = compiler_failure_code(c, "front end");
        return nullptr;
    }
    ir_context *ir = create_ir_context(c);
    if (!ir) {
        release_frontend(c);
        *code = COMPILER_FAILED;
        return nullptr;
    }
    type_store *types = frontend_type_store ? frontend_type_store(c->frontend) : nullptr;
    // The address of the weak function is tested first. In a build without the lowering, lowered
    // becomes 0 and the compile fails in the same way as when the lowering gives up.
    int32_t lowered = lower_translation_unit &&
                      lower_translation_unit(&c->pool, c->log, types, c->target, c->options, c->unit, ir);
    release_frontend(c);
    if (!lowered) {
        // The IR context has its own blocks on the caller's heap.
        ir_context_destroy(ir);
        *code = compiler_failure_code(c, "lowering");
        return nullptr;
    }
    return ir;
}

// Fills the settings common to each road through the back end. It clears the whole request, so
// callers have to set mode, statistics and work-group size after this call, not before.
void backend_request(compiler_context *c, uint32_t unsafe_math, ir_backend_request *q)
{
    memset(q, 0, sizeof(*q));
    q->finite_math = 1;
    q->signed_zeros = 0;
    q->unsafe_math = unsafe_math;
    q->option_switches[0] = 1;
    q->option_switches[1] = 1;
    // The back end is given the context's own stream, the one compiler_copy_binary reads
    // afterwards.
    q->output = &c->output;
}

} // namespace

uint32_t compiler_stage_kind(uint32_t stage_index)
{
    return stage_index < COMPILER_STAGE_INDEX_COUNT ? STAGE_KINDS[stage_index] : IR_STAGE_FRAGMENT;
}

compiler_context *compiler_context_create(mem_alloc_fn alloc, mem_free_fn free)
{
    if (!alloc || !free)
        return nullptr;
    compiler_context *c = (compiler_context *)alloc(sizeof(compiler_context));
    if (!c)
        return nullptr;
    // Zeroing comes first because later code takes null members, such as frontend and target, to
    // mean that the part is absent.
    memset(c, 0, sizeof(*c));
    c->alloc = alloc;
    c->free = free;
    mem_root_init(&c->root, alloc, free);
    if (!pool_init(&c->pool, 0, &c->root)) {
        context_free(c);
        return nullptr;
    }
    c->options = compiler_options_create(&c->pool);
    // ensure_log reads log->text before anything here has written it, so this block has to come
    // zeroed from the pool.
    c->log = (message_log *)pool_alloc(&c->pool, sizeof(message_log));
    if (!c->options || !c->log || !word_stream_init(&c->output, &c->pool)) {
        context_free(c);
        return nullptr;
    }
    c->report_statistics = 0;
    return c;
}

// Takes over c: each failure frees the context and returns null, so callers pass the result
// straight on and must not touch c afterwards.
static compiler_context *create_on_target(compiler_context *c, const char *text, const int32_t *lengths,
                                          uint32_t count, const char *prelude, uint32_t prelude_length)
{
    // Null here means that ir_target_create failed in compiler_create.
    if (!c->target) {
        context_free(c);
        return nullptr;
    }
    if (!frontend_create) {
        // The compile reports the missing stage through this log.
        if (!message_log_init(c->log, &c->pool, text, lengths, count)) {
            context_free(c);
            return nullptr;
        }
        return c;
    }
    c->frontend = frontend_create(&c->pool, c->target, c->log, text, lengths, count, prelude, prelude_length);
    if (!c->frontend) {
        context_free(c);
        return nullptr;
    }
    return c;
}

compiler_context *compiler_create(uint32_t stage_index, const char *text, const int32_t *lengths, uint32_t count,
                                  uint32_t hw_id, const char *prelude, uint32_t prelude_length, mem_alloc_fn alloc,
                                  mem_free_fn free)
{
    compiler_context *c = compiler_context_create(alloc, free);
    if (!c)
        return nullptr;
    // The id goes in before ir_target_create, which is handed these options.
    compiler_options_set_hw_id(c->options, hw_id);
    c->target = ir_target_create(&c->pool, compiler_stage_kind(stage_index), c->options);
    return create_on_target(c, text, lengths, count, prelude, prelude_length);
}

compiler_context *compiler_create_without_prelude(uint32_t stage_index, const char *text, const int32_t *lengths,
                                                  uint32_t count, uint32_t hw_id, mem_alloc_fn alloc,
                                                  mem_free_fn free)
{
    return compiler_create(stage_index, text, lengths, count, hw_id, nullptr, 0, alloc, free);
}

compiler_context *compiler_create_empty(uint32_t stage_index, mem_alloc_fn alloc, mem_free_fn free)
{
    // No source and hardware id 0; when compiler_link_stages reads a module into such a context,
    // adopt_target replaces the id with the module's.
    return compiler_create(stage_index, nullptr, nullptr, 0, 0, nullptr, 0, alloc, free);
}

compiler_context *compiler_create_for_target(ir_target *target, const char *text, const int32_t *lengths,
                                             uint32_t count, const char *prelude, uint32_t prelude_length,
                                             mem_alloc_fn alloc, mem_free_fn free)
{
    if (!target)
        return nullptr;
    compiler_context *c = compiler_context_create(alloc, free);
    if (!c)
        return nullptr;
    c->target = target;
    // The target's options replace those made with the context, so compiler_set_option on this
    // context changes the caller's target too. Target and options must outlive the context.
    c->options = target->options;
    return create_on_target(c, text, lengths, count, prelude, prelude_length);
}

void compiler_destroy(compiler_context *c)
{
    if (c)
        context_free(c);
}

int32_t compiler_failure_code(compiler_context *c, const char *step)
{
    if (!ensure_log(c))
        return COMPILER_OUT_OF_MEMORY;
    // Logged errors win over a failed allocation: with both present the result is COMPILER_FAILED
    // and the log is not marked as out of memory.
    if (message_log_error_count(c->log) > 0)
        return COMPILER_FAILED;
    if (c->root.failed) {
        message_log_set_out_of_memory(c->log);
        return COMPILER_OUT_OF_MEMORY;
    }
    message_log_internal_error(c->log, step);
    return COMPILER_FAILED;
}

int32_t compiler_compile(compiler_context *c)
{
    int32_t code = COMPILER_OK;
    ir_context *ir = front_half(c, &code);
    if (!ir)
        return code;
    ir_backend_request q;
    uint32_t pixel_local = frontend_pixel_local_write ? frontend_pixel_local_write(c->frontend) : 0;
    // A pixel-local write switches unsafe math off; without one, or without a front end to ask, it
    // stays on.
    backend_request(c, pixel_local ? 0 : 1, &q);
    q.print_statistics = c->report_statistics != 0;
    q.per_entry_statistics = 1;
    q.workgroup_size = translation_unit_workgroup_size ? translation_unit_workgroup_size(c->unit) : nullptr;
    q.mode = 0;
    ir_backend_result *r = ir_backend_run(ir, &q);
    if (!r || r->status != IR_RESULT_SUCCESS) {
        // The back end destroys its context only when it succeeds.
        ir_context_destroy(ir);
        ir_backend_result_free(r);
        // A back end that failed without a word must not look like a
        // shader without errors.
        return compiler_failure_code(c, "back end");
    }
    // Copied out because the result that holds them is freed next. The IR context is not destroyed
    // here, since a successful back end has done that already.
    memcpy(c->statistics, r->statistics, sizeof(c->statistics));
    ir_backend_result_free(r);
    return COMPILER_OK;
}

ir_context *compiler_compile_passes(compiler_context *c, uint32_t last, int32_t *code)
{
    *code = COMPILER_OK;
    ir_context *ir = front_half(c, code);
    if (!ir)
        return nullptr;
    ir_backend_request q;
    uint32_t pixel_local = frontend_pixel_local_write ? frontend_pixel_local_write(c->frontend) : 0;
    backend_request(c, pixel_local ? 0 : 1, &q);
    q.workgroup_size = translation_unit_workgroup_size ? translation_unit_workgroup_size(c->unit) : nullptr;
    ir_backend_result *r = ir_backend_run_passes(ir, &q, last);
    if (!r || r->status != IR_RESULT_SUCCESS) {
        ir_context_destroy(ir);
        ir_backend_result_free(r);
        *code = compiler_failure_code(c, "back end");
        return nullptr;
    }
    ir_backend_result_free(r);
    return ir;
}

uint64_t compiler_message_text_size(const compiler_context *c)
{
    // Without log text the size is 1, for the lone terminator that compiler_copy_message_text
    // writes in that case.
    return c->log->text ? message_log_text_size(c->log) : 1;
}

uint64_t compiler_copy_message_text(const compiler_context *c, char *destination, uint64_t size)
{
    if (!c->log->text) {
        if (size)
            destination[0] = 0;
        return size ? 1 : 0;
    }
    return message_log_copy_text(c->log, destination, size);
}

int32_t compiler_error_count(const compiler_context *c)
{
    return c->log->text ? message_log_error_count(c->log) : 0;
}

int32_t compiler_warning_count(const compiler_context *c)
{
    return c->log->text ? message_log_warning_count(c->log) : 0;
}

uint32_t compiler_binary_size(const compiler_context *c)
{
    uint64_t bytes = c->output.word_count * 4;
    // A total beyond 32 bits is reported as 0 rather than truncated, and compiler_copy_binary then
    // copies nothing.
    return bytes > UINT32_MAX ? 0 : (uint32_t)bytes;
}

uint32_t compiler_copy_binary(const compiler_context *c, void *destination, uint32_t size)
{
    uint32_t n = compiler_binary_size(c);
    // The smaller size wins: a binary of 100 bytes and a destination of 64 copy 64 bytes and
    // return 64.
    if (size < n)
        n = size;
    if (n)
        memcpy(destination, c->output.words, n);
    return n;
}

int32_t compiler_set_option(compiler_context *c, uint32_t slot, uint32_t value)
{
    return compiler_options_set(c->options, slot, value) ? 0 : COMPILER_FAILED;
}

uint32_t compiler_default_hw_id()
{
    return COMPILER_DEFAULT_HW_ID;
}

// ---- the two-stage path ----

int32_t compiler_compile_to_ir(compiler_context *c, uint8_t **bytes, uint32_t *size)
{
    *bytes = nullptr;
    *size = 0;
    // Option slot 10 selects the two-stage form. When it is 0, the bytes handed out are the
    // finished binary, and compiler_link_stages consults the same slot to know which form it was
    // given.
    if (!compiler_options_get(c->options, 10)) {
        int32_t code = compiler_compile(c);
        if (code != COMPILER_OK)
            return code;
        uint32_t n = compiler_binary_size(c);
        // At least one byte is requested, so an empty binary still gives a non-null pointer. The
        // copy is not part of the context's pool and outlives compiler_destroy.
        uint8_t *copy = (uint8_t *)c->alloc(n ? n : 1);
        if (!copy)
            return COMPILER_OUT_OF_MEMORY;
        compiler_copy_binary(c, copy, n);
        *bytes = copy;
        *size = n;
        return COMPILER_OK;
    }
    int32_t code = COMPILER_OK;
    ir_context *ir = front_half(c, &code);
    if (!ir)
        return code;
    ir_backend_request q;
    backend_request(c, frontend_pixel_local_write && frontend_pixel_local_write(c->frontend) ? 0 : 1, &q);
    // Mode 1 makes the back end leave the module's bytes in r->buffer; the full compile uses 0,
    // and a module that was read back uses 2.
    q.mode = 1;
    ir_backend_result *r = ir_backend_run(ir, &q);
    if (!r || r->status != IR_RESULT_SUCCESS || !r->buffer) {
        // A successful back end has destroyed the IR context, so success without a buffer must not
        // destroy it a second time.
        if (!r || r->status != IR_RESULT_SUCCESS)
            ir_context_destroy(ir);
        ir_backend_result_free(r);
        return COMPILER_FAILED;
    }
    *bytes = r->buffer;
    *size = r->length;
    // Cleared so that freeing the result leaves the bytes alone, which belong to the caller from
    // here on.
    r->buffer = nullptr;
    ir_backend_result_free(r);
    return COMPILER_OK;
}

// Installs a copy of the bytes as the context's output, as if it had been compiled here. Bytes
// after the last whole word are dropped: a size of 10 gives 2 words.
static int32_t take_words(compiler_context *c, const uint8_t *bytes, uint32_t size)
{
    uint64_t count = size / 4;
    uint32_t *words = (uint32_t *)pool_alloc(&c->pool, count ? count * 4 : 4);
    if (!words)
        return COMPILER_OUT_OF_MEMORY;
    memcpy(words, bytes, count * 4);
    c->output.words = words;
    c->output.word_count = count;
    c->output.capacity = count;
    c->output.bit_offset = 0;
    return COMPILER_OK;
}

ir_backend_result *compiler_backend_from_ir(compiler_context *c, ir_context *ir)
{
    ir_backend_request q;
    // The unsafe-math choice travels with the module, because no front end has run here that could
    // be asked.
    backend_request(c, ir->unsafe_math, &q);
    q.mode = 2;
    return ir_backend_run(ir, &q);
}

// Consumes the IR context either way: the back end destroys it on success, this function on
// failure. Callers must not use it afterwards.
static int32_t finish_read_back(compiler_context *c, ir_context *ir)
{
    ir_backend_result *r = compiler_backend_from_ir(c, ir);
    if (!r || r->status != IR_RESULT_SUCCESS) {
        ir_context_destroy(ir);
        ir_backend_result_free(r);
        return 0;
    }
    memcpy(c->statistics, r->statistics, sizeof(c->statistics));
    ir_backend_result_free(r);
    return 1;
}

static void adopt_target(compiler_context *c, ir_context *ir)
{
    // The IR text carried the hardware id it was made for.
    uint32_t hw_id = compiler_options_hw_id(ir->target->options);
    // From here ir->target no longer leads to the options of the module that was read, which is
    // why the id was fetched first.
    ir->target = c->target;
    ir->module->target = c->target;
    compiler_options_set_hw_id(c->options, hw_id);
}

int32_t compiler_link_stages(compiler_context *a, const uint8_t *bytes_a, uint32_t size_a, compiler_context *b,
                             const uint8_t *bytes_b, uint32_t size_b, uint32_t link_flag)
{
    if (!bytes_a || !bytes_b)
        return COMPILER_FAILED;
    uint32_t two_stage = compiler_options_get(a->options, 10);
    // Both contexts must agree on the form, since one binary and one IR module cannot be linked.
    if ((two_stage != 0) != (compiler_options_get(b->options, 10) != 0))
        return COMPILER_FAILED;
    if (!two_stage) {
        // In the one-stage form nothing is linked; each context just receives its own binary.
        int32_t code = take_words(a, bytes_a, size_a);
        return code != COMPILER_OK ? code : take_words(b, bytes_b, size_b);
    }
    if (!ensure_log(a) || !ensure_log(b))
        return COMPILER_OUT_OF_MEMORY;
    // The second module is read only if the first succeeded, so on failure at most ir_a is left to
    // destroy.
    ir_context *ir_a = ir_read_module(bytes_a, size_a, a->alloc, a->free, a->log);
    ir_context *ir_b = ir_a ? ir_read_module(bytes_b, size_b, b->alloc, b->free, b->log) : nullptr;
    if (!ir_a || !ir_b) {
        if (ir_a)
            ir_context_destroy(ir_a);
        release_frontend(a);
        release_frontend(b);
        return COMPILER_FAILED;
    }
    adopt_target(a, ir_a);
    adopt_target(b, ir_b);
    mem_pool *scratch = a->frontend && frontend_scratch_pool ? frontend_scratch_pool(a->frontend) : &a->pool;
    // Runs while both modules are alive and before either is finished, because finishing consumes
    // a module. A result other than 1 counts as failure.
    if (link_optimise_stages(ir_a, ir_b, link_flag, scratch) != 1) {
        ir_context_destroy(ir_a);
        ir_context_destroy(ir_b);
        return COMPILER_FAILED;
    }
    // When this fails, ir_b is already gone and just ir_a remains to be destroyed.
    if (!finish_read_back(b, ir_b)) {
        ir_context_destroy(ir_a);
        return COMPILER_FAILED;
    }
    return finish_read_back(a, ir_a) ? COMPILER_OK : COMPILER_FAILED;
}
