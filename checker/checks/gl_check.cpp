/*
 * Loads the emulator library, lets it test the host's OpenGL driver and turns the report into
 * results and a feature comparison. execute loads the library and hands it to checkGL, which looks
 * functions up by name, translates the report through a table of templates, compares architectures
 * and finally passes the emulator's and the driver's names to gl_requirements. Failures on the way
 * become results in the shared results object, and a failed lookup ends the run early with
 * whatever was recorded so far.
 */
#include "checker/checks/gl_check.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "checker/checks/gl_requirements.h"
#include "checker/checks/ostream_holder.h"
#include "checker/checks/utils.h"
#include "emulator/egl/TestResultKey.h"
#include "platform/Shared.h"
#include "platform/SharedLibrary.h"

namespace check {

namespace {

using vorn_emulator::TestResultKey;
using vorn_emulator::TestResults;

const char* const UNSUPPORTED_EMULATOR = "This probably means an unsupported version of the emulator was loaded.";

// Looks a function up; a failure becomes an ERROR result and null. A null
// address without a loader text is not called either.
void* lookup(platform::SharedLibrary* library, const char* name, std::string& error,
             const std::shared_ptr<CheckResults>& results)
{
    void* address = library->getPointer(name, &error);
    if (getErrorAndWriteToResults(results, error, UNSUPPORTED_EMULATOR))
        return nullptr;
    if (!address)
        results->addResult(CheckResults::ERROR, std::string("The emulator library gives no address for ") + name,
                           UNSUPPORTED_EMULATOR);
    return address;
}

// Adds to the set without clearing it, so several lists can be merged and duplicates collapse. A
// null list adds nothing, and null entries are skipped because a std::string cannot be built from
// null.
void copyExtensionNames(const vorn_emulator::ExtensionList* list, gl_requirements::NameSet& into)
{
    if (!list)
        return;
    for (const char* name : *list)
        if (name)
            into.insert(name);
}

// Copies the names of one of the emulator's extension lists; false when the
// getter is missing (already reported).
bool addExtensions(platform::SharedLibrary* library, const char* getterName, std::string& error,
                   const std::shared_ptr<CheckResults>& results, gl_requirements::NameSet& into)
{
    void* address = lookup(library, getterName, error, results);
    if (!address)
        return false;
    // The cast must match the getter's real signature, since a lookup by name checks no types. The
    // names end up as std::string copies, so the set does not depend on the library staying
    // loaded.
    copyExtensionNames(reinterpret_cast<vorn_emulator::GetExtensionsFunction>(address)(), into);
    return true;
}

// Works in three stages: report to results, architecture comparison, feature comparison. The
// library must stay loaded throughout, because the last stage calls into it again for the
// extension lists.
void checkGL(platform::SharedLibrary* library, std::shared_ptr<CheckResults> results,
             std::shared_ptr<Features> features, const std::string& root)
{
    std::string error;
    void* testAddress = lookup(library, "vorn_emulator__test_gl", error, results);
    if (!testAddress)
        return;

    const TestResults* reported = reinterpret_cast<vorn_emulator::TestGlFunction>(testAddress)();
    if (!reported) {
        // Nothing to read; an empty report would pass the driver in silence.
        results->addResult(CheckResults::ERROR, "The emulator library's OpenGL test gave no report",
                           UNSUPPORTED_EMULATOR);
        return;
    }
    // A copy of its own, so the later calls into the library cannot change the report while it is
    // being read.
    const TestResults testReport = *reported;

    // Severity, text prefix and advice for each reported key; the reported value is appended to
    // the prefix. A GLES31_CONTEXT_FAILED entry with value "no context" becomes a WARN reading
    // "OpenGL ES 3.1: no context". Only the 2.0 context failure is an ERROR, the newer versions
    // just warn.
    const std::map<TestResultKey, CheckResults::Result> resultTemplates = {
        {TestResultKey::GLES20_CONTEXT_FAILED, {CheckResults::ERROR, "OpenGL ES 2.0: ", "Higher version of OpenGL required."}},
        {TestResultKey::GLES30_CONTEXT_FAILED, {CheckResults::WARN, "OpenGL ES 3.0: ", "Higher version of OpenGL required."}},
        {TestResultKey::GLES31_CONTEXT_FAILED, {CheckResults::WARN, "OpenGL ES 3.1: ", "Higher version of OpenGL required."}},
        {TestResultKey::GLES32_CONTEXT_FAILED, {CheckResults::WARN, "OpenGL ES 3.2: ", "Higher version of OpenGL required."}},
        {TestResultKey::NO_CONFIG, {CheckResults::ERROR, "", ""}},
        {TestResultKey::CONTEXT_NOT_CURRENT, {CheckResults::ERROR, "", ""}},
        {TestResultKey::HOST_VENDOR, {CheckResults::INFO, "OpenGL Vendor: ", ""}},
        {TestResultKey::HOST_RENDERER, {CheckResults::INFO, "OpenGL Renderer: ", ""}},
        {TestResultKey::HOST_VERSION, {CheckResults::INFO, "OpenGL Version: ", ""}},
        {TestResultKey::HOST_EXTENSIONS, {CheckResults::INFO, "OpenGL Extensions: ", ""}},
        {TestResultKey::TEST_NOT_COMPLETE, {CheckResults::ERROR, "OpenGL check failed becasue: ", ""}},
    };
    for (const auto& [key, value] : testReport) {
        // Keys without a template add no result here. HOST_LIBRARY_ARCHITECTURE is one of them; it
        // is used by the comparison below instead.
        auto row = resultTemplates.find(key);
        if (row != resultTemplates.end())
            results->addResult(row->second.type, row->second.message + value, row->second.resolution);
    }

    try {
        // Evaluated before the report is consulted, so a problem with the emulator's file is
        // recorded even when the library reported no architecture.
        const std::string emulatorArchitecture = getEmulatorArchitectureName(root);
        const std::string& libraryArchitecture = testReport.at(TestResultKey::HOST_LIBRARY_ARCHITECTURE);
        if (emulatorArchitecture != libraryArchitecture)
            results->addResult(CheckResults::WARN,
                               "This emulator's architecture: " + emulatorArchitecture +
                                   " but loaded libGL architecture: " + libraryArchitecture,
                               "");
    } catch (const shared::CantOpenFile& e) {
        results->addResult(CheckResults::ERROR, e.what(), "");
    } catch (const shared::BadFileType& e) {
        results->addResult(CheckResults::ERROR, e.what(), "");
    } catch (const std::out_of_range&) {
        // No architecture reported: the test stopped before it got there.
    }

    const auto featureRequirements = gl_requirements::buildFeatureRequirements();

    // at() throws when either driver text is absent, which skips the whole comparison and leaves
    // the features as they were.
    try {
        const auto hostCapabilities =
            gl_requirements::makeHostCapabilities(testReport.at(TestResultKey::HOST_EXTENSIONS),
                                                  testReport.at(TestResultKey::HOST_VERSION));
        gl_requirements::NameSet emulatorFeatures;
        // The report lists failures, so a missing CONTEXT_FAILED key counts as that OpenGL ES
        // version being available.
        auto absent = [&](TestResultKey key) { return testReport.find(key) == testReport.end(); };
        if (absent(TestResultKey::GLES20_CONTEXT_FAILED)) {
            emulatorFeatures.insert("GL_ES_VERSION_2_0");
            // Returning here skips fillFeatures, so a missing getter yields no features at all
            // rather than a partial list.
            if (!addExtensions(library, "vorn_emulator__get_gles_2_0_extensions", error, results, emulatorFeatures))
                return;
        }
        if (absent(TestResultKey::GLES30_CONTEXT_FAILED)) {
            emulatorFeatures.insert("GL_ES_VERSION_3_0");
            if (!addExtensions(library, "vorn_emulator__get_gles_3_0_extensions", error, results, emulatorFeatures))
                return;
        }
        // Versions 3.1 and 3.2 add only their own name; extension lists are fetched for 2.0 and
        // 3.0.
        if (absent(TestResultKey::GLES31_CONTEXT_FAILED))
            emulatorFeatures.insert("GL_ES_VERSION_3_1");
        if (absent(TestResultKey::GLES32_CONTEXT_FAILED))
            emulatorFeatures.insert("GL_ES_VERSION_3_2");
        gl_requirements::fillFeatures(featureRequirements, emulatorFeatures, hostCapabilities, *features);
    } catch (const std::out_of_range&) {
        // The driver's version or extension text is missing: nothing to compare.
    }
}

} // namespace

GlCheck::GlCheck(bool captureOutput)
    : checkResults(std::make_shared<CheckResults>("gl")), features(std::make_shared<Features>()),
      captureOutput(captureOutput)
{
}

// Gives up only this object's references; whoever took a pointer from a getter keeps the results
// or features alive.
GlCheck::~GlCheck()
{
    features.reset();
    checkResults.reset();
}

void GlCheck::execute(const std::string& root)
{
    ConsoleCapture console(captureOutput);
    // Set before the library is loaded, so it is already in place when the library's code first
    // runs. The final 1 replaces an existing value, and the setting stays in the process after
    // this check ends.
    setenv("VORN_EMULATOR_APP_VERBOSITY", "DEBUG", 1);

    std::string error;
    // Declared after console and therefore destroyed before it, so the console object still exists
    // while the library handle is being destroyed.
    platform::SharedLibrary library(shared::getPlatformLibraryName(LIBVORNEMULATOR_NAME), &error);
    if (library.isValid())
        checkGL(&library, checkResults, features, root);
    else
        checkResults->addResult(CheckResults::ERROR, error, setLibraryPathMessage(root));
}

} // namespace check

