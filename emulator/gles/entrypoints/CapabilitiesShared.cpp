#include "gles/entrypoints/CapabilitiesShared.h"

namespace gles {

namespace {

const CapabilityEntry CAPABILITIES[] = {
    {GL_PRIMITIVE_RESTART_FIXED_INDEX, IGlesContext::MODE_PRIMITIVE_RESTART_FIXED_INDEX, DESKTOP_PRIMITIVE_RESTART},
    {GL_CULL_FACE, IGlesContext::MODE_CULL_FACE, GL_CULL_FACE},
    {GL_BLEND, IGlesContext::MODE_BLEND, GL_BLEND},
    {GL_DITHER, IGlesContext::MODE_DITHER, GL_DITHER},
    {GL_STENCIL_TEST, IGlesContext::MODE_STENCIL_TEST, GL_STENCIL_TEST},
    {GL_DEPTH_TEST, IGlesContext::MODE_DEPTH_TEST, GL_DEPTH_TEST},
    {GL_SCISSOR_TEST, IGlesContext::MODE_SCISSOR_TEST, GL_SCISSOR_TEST},
    {GL_POLYGON_OFFSET_FILL, IGlesContext::MODE_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_FILL},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, IGlesContext::MODE_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_COVERAGE},
    {GL_SAMPLE_COVERAGE, IGlesContext::MODE_SAMPLE_COVERAGE, GL_SAMPLE_COVERAGE},
    {GL_RASTERIZER_DISCARD, IGlesContext::MODE_RASTERIZER_DISCARD, GL_RASTERIZER_DISCARD},
    {GL_SAMPLE_MASK, IGlesContext::MODE_SAMPLE_MASK, GL_SAMPLE_MASK},
    {GL_SAMPLE_SHADING, IGlesContext::MODE_SAMPLE_SHADING, GL_SAMPLE_SHADING},
};

} // namespace

const CapabilityEntry* findCapability(GLenum cap)
{
    for (const CapabilityEntry& entry : CAPABILITIES) {
        if (entry.cap == cap)
            return &entry;
    }
    return nullptr;
}

} // namespace gles
