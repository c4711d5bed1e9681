#pragma once
#include <GLES3/gl32.h>

namespace gles {

// The per-context GL error slot: the ES error flag, where the first error
// sticks until it is popped, plus the result of the most recent step so
// that an entry point can tell whether its own host call failed.
class IErrorStack {
public:
    virtual ~IErrorStack() {}
    virtual void addCallResult(GLenum result, bool override) = 0;
    virtual GLenum popCallResult() = 0;
    virtual GLenum lastResult() const = 0;

    // The outcome of nearly every desktop call, recorded without a virtual
    // call: a zero result never replaces a stuck error, so only the last
    // step changes.
    void addSuccess() { last = 0; }
    // What lastResult answers, without the virtual call: for the error
    // proxy's inline callers, which have just written it.
    GLenum recordedLast() const { return last; }

protected:
    GLenum last = 0;
};

// Final with an inline pop, so that glGetError on the library's own context
// reads the slot without a call.
class OneElementErrorStack final : public IErrorStack {
public:
    OneElementErrorStack() = default;
    ~OneElementErrorStack() override = default;

    void addCallResult(GLenum result, bool override) override;
    GLenum popCallResult() override
    {
        const GLenum taken = error;
        error = 0;
        last = 0;
        return taken;
    }
    GLenum lastResult() const override;

private:
    GLenum error = 0;
};

} // namespace gles
