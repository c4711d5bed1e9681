// The target's code-generator callback: the code generator, then the output
// container of what it leaves. The two floors meet here, at the top, so
// that the code generator never calls up into the library's output.
#include "api/qtk2_builder.h"
#include "codegen/cg_driver.h"
#include "ir/ir_target.h"

int32_t codegen_target_entry(mem_pool *pool, message_log *log, uint64_t context_word, ir_target *target,
                             ir_module *module, word_stream *out_stream, compiler_options *options)
{
    (void)context_word;
    if (!codegen_run(pool, log, target, module, out_stream, options, 0, nullptr, nullptr))
        return 0;
    return qtk2_build_output(pool, log, out_stream, module) ? 1 : 0;
}
