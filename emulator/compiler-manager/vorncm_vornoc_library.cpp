#include "VornCM.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace VornCM {

const std::string DRIVER_NAME_PREFIX = "Vorn-";
const std::string REVISION_DELIMITER = "_r";
const std::string PATCH_DELIMITER = "p";
const std::string VERSION_DELIMITER = "-";
const std::string RELEASE_DELIMITER = "rel";
const std::map<std::string, int> coreIDs = {{"Q51", 0}, {"K110", 1}};
const std::string NOT_INIT_ERROR = "Library not initialized successfully. This function is unavailable.";

void report(const std::string& line)
{
    std::cerr << line << std::endl;
}

namespace {

std::runtime_error missing(const char* what, const std::string& delimiter)
{
    return std::runtime_error(std::string(what) + " \"" + delimiter + "\"");
}

} // namespace

Vorncm_vornoc_library::ParsedDriverName::ParsedDriverName(const std::string& driverName)
{
    try {
        parse_driver_name(driverName);
    } catch (const std::exception& e) {
        report("Driver name parse error: \"" + driverName + "\" has an unknown name format: " + e.what());
    }
}

void Vorncm_vornoc_library::ParsedDriverName::parse_driver_name(const std::string& name)
{
    if (name.compare(0, DRIVER_NAME_PREFIX.size(), DRIVER_NAME_PREFIX) != 0) {
        throw missing("Name does not begin with", DRIVER_NAME_PREFIX);
    }
    const size_t r = name.find(REVISION_DELIMITER, DRIVER_NAME_PREFIX.size());
    if (r == std::string::npos) {
        throw missing("Could not find revision delimiter", REVISION_DELIMITER);
    }
    const auto core = coreIDs.find(name.substr(DRIVER_NAME_PREFIX.size(), r - DRIVER_NAME_PREFIX.size()));
    if (core == coreIDs.end()) {
        throw std::runtime_error("Unknown core name");
    }
    core_id = core->second;
    const size_t revisionAt = r + REVISION_DELIMITER.size();
    const size_t p = name.find(PATCH_DELIMITER, revisionAt);
    if (p == std::string::npos) {
        throw missing("Could not find patch delimiter", PATCH_DELIMITER);
    }
    revision = std::stoi(name.substr(revisionAt));
    const size_t dash = name.find(VERSION_DELIMITER, p + PATCH_DELIMITER.size());
    if (dash == std::string::npos) {
        throw missing("Could not find version delimiter", VERSION_DELIMITER);
    }
    patch = std::stoi(name.substr(p + PATCH_DELIMITER.size()));
    const size_t rel = name.find(RELEASE_DELIMITER, dash + VERSION_DELIMITER.size());
    if (rel == std::string::npos) {
        throw missing("Could not find release delimiter", RELEASE_DELIMITER);
    }
    version = std::stoi(name.substr(dash + VERSION_DELIMITER.size()));
    release = std::stoi(name.substr(rel + RELEASE_DELIMITER.size()));
}

bool Vorncm_vornoc_library::ParsedDriverName::before(const ParsedDriverName& other) const
{
    const int mine[] = {core_id, revision, patch, version, release};
    const int theirs[] = {other.core_id, other.revision, other.patch, other.version, other.release};
    return std::lexicographical_compare(theirs, theirs + 5, mine, mine + 5);
}

Vorncm_vornoc_library::Vorncm_vornoc_library(std::string libraryPath) : path(std::move(libraryPath))
{
    handle = dlopen(path.c_str(), RTLD_NOW);
    if (!handle) {
        report("Couldn't load library at " + path);
    } else if (!get_library_functions()) {
        report("Library at " + path + " isn't implemented correctly");
        close();
    } else {
        vornoc_api_version version{};
        fn_get_api_version(&version);
        if (version.major != 1) {
            report("Library at " + path + " has version " + std::to_string(version.major) + "."
                   + std::to_string(version.minor) + "." + std::to_string(version.patch) + ".");
            report("This compiler manager supports library version v1.x.x only. Please upgrade to a later compiler "
                   "manager version.");
            close();
        } else {
            vornoc_capabilities capabilities{};
            if (fn_get_capabilities(&capabilities) != 0) {
                report("Failed to get capabilities for library " + path + ".");
                close();
            } else {
                bool bad = false;
                for (uint32_t i = 0; 2 * i + 1 < capabilities.capability_count; ++i) {
                    if (std::string(capabilities.capabilities[2 * i]) != "flexible_version") {
                        continue;
                    }
                    const char* value = capabilities.capabilities[2 * i + 1];
                    unsigned a = 0, b = 0, c = 0;
                    if (std::sscanf(value, "%u.%u.%u", &a, &b, &c) < 3) {
                        report("Invalid or malformed flexible version specified for library " + path + ".");
                        report(std::string("Version specified: ") + value);
                        bad = true;
                    }
                    if (a != 1 && a != 2 && a != 3) {
                        report("Library at " + path + " uses flexible version " + std::to_string(a) + "."
                               + std::to_string(b) + "." + std::to_string(c) + ".");
                        report("This compiler manager supports flexible versions v1.x.x, v2.x.x and v3.x.x only. "
                               "Please upgrade to a later compiler manager version.");
                        bad = true;
                    }
                }
                fn_release_capabilities(&capabilities);
                if (bad) {
                    close();
                } else {
                    valid = true;
                }
            }
        }
    }
    path_to_driver_name(path);
}

Vorncm_vornoc_library::~Vorncm_vornoc_library()
{
    if (valid) {
        close();
    }
}

void Vorncm_vornoc_library::close()
{
    if (handle) {
        dlclose(handle);
        handle = nullptr;
    }
}

bool Vorncm_vornoc_library::get_library_functions()
{
    fn_get_api_version = reinterpret_cast<vornoc_get_api_version_fn>(dlsym(handle, "vornoc_get_api_version"));
    fn_compile = reinterpret_cast<vornoc_compile_fn>(dlsym(handle, "vornoc_compile"));
    fn_release_outputs = reinterpret_cast<vornoc_release_outputs_fn>(dlsym(handle, "vornoc_release_outputs"));
    fn_get_capabilities = reinterpret_cast<vornoc_get_capabilities_fn>(dlsym(handle, "vornoc_get_capabilities"));
    fn_release_capabilities =
        reinterpret_cast<vornoc_release_capabilities_fn>(dlsym(handle, "vornoc_release_capabilities"));
    return fn_get_api_version && fn_compile && fn_release_outputs && fn_get_capabilities && fn_release_capabilities;
}

void Vorncm_vornoc_library::get_api_version(vornoc_api_version* version)
{
    if (!valid) {
        report(NOT_INIT_ERROR);
        return;
    }
    fn_get_api_version(version);
}

int Vorncm_vornoc_library::compile(vornoc_inputs* inputs, vornoc_outputs* outputs)
{
    if (!valid) {
        report(NOT_INIT_ERROR);
        return 4;
    }
    return fn_compile(inputs, outputs);
}

int Vorncm_vornoc_library::release_compilation_result(vornoc_outputs* outputs)
{
    if (!valid) {
        report(NOT_INIT_ERROR);
        return 4;
    }
    return fn_release_outputs(outputs);
}

int Vorncm_vornoc_library::get_capabilities(vornoc_capabilities* capabilities)
{
    if (!valid) {
        report(NOT_INIT_ERROR);
        return 4;
    }
    return fn_get_capabilities(capabilities);
}

int Vorncm_vornoc_library::release_capabilities(vornoc_capabilities* capabilities)
{
    if (!valid) {
        report(NOT_INIT_ERROR);
        return 4;
    }
    return fn_release_capabilities(capabilities);
}

std::string Vorncm_vornoc_library::driver_name_of(const std::string& path)
{
    std::string name = path;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash + 1 < name.size()) {
        name = name.substr(slash + 1);
    }
    const size_t q = name.find_last_of(".so");
    if (q != std::string::npos && q >= 2) {
        name = name.substr(0, q - 2);
    }
    const size_t lib = name.find("lib");
    if (lib != std::string::npos) {
        name = name.substr(lib + 3);
    }
    return name;
}

void Vorncm_vornoc_library::path_to_driver_name(std::string libraryPath)
{
    driver_name = driver_name_of(libraryPath);
    parsed = ParsedDriverName(driver_name);
}

bool Vorncm_vornoc_library::before(const std::shared_ptr<Vorncm_vornoc_library>& a,
                                   const std::shared_ptr<Vorncm_vornoc_library>& b)
{
    return a->parsed.before(b->parsed);
}

Vorncm_library_manager::Vorncm_library_manager(const std::string& dir) : directory(dir)
{
    std::vector<std::string> paths;
    get_library_paths(directory, paths);
    for (const std::string& path : paths) {
        auto library = std::make_shared<Vorncm_vornoc_library>(path);
        if (library->is_valid()) {
            libraries.push_back(library);
        }
    }
    std::stable_sort(libraries.begin(), libraries.end(), &Vorncm_vornoc_library::before);
}

std::shared_ptr<Vorncm_vornoc_library> Vorncm_library_manager::get_library(const std::string& driver_name,
                                                                           const std::string& path_part) const
{
    for (const auto& library : libraries) {
        if (library->get_driver_name() == driver_name && library->get_path().find(path_part) != std::string::npos) {
            return library;
        }
    }
    return nullptr;
}

std::string Vorncm_library_manager::add_path_separator(std::string text)
{
    if (text.empty() || text.back() != '/') {
        text += '/';
    }
    return text;
}

void Vorncm_library_manager::get_library_paths(const std::string& dir, std::vector<std::string>& paths)
{
    get_libraries_from_directory(add_path_separator(dir) + "openglessl", paths);
}

void Vorncm_library_manager::get_libraries_from_directory(const std::string& dir, std::vector<std::string>& paths)
{
    DIR* listing = opendir(dir.c_str());
    if (!listing) {
        report("Unable to open library directory " + dir);
        return;
    }
    const std::string prefix = add_path_separator(dir);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.find(".so") != std::string::npos) {
            paths.push_back(prefix + name);
        }
    }
    closedir(listing);
}

} // namespace VornCM
