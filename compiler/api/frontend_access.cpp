// What the compiler core reads of the front end's context and unit; the
// core references these weakly, so a build without a front end links.
#include "api/compiler_stages.h"
#include "frontend/frontend.h"
#include "frontend/translation_unit.h"
#include "ir/ir.h"

type_store *frontend_type_store(frontend_context *frontend)
{
    return frontend ? frontend->types : nullptr;
}

mem_pool *frontend_scratch_pool(frontend_context *frontend)
{
    return frontend ? &frontend->scratch : nullptr;
}

uint32_t frontend_pixel_local_write(const frontend_context *frontend)
{
    return frontend && frontend->settings.pixel_local_write ? 1 : 0;
}

// The unit's three counts have the record's layout.
static_assert(sizeof(ir_workgroup_size) == 3 * sizeof(uint64_t), "work-group size layout");

const ir_workgroup_size *translation_unit_workgroup_size(const translation_unit *unit)
{
    return unit && unit->work_group ? reinterpret_cast<const ir_workgroup_size *>(unit->work_group) : nullptr;
}
