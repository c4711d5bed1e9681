/*
 * Builds the compiler catalogue from the libraries' reported capabilities, filters it, and runs
 * compilations for its entries. load_compilers creates the entries library by library and sorts
 * each library's group, after which the positions serve as ids. An entry's compile checks the
 * request against the entry's type, version and extensions, calls the library, and copies the
 * result into memory that release_compiler_outputs can free. get_extensions uses that same compile
 * to find out which extensions work when the library did not say.
 */
#include "VornCM.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VornCM {

// Compared with the core names as the libraries report them, before translation.
const std::vector<std::string> blacklisted_vorn_cores = {"Vorn-Q31", "Vorn-K140", "Vorn-K190"};

const std::map<std::string, std::string> vorn_core_name_translator = {
    {"k11x", "Vorn-K110"}, {"k13x", "Vorn-K130"}, {"k31x", "Vorn-K310"}, {"k34x", "Vorn-K340"},
    {"k51x", "Vorn-K510"}, {"k54x", "Vorn-K540"}, {"k57x", "Vorn-K570"}, {"k59x", "Vorn-K590"},
};

// Probing keeps this order, so it is also the order of the names in the resulting text.
const std::vector<std::string> default_openglessl_extensions = {
    "GL_ZRV_shader_framebuffer_fetch", "GL_ZRV_shader_framebuffer_fetch_depth_stencil",
    "GL_EXT_shader_pixel_local_storage", "GL_EXT_shader_texture_lod", "GL_EXT_shadow_samplers",
    "GL_OES_EGL_image_external", "GL_OES_gpu_shader5", "GL_OES_standard_derivatives", "GL_OES_texture_3D",
    "GL_OES_texture_buffer", "GL_OES_texture_cube_map_array", "GL_ANDROID_extension_pack_es31a",
    "GL_KHR_blend_equation_advanced", "GL_OES_sample_variables", "GL_OES_shader_image_atomic",
    "GL_OES_shader_multisample_interpolation", "GL_OES_texture_storage_multisample_2d_array",
    "GL_EXT_geometry_shader", "GL_EXT_gpu_shader5", "GL_EXT_primitive_bounding_box", "GL_EXT_shader_io_blocks",
    "GL_EXT_tessellation_shader", "GL_EXT_texture_buffer", "GL_EXT_texture_cube_map_array",
};

const std::vector<std::string> default_opencl_extensions = {
    "cl_khr_global_int32_base_atomics", "cl_khr_global_int32_extended_atomics", "cl_khr_local_int32_base_atomics",
    "cl_khr_local_int32_extended_atomics", "cl_khr_byte_addressable_store", "cl_khr_fp64",
    "cl_khr_int64_base_atomics", "cl_khr_int64_extended_atomics", "cl_khr_fp16", "cl_khr_gl_sharing", "cl_khr_icd",
    "cl_khr_egl_event", "cl_khr_egl_image", "cl_zrv_core_id", "cl_zrv_printf", "cl_zrv_thread_limit_hint",
    "cl_khr_3d_image_writes",
};

namespace {

// A shader type outside this list is rejected before any library is called.
const char* const SHADER_TYPES[] = {"fragment", "vertex", "compute", "geometry", "tessellation_control",
                                    "tessellation_evaluation", "kernel"};

bool same(const char* filter, const std::string& value)
{
    return !filter || value == filter;
}

char** copyStrings(char* const* source, uint32_t count)
{
    // Zero-initialised, because string_copy leaves a slot alone when the source text is null; the
    // slot then stays null and can still be passed to delete[].
    char** copy = new char*[count]();
    for (uint32_t i = 0; i < count; ++i) {
        Vorncm_internal_compiler::string_copy(const_cast<const char**>(&copy[i]), source[i]);
    }
    return copy;
}

// Counterpart of copyStrings. Accepts a null array, which is what an output without errors or
// warnings holds.
void freeStrings(char** strings, uint32_t count)
{
    if (!strings) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        delete[] strings[i];
    }
    delete[] strings;
}

} // namespace

// Members are initialised in the order the class declares them. core_name comes before
// raw_core_name, so the raw name is translated before it is moved away, and extensions comes
// before extensions_known, which tests the member just filled.
Vorncm_internal_compiler::Vorncm_internal_compiler(unsigned int apiMajor, unsigned int apiMinor, unsigned int apiPatch,
                                                   int flexMajor, int flexMinor, int flexPatch, std::string driverName,
                                                   std::string rawCoreName, std::string coreRevision,
                                                   std::string apiName, std::vector<unsigned int> apiVersions,
                                                   std::string extensionText, bool binaryOutput, bool prerotate,
                                                   bool undefine, std::shared_ptr<Vorncm_vornoc_library> lib)
    : api_major(apiMajor), api_minor(apiMinor), api_patch(apiPatch), flexible_major(flexMajor),
      flexible_minor(flexMinor), flexible_patch(flexPatch), driver_name(std::move(driverName)),
      core_name(get_core_display_name(rawCoreName)), raw_core_name(std::move(rawCoreName)),
      core_revision(std::move(coreRevision)), api_name(std::move(apiName)), api_versions(std::move(apiVersions)),
      extensions(std::move(extensionText)), extensions_known(!extensions.empty()),
      binary_output_supported(binaryOutput), prerotate_supported(prerotate), undefine_supported(undefine),
      library(std::move(lib))
{
}

unsigned int Vorncm_internal_compiler::get_highest_api_version() const
{
    // Libraries may list versions in any order, hence the search for the largest. An empty list
    // gives 0.
    return api_versions.empty() ? 0 : *std::max_element(api_versions.begin(), api_versions.end());
}

bool Vorncm_internal_compiler::matches(const char* driverName, const char* coreName, const char* coreRevision,
                                       const char* apiName, const char* binaryOutput, unsigned int minApiVersion) const
{
    if (!same(driverName, driver_name) || !same(coreName, core_name) || !same(coreRevision, core_revision)
        || !same(apiName, api_name)) {
        return false;
    }
    // A null binaryOutput skips this filter. "false" selects compilers without binary output, not
    // all of them.
    if (binaryOutput) {
        if (std::strcmp(binaryOutput, "false") == 0) {
            if (binary_output_supported) {
                return false;
            }
        } else if (std::strcmp(binaryOutput, "true") == 0) {
            if (!binary_output_supported) {
                return false;
            }
        } else {
            return false;
        }
    }
    // A minimum of 0 also accepts an entry with no versions, whose highest version is 0.
    return get_highest_api_version() >= minApiVersion;
}

std::string Vorncm_internal_compiler::get_core_display_name(const std::string& coreName)
{
    // A name missing from the table is returned as it is, so new cores still get an entry.
    const auto row = vorn_core_name_translator.find(coreName);
    return row == vorn_core_name_translator.end() ? coreName : row->second;
}

namespace {

// Gives 0 when the text does not start with a number, so an odd name sorts low instead of failing.
unsigned int leadingNumber(const std::string& text)
{
    unsigned int value = 0;
    return std::sscanf(text.c_str(), "%u", &value) == 1 ? value : 0;
}

} // namespace

// Gets the number used for sorting from a display name. "Vorn-K310" skips to just after the dash,
// then over the K, and reads 310. An untranslated name such as "k99x" is used up by the
// five-character scan and gives 0. The result is true whatever the text.
bool Vorncm_internal_compiler::parse_core_name(const std::string& coreName, unsigned int* number)
{
    size_t pos = 0;
    while (pos < coreName.size() && pos < 5) {
        if (coreName[pos++] == '-') {
            break;
        }
    }
    if (pos < coreName.size() && coreName[pos] == 'K') {
        ++pos;
    }
    *number = pos < coreName.size() ? leadingNumber(coreName.substr(pos, 3)) : 0;
    return true;
}

// Splits a revision into four numbers for sorting. "r1p2_3rel4" gives 1, 2, 3, 4: one digit after
// r, one after p, then the tail "3rel4" gives the number before the first d or r and the digit
// after the first v or l. Parsing stops at the first missing part and the rest stays 0, so "r1p2"
// gives 1, 2, 0, 0. The result is true in each case.
bool Vorncm_internal_compiler::parse_core_revision(const std::string& revision, unsigned int* numbers)
{
    // All four are cleared first, since the early returns below rely on it.
    numbers[0] = numbers[1] = numbers[2] = numbers[3] = 0;
    size_t pos = 0;
    while (pos < revision.size() && pos < 2) {
        if (revision[pos++] == 'r') {
            break;
        }
    }
    if (pos >= revision.size()) {
        return true;
    }
    numbers[0] = leadingNumber(revision.substr(pos, 1));
    ++pos;
    if (pos >= revision.size() || revision[pos] != 'p') {
        return true;
    }
    ++pos;
    if (pos >= revision.size()) {
        return true;
    }
    numbers[1] = leadingNumber(revision.substr(pos, 1));
    ++pos;
    if (pos >= revision.size()) {
        return true;
    }
    if (revision[pos] != '_') {
        return true;
    }
    ++pos;
    if (pos >= revision.size()) {
        return true;
    }
    // Six characters are enough for a tail like "12dev5", which gives 12 and 5.
    const std::string tail = revision.substr(pos, 6);
    const size_t dr = tail.find_first_of("dr");
    // Without a d or r the position is npos, and substr then takes the whole tail.
    numbers[2] = leadingNumber(tail.substr(0, dr));
    const size_t vl = tail.find_first_of("vl");
    const size_t at = vl == std::string::npos ? 0 : vl + 1;
    numbers[3] = at < tail.size() ? leadingNumber(tail.substr(at, 1)) : 0;
    return true;
}

bool Vorncm_internal_compiler::before(const Vorncm_internal_compiler& a, const Vorncm_internal_compiler& b)
{
    // Slot 0 holds the core number and slots 1 to 4 the revision, so the core decides first and
    // the revision breaks ties.
    unsigned int ka[5] = {};
    unsigned int kb[5] = {};
    parse_core_name(a.core_name, &ka[0]);
    parse_core_name(b.core_name, &kb[0]);
    parse_core_revision(a.core_revision, &ka[1]);
    parse_core_revision(b.core_revision, &kb[1]);
    // The arguments are swapped to get descending order: K570 comes before K310. Equal keys give
    // false both ways, as a sort comparison requires.
    return std::lexicographical_compare(kb, kb + 5, ka, ka + 5);
}

// Allocates with new[], so the copy must be freed with delete[]. On a null argument the
// destination is not written.
void Vorncm_internal_compiler::string_copy(const char** destination, const char* text)
{
    if (!destination || !text) {
        report("Compiler Manager Error: NULL inputs to string_copy.");
        return;
    }
    // The copy includes the terminating zero.
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    *destination = copy;
}

// Deep copy, so that the result no longer depends on the library's memory. Pointers whose count is
// 0 are not assigned, so the destination must be zeroed beforehand, as compile does.
void Vorncm_internal_compiler::copy_compiler_outputs(vornoc_outputs* destination, const vornoc_outputs* source)
{
    destination->statistics_count = source->statistics_count;
    if (source->statistics_count) {
        // The entries start zeroed, so a pointer is null until its strings have been copied.
        destination->statistics = new vornoc_statistics_entry[source->statistics_count]();
        for (uint32_t i = 0; i < source->statistics_count; ++i) {
            destination->statistics[i].string_count = source->statistics[i].string_count;
            destination->statistics[i].strings =
                copyStrings(source->statistics[i].strings, source->statistics[i].string_count);
        }
    }
    destination->binary_size = source->binary_size;
    if (source->binary_size) {
        destination->binary = new unsigned char[source->binary_size];
        std::memcpy(destination->binary, source->binary, source->binary_size);
    }
    destination->error_count = source->error_count;
    if (source->error_count) {
        destination->errors = copyStrings(source->errors, source->error_count);
    }
    destination->warning_count = source->warning_count;
    if (source->warning_count) {
        destination->warnings = copyStrings(source->warnings, source->warning_count);
    }
}

// Frees exactly what copy_compiler_outputs allocated; a zeroed structure passes through without
// effect. Pointers and counts keep their values, so a second call on the same structure would free
// the memory again.
void Vorncm_internal_compiler::release_compiler_outputs(vornoc_outputs* outputs)
{
    if (outputs->statistics) {
        for (uint32_t i = 0; i < outputs->statistics_count; ++i) {
            freeStrings(outputs->statistics[i].strings, outputs->statistics[i].string_count);
        }
        delete[] outputs->statistics;
    }
    // The size decides here, matching the copy, which allocates a binary only for a non-zero size.
    if (outputs->binary_size) {
        delete[] outputs->binary;
    }
    freeStrings(outputs->errors, outputs->error_count);
    freeStrings(outputs->warnings, outputs->warning_count);
}

// Checks the request, builds a flat key and value option list, runs the library and copies its
// result. Each rejected request reports one message and returns false with outputs zeroed.
bool Vorncm_internal_compiler::compile(vornoc_outputs* outputs, const char* source, const char* shader_type,
                                       const char** kernel_names, int kernel_count, bool binary_output,
                                       bool prerotate, char** defines, int define_count)
{
    // Done before any check, so a caller can release outputs after a failure as well.
    if (outputs) {
        std::memset(outputs, 0, sizeof *outputs);
    }
    if (!outputs || !source || !shader_type) {
        report("Compiler Manager Error: NULL inputs passed to compile function.");
        return false;
    }
    const std::string type = shader_type;
    if (std::find(std::begin(SHADER_TYPES), std::end(SHADER_TYPES), type) == std::end(SHADER_TYPES)) {
        report("Compiler Manager Error: Unknown shader type: " + type + ".");
        return false;
    }
    const bool kernel = type == "kernel";
    if (kernel) {
        if (api_name == "openglessl") {
            report("Compiler Manager Error: Only OpenCL compilers can compile kernels.");
            return false;
        }
        // The option list size below multiplies kernel_count by two, which relies on it being
        // positive here.
        if (kernel_count <= 0) {
            report("Compiler Manager Error: Must specify at least one kernel name when compiling using an OpenCL "
                   "compiler.");
            return false;
        }
    } else {
        if (api_name != "openglessl") {
            report("Compiler Manager Error: Shader type " + type + " can only be compiled using an OpenGL ES compiler.");
            return false;
        }
        // Versions are numbers such as 300, 310 or 320, so above 309 means OpenGL ES 3.1 or later.
        const bool es31 = get_highest_api_version() > 309;
        if (type == "compute" && !es31) {
            report("Compiler Manager Error: Compiler must support OpenGL ES 3.1 to use compute shaders.");
            return false;
        }
        if (type == "geometry" || type == "tessellation_control" || type == "tessellation_evaluation") {
            const bool geometry = type == "geometry";
            const std::string extension = geometry ? "GL_EXT_geometry_shader" : "GL_EXT_tessellation_shader";
            const std::string kind = geometry ? "geometry" : "tessellation";
            if (!es31) {
                report("Compiler Manager Error: Compiler must support OpenGL ES 3.1 and extension " + extension
                       + " to use " + kind + " shaders.");
                return false;
            }
            // This may start the probing in get_extensions, which calls compile again. Probes use
            // only fragment shaders and kernels, which do not reach this branch, so there is no
            // endless recursion.
            if (std::string(get_extensions()).find(extension) == std::string::npos) {
                report("Compiler Manager Error: Compiler must support extension " + extension + " to use " + kind
                       + " shaders.");
                return false;
            }
        } else if (kernel_count != 0) {
            report("Compiler Manager Error: Cannot specify a shader name when compiling using an OpenGL ES compiler.");
            return false;
        }
    }
    if (prerotate && !prerotate_supported) {
        report("Compiler Manager Error: Compiler does not support prerotate.");
        return false;
    }

    // The usual request (no kernels, no defines) fits the fixed list: no
    // allocation for it on every compile.
    const size_t optionCount = 4 + (kernel ? 2 * size_t(kernel_count) : 0) + (prerotate_supported ? 2 : 0)
                               + (define_count > 0 ? 2 * size_t(define_count) : 0);
    // The shader type and compiler type pairs take 4 slots and a supported prerotate 2 more, which
    // leaves room for one define or one kernel name. Two defines on such a compiler need 4 + 2 + 4
    // = 10 and go to the vector.
    const char* fixedOptions[8];
    std::vector<const char*> moreOptions;
    if (optionCount > sizeof fixedOptions / sizeof *fixedOptions) {
        // Sized once and then only indexed, so the pointer taken from it below stays valid.
        moreOptions.resize(optionCount);
    }
    const char** const options = moreOptions.empty() ? fixedOptions : moreOptions.data();
    size_t used = 0;
    options[used++] = "shader_type";
    options[used++] = shader_type;
    if (kernel) {
        for (int i = 0; i < kernel_count; ++i) {
            options[used++] = "kernel_name";
            options[used++] = kernel_names[i];
        }
    }
    // The key is sent only to compilers that report support, and then with an explicit "false"
    // when it is not wanted.
    if (prerotate_supported) {
        options[used++] = "prerotate";
        options[used++] = prerotate ? "true" : "false";
    }
    options[used++] = "compiler_type";
    options[used++] = api_name.c_str();
    // A negative define_count adds nothing, in the size calculation as well as here.
    for (int i = 0; i < define_count; ++i) {
        options[used++] = "define";
        options[used++] = defines[i];
    }

    // The inputs only borrow pointers, to the caller's texts, the local list and this entry's
    // strings; all of them outlive the library call.
    vornoc_inputs inputs{};
    inputs.source = source;
    inputs.option_count = uint32_t(used);
    inputs.options = options;
    // The library gets the name it reported itself, not the display name.
    inputs.core = raw_core_name.c_str();
    inputs.revision = core_revision.c_str();
    inputs.binary_output = binary_output ? 1 : 0;

    if (!library) {
        report("Library for this compiler is missing.");
        return false;
    }
    // The library fills its own structure, not the caller's. Its memory goes back through
    // release_compilation_result, while the caller's copy is freed by release_compiler_outputs, so
    // the two allocations never mix.
    vornoc_outputs own{};
    const int result = library->compile(&inputs, &own);
    bool ran = false;
    switch (result) {
    case 0:
        copy_compiler_outputs(outputs, &own);
        // Source errors do not make this false; they are delivered in the copied outputs.
        ran = true;
        break;
    case 1:
        report("Compiler Manager Error: Core not supported.");
        break;
    case 2:
        report("Compiler Manager Error: Invalid Parameters.");
        break;
    case 3:
        report("Compiler Manager Error: Binary output not supported.");
        break;
    case 4:
        report("Compiler Manager Error: Compiler memory error.");
        break;
    // Other codes return false without a message.
    default:
        break;
    }
    // Runs for failed results too, and has to follow the copy, which reads from own.
    library->release_compilation_result(&own);
    return ran;
}

// Returns the library's own extension text or, if that was empty, the space-separated names that
// pass a test compilation. The pointer refers to the stored string, which does not change once it
// is known.
const char* Vorncm_internal_compiler::get_extensions()
{
    if (extensions_known) {
        return extensions.c_str();
    }
    // Set even if no extension turns out to work, so an empty result is not probed again.
    extensions_known = true;
    std::string found;
    const bool es = api_name == "openglessl";
    const auto& names = es ? default_openglessl_extensions : default_opencl_extensions;
    for (const std::string& name : names) {
        std::string source;
        const char* kernelName = "k";
        vornoc_outputs outputs{};
        bool ran;
        if (es) {
            const unsigned int version = get_highest_api_version();
            // Version 100 is written without "es", later ones with it: "#version 310 es". The
            // directive "require" makes compilation fail if the extension is not supported.
            source = "#version " + std::to_string(version) + (version == 100 ? "" : " es") + "\n#extension " + name
                     + " : require\n void main() {}";
            ran = compile(&outputs, source.c_str(), "fragment", nullptr, 0, false, false, nullptr, 0);
        } else {
            // A supported OpenCL extension defines a macro of its own name, so the #error line is
            // reached only when it is missing.
            source = "#ifndef " + name + "\n #error \n #endif \n kernel void k(){}";
            // The kernel name passed must match the function in the source, k.
            ran = compile(&outputs, source.c_str(), "kernel", &kernelName, 1, false, false, nullptr, 0);
        }
        // Both tests are needed: ran says the library worked, and the error count says the
        // extension was accepted.
        if (ran && outputs.error_count == 0) {
            found += name + " ";
            // The extension pack brings in two further names that are not in the probe list.
            if (name == "GL_ANDROID_extension_pack_es31a") {
                found += "GL_EXT_color_buffer_half_float GL_EXT_color_buffer_float ";
            }
        }
        // Needed on each round, because outputs is a new structure per name; after a failed
        // compile it is zeroed and nothing is freed.
        release_compiler_outputs(&outputs);
    }
    extensions = found;
    return extensions.c_str();
}

Vorncm_compiler_manager::Vorncm_compiler_manager(std::string directory)
{
    load_compilers(std::move(directory));
}

// Turns each library's capabilities into catalogue entries. Keys and values are first collected
// for the whole library, then combined into one entry per compiler type and core, so two types and
// three accepted cores give six entries.
void Vorncm_compiler_manager::load_compilers(std::string directory)
{
    // Local to this function; the entries keep the libraries alive through their own shares.
    Vorncm_library_manager libraries(directory);
    for (const auto& library : libraries.get_all_libraries()) {
        vornoc_capabilities capabilities{};
        if (library->get_capabilities(&capabilities) != 0) {
            report("Could not get capabilities of library at " + library->get_path() + ".");
            // Ends loading altogether: entries from earlier libraries stay, and later libraries
            // are not visited.
            return;
        }
        const bool binaryOutput = capabilities.binary_output_supported == 1;
        // Without a matching key, prerotate counts as unsupported and undefine as supported.
        bool prerotate = false;
        bool undefine = true;
        std::vector<std::string> types;
        std::vector<std::string> esVersions, clVersions;
        std::string esExtensions, clExtensions;
        bool haveFlexible = false;
        std::string flexible;
        // capability_count counts strings, not pairs. With 5 strings the pairs at 0 and 2 are read
        // and the unpaired fifth is ignored.
        for (uint32_t i = 0; 2 * i + 1 < capabilities.capability_count; ++i) {
            // Copied into strings, because the capabilities are released before the catalogue is
            // used.
            const std::string key = capabilities.capabilities[2 * i];
            const std::string value = capabilities.capabilities[2 * i + 1];
            if (key == "compiler_type") {
                // Types, versions and extensions may appear under repeated keys and add up; for
                // the other keys the last value wins.
                types.push_back(value);
            } else if (key == "openglessl_version") {
                esVersions.push_back(value);
            } else if (key == "opencl_version") {
                clVersions.push_back(value);
            } else if (key == "openglessl_extensions") {
                // The added space separates the names and also makes the text non-empty, which
                // marks the extensions as known.
                esExtensions += value + " ";
            } else if (key == "opencl_extensions") {
                clExtensions += value + " ";
            } else if (key == "flexible_version") {
                flexible = value;
                haveFlexible = true;
            } else if (key == "prerotate") {
                prerotate = value == "true";
            } else if (key == "undefine") {
                undefine = value != "false";
            } else if (key != "architecture") {
                report("Unknown flexible capability. Key: " + key + ", Value: " + value);
            }
        }
        int fa = 0, fb = 0, fc = 0;
        // All three numbers are required: "1.2" yields only two and is rejected.
        if (!haveFlexible || std::sscanf(flexible.c_str(), "%d.%d.%d", &fa, &fb, &fc) < 3) {
            report("Driver '" + library->get_driver_name() + "' doesn't report a valid flexible version string: "
                   + flexible);
            // Each way out after a successful get_capabilities has to hand the capabilities back.
            library->release_capabilities(&capabilities);
            return;
        }
        vornoc_api_version api{};
        library->get_api_version(&api);
        // Start of this library's group, so that the sort below leaves earlier libraries' entries
        // in place.
        const size_t first = compilers.size();
        for (const std::string& type : types) {
            const bool es = type == "openglessl";
            const bool cl = type == "opencl";
            std::vector<unsigned int> versions;
            try {
                // A type that is neither of the two known ones gets an empty list, and its highest
                // version is then 0.
                for (const std::string& text : es ? esVersions : cl ? clVersions : std::vector<std::string>()) {
                    // std::stoi throws on text that does not start with a number, or on one too
                    // large for int.
                    versions.push_back(unsigned(std::stoi(text)));
                }
            } catch (...) {
                // The construction fails, but the library's cores go back to it.
                library->release_capabilities(&capabilities);
                throw;
            }
            // The conditional yields a temporary string, and binding it to a const reference keeps
            // it alive to the end of this loop body.
            const std::string& extensionText = es ? esExtensions : cl ? clExtensions : std::string();
            for (uint32_t c = 0; c < capabilities.core_count; ++c) {
                const std::string core = capabilities.cores[c].core;
                // The search looks for the core inside the banned name, so both "Vorn-K140" and
                // "K140" are left out, while "k31x" is kept.
                const bool blacklisted =
                    std::any_of(blacklisted_vorn_cores.begin(), blacklisted_vorn_cores.end(),
                                [&](const std::string& banned) { return banned.find(core) != std::string::npos; });
                if (blacklisted) {
                    continue;
                }
                compilers.emplace_back(api.major, api.minor, api.patch, fa, fb, fc, library->get_driver_name(), core,
                                       capabilities.cores[c].revision, type, versions, extensionText, binaryOutput,
                                       prerotate, undefine, library);
            }
        }
        // Stable, so entries with equal core and revision, such as the same core under two types,
        // keep the order in which the library listed them.
        std::stable_sort(compilers.begin() + first, compilers.end(), &Vorncm_internal_compiler::before);
        library->release_capabilities(&capabilities);
    }
}

// Collects the catalogue positions of all matching compilers in ascending order, which keeps each
// library's newest-first sorting.
void Vorncm_compiler_manager::get_compilers(unsigned int** ids, unsigned int* count, const char* driver_name,
                                            const char* core_name, const char* core_revision, const char* api_name,
                                            const char* binary_output, unsigned int min_api_version) const
{
    // If either pointer is null, nothing is written to the other.
    if (!ids || !count) {
        report("Compiler Manager Error: NULL inputs passed to get_compilers");
        return;
    }
    std::vector<unsigned int> found;
    for (size_t i = 0; i < compilers.size(); ++i) {
        if (compilers[i].matches(driver_name, core_name, core_revision, api_name, binary_output, min_api_version)) {
            found.push_back(unsigned(i));
        }
    }
    *count = unsigned(found.size());
    *ids = new unsigned int[found.size()];
    // With no match the array has length 0 but is still allocated, so the caller releases it in
    // the same way.
    std::copy(found.begin(), found.end(), *ids);
}

} // namespace VornCM
