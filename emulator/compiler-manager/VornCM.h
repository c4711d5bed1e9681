/*
 * Declares the layers that turn a directory of compiler libraries into a numbered catalogue of
 * compilers. Vorncm_library_manager yields shared library objects, and Vorncm_compiler_manager
 * asks each for its capabilities and creates one Vorncm_internal_compiler per compiler type and
 * accepted core. A compile request goes from the catalogue index to the entry, which checks it,
 * builds the option list and calls its library. Each entry holds a share of its library, so the
 * library manager can go away once the catalogue is built.
 */
#pragma once
#include "vorncm.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VornCM {

extern const std::string DRIVER_NAME_PREFIX;
extern const std::string REVISION_DELIMITER;
extern const std::string PATCH_DELIMITER;
extern const std::string VERSION_DELIMITER;
extern const std::string RELEASE_DELIMITER;
extern const std::map<std::string, int> coreIDs;
extern const std::string NOT_INIT_ERROR;
// A core whose reported name occurs inside one of these names gets no catalogue entry.
extern const std::vector<std::string> blacklisted_vorn_cores;
// Maps the core name a library reports to the name shown to callers; a name without a row is shown
// unchanged.
extern const std::map<std::string, std::string> vorn_core_name_translator;
// These names are probed one by one when a library reports no extension text for the type.
extern const std::vector<std::string> default_openglessl_extensions;
extern const std::vector<std::string> default_opencl_extensions;

// One line on standard error, flushed at once.
void report(const std::string& line);

// One compiler library file, opened, bound and checked.
class Vorncm_vornoc_library {
public:
    // The numbers start at -1, which keeps an unset part distinct from a real 0.
    struct ParsedDriverName {
        int core_id = -1;
        int revision = -1;
        int patch = -1;
        int version = -1;
        int release = -1;

        ParsedDriverName() = default;
        explicit ParsedDriverName(const std::string& driverName);
        void parse_driver_name(const std::string& driverName);
        bool before(const ParsedDriverName& other) const;
    };

    explicit Vorncm_vornoc_library(std::string path);
    ~Vorncm_vornoc_library();
    // A copy would hold the same handle as the original, so libraries are passed around by
    // shared_ptr instead.
    Vorncm_vornoc_library(const Vorncm_vornoc_library&) = delete;
    Vorncm_vornoc_library& operator=(const Vorncm_vornoc_library&) = delete;

    void get_api_version(vornoc_api_version* version);
    // 0 means the library ran; Vorncm_internal_compiler::compile turns codes 1 to 4 into messages.
    int compile(vornoc_inputs* inputs, vornoc_outputs* outputs);
    int release_compilation_result(vornoc_outputs* outputs);
    // Non-zero means failure. After a success the caller copies what it needs and then calls
    // release_capabilities.
    int get_capabilities(vornoc_capabilities* capabilities);
    int release_capabilities(vornoc_capabilities* capabilities);
    bool get_library_functions();

    bool is_valid() const { return valid; }
    const std::string& get_driver_name() const { return driver_name; }
    const std::string& get_path() const { return path; }
    const ParsedDriverName& get_parsed_driver_name() const { return parsed; }

    static bool before(const std::shared_ptr<Vorncm_vornoc_library>& a, const std::shared_ptr<Vorncm_vornoc_library>& b);
    // The driver name of a library file path, without parsing it.
    static std::string driver_name_of(const std::string& path);

private:
    void path_to_driver_name(std::string path);
    void close();

    std::string driver_name;
    ParsedDriverName parsed;
    std::string path;
    void* handle = nullptr;
    vornoc_get_api_version_fn fn_get_api_version = nullptr;
    vornoc_compile_fn fn_compile = nullptr;
    vornoc_release_outputs_fn fn_release_outputs = nullptr;
    vornoc_get_capabilities_fn fn_get_capabilities = nullptr;
    vornoc_release_capabilities_fn fn_release_capabilities = nullptr;
    bool valid = false;
};

// Finds, loads and orders the libraries of a compiler-manager directory.
class Vorncm_library_manager {
public:
    explicit Vorncm_library_manager(const std::string& directory);
    // Returns a copy of the list, so the caller's shares keep the libraries alive after this
    // manager is destroyed.
    std::vector<std::shared_ptr<Vorncm_vornoc_library>> get_all_libraries() const { return libraries; }
    std::shared_ptr<Vorncm_vornoc_library> get_library(const std::string& driver_name,
                                                       const std::string& path_part) const;

private:
    static std::string add_path_separator(std::string text);
    static void get_libraries_from_directory(const std::string& directory, std::vector<std::string>& paths);
    static void get_library_paths(const std::string& directory, std::vector<std::string>& paths);

    std::vector<std::shared_ptr<Vorncm_vornoc_library>> libraries;
    std::string directory;
};

// One pair of a library and a core for one compiler type.
class Vorncm_internal_compiler {
public:
    Vorncm_internal_compiler(unsigned int apiMajor, unsigned int apiMinor, unsigned int apiPatch, int flexMajor,
                             int flexMinor, int flexPatch, std::string driverName, std::string rawCoreName,
                             std::string coreRevision, std::string apiName, std::vector<unsigned int> apiVersions,
                             std::string extensions, bool binaryOutput, bool prerotate, bool undefine,
                             std::shared_ptr<Vorncm_vornoc_library> library);

    // The returned pointers refer to strings inside this entry and last as long as the entry does.
    const char* get_driver_name() const { return driver_name.c_str(); }
    const char* get_core_name() const { return core_name.c_str(); }
    const char* get_core_revision() const { return core_revision.c_str(); }
    const char* get_api_name() const { return api_name.c_str(); }
    unsigned int get_highest_api_version() const;
    bool is_binary_output_supported() const { return binary_output_supported; }
    bool is_prerotate_supported() const { return prerotate_supported; }
    bool is_undefine_supported() const { return undefine_supported; }
    // Not const: the first call on an entry without extension text runs a series of test
    // compilations and stores the outcome.
    const char* get_extensions();
    // A null text filter accepts everything, and the core name is compared in its display form.
    // binaryOutput is the text "true" or "false"; other text matches nothing.
    bool matches(const char* driverName, const char* coreName, const char* coreRevision, const char* apiName,
                 const char* binaryOutput, unsigned int minApiVersion) const;
    // Returns true when the library ran, even if the source had errors, so callers must look at
    // error_count too.
    bool compile(vornoc_outputs* outputs, const char* source, const char* shader_type, const char** kernel_names,
                 int kernel_count, bool binary_output, bool prerotate, char** defines, int define_count);

    static void copy_compiler_outputs(vornoc_outputs* destination, const vornoc_outputs* source);
    static void string_copy(const char** destination, const char* text);
    // Frees with delete[] what copy_compiler_outputs allocated. The fields are not reset, so call
    // it once per result.
    static void release_compiler_outputs(vornoc_outputs* outputs);
    static std::string get_core_display_name(const std::string& coreName);
    static bool parse_core_name(const std::string& coreName, unsigned int* number);
    static bool parse_core_revision(const std::string& revision, unsigned int* numbers);
    // Orders higher core numbers first, then higher revisions.
    static bool before(const Vorncm_internal_compiler& a, const Vorncm_internal_compiler& b);

private:
    unsigned int api_major, api_minor, api_patch;
    int flexible_major, flexible_minor, flexible_patch;
    std::string driver_name;
    // Display name, used for filters and sorting; raw_core_name is the spelling handed back to the
    // library.
    std::string core_name;
    std::string raw_core_name;
    std::string core_revision;
    std::string api_name;
    std::vector<unsigned int> api_versions;
    std::string extensions;
    // True once extensions holds its final text, which may be empty after probing.
    bool extensions_known;
    bool binary_output_supported;
    bool prerotate_supported;
    bool undefine_supported;
    std::shared_ptr<Vorncm_vornoc_library> library;
};

class Vorncm_compiler_manager {
public:
    explicit Vorncm_compiler_manager(std::string directory);

    void get_compilers(unsigned int** ids, unsigned int* count, const char* driver_name, const char* core_name,
                       const char* core_revision, const char* api_name, const char* binary_output,
                       unsigned int min_api_version) const;
    // Throws std::out_of_range for an index past the end.
    Vorncm_internal_compiler& at(unsigned int index) { return compilers.at(index); }
    size_t size() const { return compilers.size(); }

private:
    void load_compilers(std::string directory);

    // An entry's position is its public id, so the order must not change after construction.
    std::vector<Vorncm_internal_compiler> compilers;
};

} // namespace VornCM
