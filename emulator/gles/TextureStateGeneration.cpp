#include "gles/TextureStateGeneration.h"

#include <mutex>

namespace gles {

namespace {
// Groups come and go rarely, and a change seen by every group is rare: one
// lock for the list. Never destroyed, since groups may outlive static
// destruction.
struct Generations {
    std::mutex mutex;
    TextureGeneration* first = nullptr;
};
Generations& generations()
{
    static Generations* const all = new Generations;
    return *all;
}
} // namespace

TextureGeneration::TextureGeneration()
{
    Generations& all = generations();
    std::lock_guard<std::mutex> lock(all.mutex);
    m_next = all.first;
    if (m_next) {
        m_next->m_previous = this;
    }
    all.first = this;
}

TextureGeneration::~TextureGeneration()
{
    Generations& all = generations();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (m_previous) {
        m_previous->m_next = m_next;
    } else {
        all.first = m_next;
    }
    if (m_next) {
        m_next->m_previous = m_previous;
    }
}

void TextureGeneration::moveEverywhere()
{
    Generations& all = generations();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (TextureGeneration* g = all.first; g; g = g->m_next) {
        g->move();
    }
}

__thread HostCommitStamp hostCommitStamp __attribute__((tls_model("initial-exec"))) = {nullptr, nullptr, 0};

} // namespace gles
