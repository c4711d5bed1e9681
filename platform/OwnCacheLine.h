#pragma once

namespace platform {

// A value alone on its cache line, padded up to it: for counters that one
// thread writes while other threads read what would otherwise sit next to
// them on every call.
template <class T>
struct alignas(64) OwnCacheLine : T {
    using T::T;
};

} // namespace platform
