#include "checker/checks/qov_check.h"

#include "checker/checks/ostream_holder.h"
#include "checker/checks/utils.h"
#include "emulator/egl/TestResultKey.h"
#include "platform/Shared.h"
#include "platform/SharedLibrary.h"

namespace check {

QovCheck::QovCheck(bool captureOutput)
    : checkResults(std::make_shared<CheckResults>("qov")), captureOutput(captureOutput)
{
}

void QovCheck::execute(const std::string& root)
{
    ConsoleCapture console(captureOutput);

    std::string loadError;
    platform::SharedLibrary library(shared::getPlatformLibraryName(LIBVORNEMULATOR_NAME), &loadError);
    if (!library.isValid()) {
        checkResults->addResult(CheckResults::ERROR, loadError, setLibraryPathMessage(root));
        return;
    }
    const char* const unsupported = "This probably means an unsupported version of the emulator was loaded.";
    const char* const symbol = "vorn_emulator__get_vorn_shader_compiler_name";
    std::string lookupError;
    void* address = library.getPointer(symbol, &lookupError);
    if (getErrorAndWriteToResults(checkResults, lookupError, unsupported))
        return;
    // A symbol whose value is null comes without a loader text; it cannot be
    // called, and the run still owes its one result.
    if (!address) {
        checkResults->addResult(CheckResults::ERROR,
                                std::string("The emulator library gives no address for ") + symbol, unsupported);
        return;
    }
    auto getName = reinterpret_cast<vorn_emulator::GetShaderCompilerNameFunction>(address);
    const char* name = getName();
    if (!name)
        checkResults->addResult(CheckResults::ERROR, "No Vorn shader compiler found",
                                "Try setting VORN_EMULATOR_COMPILER_MANAGER_PATH");
    else
        checkResults->addResult(CheckResults::INFO, "Shader compiler found: " + std::string(name), "");
}

} // namespace check
