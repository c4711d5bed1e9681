#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "checker/app/open_report.h"
#include "checker/app/settings.h"
#include "checker/app/xhtml_report.h"
#include "checker/checks/checker.h"

namespace {

// Exit statuses besides TCLAP's 1 for a bad command line.
const int REPORT_NOT_MADE = 2;
const int REPORT_NOT_WRITTEN = 3;

bool writeReport(tinyxml2::XMLDocument& report, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::cerr << "Could not write the report to " << path << ": " << std::strerror(errno) << std::endl;
        return false;
    }
    tinyxml2::XMLPrinter printer(file);
    report.Print(&printer);
    bool failed = std::ferror(file) != 0;
    int savedErrno = errno;
    if (std::fclose(file) != 0 && !failed) {
        failed = true;
        savedErrno = errno;
    }
    if (failed)
        std::cerr << "Could not write the report to " << path << ": " << std::strerror(savedErrno) << std::endl;
    return !failed;
}

int run(int argc, char** argv)
{
    vorn_checker::Settings settings(argc, argv);

    check::Checker checker(settings.getChecksToPerform());
    checker.execute(settings.getEmulatorRoot());
    auto overview = checker.makeOverview();
    auto results = checker.makeResults();
    auto features = checker.makeFeatures();

    auto report = vorn_checker::makeXhtmlReport(*overview, *results, *features);
    if (!report)
        return REPORT_NOT_MADE;

    const std::string path = settings.getOutput();
    if (!writeReport(*report, path))
        return REPORT_NOT_WRITTEN;
    std::cout << "Report written to " << path << std::endl;

    if (!settings.getOpen())
        return 0;
    return vorn_checker::openReport(path);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "vorn-checker: " << e.what() << std::endl;
    }
    return REPORT_NOT_MADE;
}
