#include "checker/checks/ostream_holder.h"

#include <iostream>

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

ConsoleCapture::ConsoleCapture(bool capture) : out(&std::cout), err(&std::cerr)
{
    if (!capture) {
        out.release();
        err.release();
    }
}

} // namespace check
