#pragma once
#include <set>
#include <string>

#include "checker/checks/checker.h"

namespace vorn_checker {

// What the command line and the environment ask for.
class Settings {
public:
    // Parses the command line; ends the process on a parse error (status 1)
    // and after --help or --version (status 0).
    Settings(int argc, char** argv);

    std::string getOutput() const { return output; }
    bool getOpen() const { return open; }
    std::string getEmulatorRoot() const { return emulatorRoot; }
    std::set<check::Checker::Check> getChecksToPerform() const { return checks; }

    // "vorn-checker_<date>_<time>.xhtml" for a "YYYY-MM-DDTHH:MM:SSZ" time,
    // with ":" replaced by "-".
    static std::string defaultReportName(const std::string& utcTime);

    // The package root for a program whose /proc/self/exe link reads
    // linkText: its directory followed by "/..".
    static std::string rootFromProgramPath(const std::string& linkText);

private:
    std::string output;
    bool open = true;
    std::string emulatorRoot;
    std::set<check::Checker::Check> checks;
};

} // namespace vorn_checker
