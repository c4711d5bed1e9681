#include "checker/app/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <tclap/CmdLine.h>

#include "checker/checks/xml_names.h"
#include "platform/Shared.h"

namespace vorn_checker {

namespace {

std::string packageRoot()
{
    if (const char* root = std::getenv("VORN_CHECKER_EMULATOR_ROOT"))
        return root;
    char link[4096];
    ssize_t length = readlink("/proc/self/exe", link, sizeof link);
    if (length <= 0)
        return "/usr";
    return Settings::rootFromProgramPath(std::string(link, static_cast<size_t>(length)));
}

} // namespace

std::string Settings::defaultReportName(const std::string& utcTime)
{
    std::string name = "vorn-checker_" + utcTime.substr(0, 10) + "_" + utcTime.substr(11, 8) + ".xhtml";
    std::replace(name.begin(), name.end(), ':', '-');
    return name;
}

std::string Settings::rootFromProgramPath(const std::string& linkText)
{
    size_t separator = linkText.find_last_of("/\\");
    return linkText.substr(0, separator) + "/..";
}

Settings::Settings(int argc, char** argv)
{
    emulatorRoot = packageRoot();
    const std::string defaultName = defaultReportName(shared::getUtcTime());

    TCLAP::CmdLine cmd("vorn-checker runs various checks to verify if all the requirements are met to "
                       "successfully run Vorn OpenGL ES Emulator.",
                       '=', check::CHECKER_VERSION);
    TCLAP::ValueArg<std::string> outputArg("o", "output", "Write report to <file>. Default '" + defaultName + "'.",
                                           false, defaultName, "file", cmd);
    TCLAP::SwitchArg noOpenArg("n", "no-open", "Do not open then report afterwards.", cmd, true);
    TCLAP::SwitchArg qovArg("m", "qov", "Check if the Vorn Offline Compiler is available.", cmd, false);
    TCLAP::SwitchArg headerArg("H", "header", "Check if the default headers are compatible with ours.", cmd, false);
    TCLAP::SwitchArg glArg("g", "gl", "Check if libGL is loaded and is suitable.", cmd, false);
    TCLAP::SwitchArg environmentArg("E", "environment", "Check the enviroment variables.", cmd, false);
    TCLAP::SwitchArg glesAndEglArg("e", "gles-and-egl", "Check if libGLESv2 and libEGL are loaded and correct versions.",
                                   cmd, false);
    TCLAP::SwitchArg allArg("a", "all", "Perform all checks. Default if no individual checks are specified.", cmd,
                            false);
    cmd.parse(argc, argv);

    output = outputArg.getValue();
    open = noOpenArg.getValue();

    using Check = check::Checker::Check;
    const std::pair<const TCLAP::SwitchArg*, Check> switches[] = {
        {&qovArg, Check::QOV},
        {&headerArg, Check::HEADER},
        {&glArg, Check::GL},
        {&environmentArg, Check::ENVIRONMENT},
        {&glesAndEglArg, Check::GLES_AND_EGL},
    };
    for (const auto& [arg, id] : switches)
        if (arg->isSet())
            checks.insert(id);
    if (allArg.isSet() || checks.empty())
        for (const auto& entry : switches)
            checks.insert(entry.second);
}

} // namespace vorn_checker
