// A compiler library for tests: the five vornoc_ exports over no compiler at
// all. Built in variants by compile definitions:
//   STUB_API_MAJOR       interface major version reported (default 1)
//   STUB_FLEXIBLE        "flexible_version" value; STUB_NO_FLEXIBLE leaves it out
//   STUB_EXTRA_CAPS      more key/value strings, comma-separated literals
//   STUB_CORES           {core, revision} pairs
//   STUB_NO_RELEASE_CAPS leaves vornoc_release_capabilities out
// Every compile is accepted unless its source contains the text of the
// environment variable VORN_TEST_COMPILER_REJECT, which gives one error
// "rejected by rule"; VORN_TEST_COMPILER_WARN likewise gives one warning.
// The options of the last compile are kept for the tests to read.
#include "vornoc_interface.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifndef STUB_API_MAJOR
#define STUB_API_MAJOR 1
#endif
#ifndef STUB_FLEXIBLE
#define STUB_FLEXIBLE "3.0.0"
#endif
#ifndef STUB_CORES
#define STUB_CORES {"Vorn-K110", "r0p0"}, {"Vorn-K590", "r2p0"}
#endif

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char* const capabilityStrings[] = {
#ifndef STUB_NO_FLEXIBLE
    "flexible_version", STUB_FLEXIBLE,
#endif
    "compiler_type", "openglessl", "openglessl_version", "100", "openglessl_version", "300",
    "openglessl_version", "310",
#ifdef STUB_EXTRA_CAPS
    STUB_EXTRA_CAPS,
#endif
};

const vornoc_core_entry cores[] = {STUB_CORES};

std::vector<std::string> lastOptions;

char* copy(const char* text)
{
    char* out = new char[std::strlen(text) + 1];
    std::strcpy(out, text);
    return out;
}

char** oneMessage(const char* text)
{
    char** list = new char*[1];
    list[0] = copy(text);
    return list;
}

bool sourceHas(const char* source, const char* variable)
{
    const char* marker = std::getenv(variable);
    return marker && *marker && std::strstr(source, marker);
}

} // namespace

STUB_EXPORT void vornoc_get_api_version(vornoc_api_version* version)
{
    version->major = STUB_API_MAJOR;
    version->minor = 4;
    version->patch = 7;
}

STUB_EXPORT int vornoc_get_capabilities(vornoc_capabilities* capabilities)
{
    const size_t count = sizeof cores / sizeof cores[0];
    capabilities->core_count = uint32_t(count);
    capabilities->cores = new vornoc_core_entry[count];
    std::memcpy(capabilities->cores, cores, sizeof cores);
    capabilities->binary_output_supported = 1;
    capabilities->capability_count = uint32_t(sizeof capabilityStrings / sizeof capabilityStrings[0]);
    capabilities->capabilities = const_cast<const char**>(capabilityStrings);
    return 0;
}

#ifndef STUB_NO_RELEASE_CAPS
STUB_EXPORT int vornoc_release_capabilities(vornoc_capabilities* capabilities)
{
    delete[] capabilities->cores;
    capabilities->cores = nullptr;
    return 0;
}
#endif

STUB_EXPORT int vornoc_compile(vornoc_inputs* inputs, vornoc_outputs* outputs)
{
    if (!inputs || !outputs) {
        return 2;
    }
    std::memset(outputs, 0, sizeof *outputs);
    lastOptions.assign(inputs->options, inputs->options + inputs->option_count);
    if (sourceHas(inputs->source, "VORN_TEST_COMPILER_REJECT")) {
        outputs->error_count = 1;
        outputs->errors = oneMessage("0:1: S0001: rejected by rule");
    }
    if (sourceHas(inputs->source, "VORN_TEST_COMPILER_WARN")) {
        outputs->warning_count = 1;
        outputs->warnings = oneMessage("0:1: W0001: warned by rule");
    }
    outputs->statistics_count = 1;
    outputs->statistics = new vornoc_statistics_entry[1];
    outputs->statistics[0].string_count = 2;
    outputs->statistics[0].strings = new char*[2]{copy("work_registers"), copy("4")};
    outputs->binary_size = 4;
    outputs->binary = new unsigned char[4]{'Q', 'T', 'K', '2'};
    return 0;
}

// Scribbled over before it is freed, so that a caller still reading the
// library's own strings sees garbage even without a memory checker.
void release(char* text)
{
    std::memset(text, '#', std::strlen(text));
    delete[] text;
}

STUB_EXPORT int vornoc_release_outputs(vornoc_outputs* outputs)
{
    for (uint32_t i = 0; i < outputs->error_count; ++i) {
        release(outputs->errors[i]);
    }
    delete[] outputs->errors;
    for (uint32_t i = 0; i < outputs->warning_count; ++i) {
        release(outputs->warnings[i]);
    }
    delete[] outputs->warnings;
    for (uint32_t i = 0; i < outputs->statistics_count; ++i) {
        for (uint32_t j = 0; j < outputs->statistics[i].string_count; ++j) {
            release(outputs->statistics[i].strings[j]);
        }
        delete[] outputs->statistics[i].strings;
    }
    delete[] outputs->statistics;
    delete[] outputs->binary;
    std::memset(outputs, 0, sizeof *outputs);
    return 0;
}

// Test access: the options of the last compile, joined by '|'.
STUB_EXPORT const char* stub_last_options()
{
    static std::string joined;
    joined.clear();
    for (const std::string& option : lastOptions) {
        joined += (joined.empty() ? "" : "|") + option;
    }
    return joined.c_str();
}
