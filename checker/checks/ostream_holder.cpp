#include "checker/checks/ostream_holder.h"

namespace check {

OstreamHolder::OstreamHolder(std::ostream* stream)
    : restore([stream](std::streambuf* buffer) { stream->rdbuf(buffer); }),
      saved(nullptr, restore)
{
    saved.reset(stream->rdbuf(rdbuf()));
}

void OstreamHolder::release()
{
    saved.reset();
}

} // namespace check
