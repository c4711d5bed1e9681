#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>

namespace check {

// Redirects one standard stream object into this string stream for as long
// as it lives; the stream gets its own buffer back on release() or at
// destruction, whichever comes first. The captured text is never read.
class OstreamHolder : public std::ostringstream {
public:
    explicit OstreamHolder(std::ostream* stream);
    ~OstreamHolder() override = default;
    OstreamHolder(const OstreamHolder&) = delete;
    OstreamHolder& operator=(const OstreamHolder&) = delete;

    // Gives the stream its buffer back now; does nothing the second time.
    void release();

private:
    std::function<void(std::streambuf*)> restore;
    std::unique_ptr<std::streambuf, std::function<void(std::streambuf*)>> saved;
};

// What a check that captures its console output holds while it runs:
// standard output and standard error both redirected when capture is on,
// both left alone when it is off.
class ConsoleCapture {
public:
    explicit ConsoleCapture(bool capture);

private:
    OstreamHolder out;
    OstreamHolder err;
};

} // namespace check
