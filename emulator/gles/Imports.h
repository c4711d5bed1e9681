#pragma once
#include <memory>
#include <string>

class GLApiInterface;

namespace gles {

// The process's one desktop GL library and the native proxy over it. The
// library is opened on first demand and stays loaded until the process ends.
class GLES30Imports {
public:
    // The one native proxy, built on first use; never empty (without a
    // library every desktop function counts as missing).
    static std::shared_ptr<GLApiInterface> getNativeLibraryHandle();
    // Absolute path of the file that provides glGetError through the opened
    // library; empty when none opened or it lacks glGetError.
    static std::string getNativeLibraryFilename();
    // Drops the process's reference to the proxy; the library stays open.
    static void releaseNativeLibrary();
};

} // namespace gles
