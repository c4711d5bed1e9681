/*
 * Exposes the catalogue of compilers as plain C functions over one global manager pointer.
 * vorncm_initialize_libraries sets the pointer, the other calls report an error while it is null,
 * and vorncm_release_libraries clears it. The per-compiler queries go through compilerAt, which
 * turns an index into a catalogue entry, and fall back to null, 0 or false. Ids and compile
 * outputs are handed to the caller and come back through their own release functions, which also
 * need a manager to be present.
 */
#include "VornCM.h"

#include <memory>
#include <vector>

namespace {

// Owned by this file: set by initialise, deleted by release.
VornCM::Vorncm_compiler_manager* compiler_manager = nullptr;

const char* const initialize_error =
    "Compiler Manager Error: Please call vorncm_initialize_librariesbefore using other functions.";

// The compiler at index of the current manager, or null (with the
// uninitialised report) when there is no manager. Indices outside the
// catalogue answer like an uninitialised manager.
VornCM::Vorncm_internal_compiler* compilerAt(unsigned int index)
{
    if (!compiler_manager || index >= compiler_manager->size()) {
        VornCM::report(initialize_error);
        return nullptr;
    }
    // The address stays good while the manager lives, because its catalogue is filled in the
    // constructor and not changed afterwards.
    return &compiler_manager->at(index);
}

} // namespace

extern "C" {

bool vorncm_initialize_libraries(const char* path)
{
    // path must not be null, since a std::string cannot be built from a null pointer.
    const std::string directory = path;
    // The new manager is complete before the global changes, so an exception while loading leaves
    // the current one in place.
    std::unique_ptr<VornCM::Vorncm_compiler_manager> manager(new VornCM::Vorncm_compiler_manager(directory));
    // An earlier manager stays alive: texts and indices it handed out remain
    // valid. The list of them is never freed, so they stay reachable.
    static auto* earlier = new std::vector<VornCM::Vorncm_compiler_manager*>;
    if (compiler_manager)
        earlier->push_back(compiler_manager);
    // Ownership passes to the global only after the old manager has been stored.
    compiler_manager = manager.release();
    return true;
}

// Deletes the current manager only; the earlier ones stay in their list. Texts from the current
// manager die here. Release id arrays and outputs first, because their release functions do
// nothing without a manager.
void vorncm_release_libraries(void)
{
    delete compiler_manager;
    compiler_manager = nullptr;
}

// Without a manager the structure is left untouched.
void vorncm_get_manager_version(vorncm_version* version)
{
    if (!compiler_manager) {
        VornCM::report(initialize_error);
        return;
    }
    version->major = 3;
    version->minor = 1;
    version->patch = 0;
}

// Without a manager neither ids nor count is written, so callers should set both beforehand.
void vorncm_get_compilers(unsigned int** ids, unsigned int* count, const char* driver_name, const char* core_name,
                          const char* core_revision, const char* api_name, const char* binary_output,
                          unsigned int min_api_version)
{
    if (!compiler_manager) {
        VornCM::report("Please call vorncm_initialize_libraries before trying to get compilers.");
        return;
    }
    compiler_manager->get_compilers(ids, count, driver_name, core_name, core_revision, api_name, binary_output,
                                    min_api_version);
}

// The array's length is not needed to free it, so the count is ignored. The pointer is cleared,
// which makes a second call do nothing.
void vorncm_release_compilers(unsigned int** ids, unsigned int)
{
    if (!compiler_manager) {
        VornCM::report("Please call vorncm_initialize_libraries before trying to release compilers.");
        return;
    }
    if (ids) {
        delete[] *ids;
        *ids = nullptr;
    }
}

const char* vorncm_get_driver_name(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler ? compiler->get_driver_name() : nullptr;
}

const char* vorncm_get_core_name(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler ? compiler->get_core_name() : nullptr;
}

const char* vorncm_get_core_revision(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler ? compiler->get_core_revision() : nullptr;
}

const char* vorncm_get_api_name(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler ? compiler->get_api_name() : nullptr;
}

// 0 stands both for a bad index and for a compiler that lists no versions.
unsigned int vorncm_get_highest_api_version(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler ? compiler->get_highest_api_version() : 0;
}

// The first call for an index may run many test compilations; later calls return the stored text.
const char* vorncm_get_extensions(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler ? compiler->get_extensions() : nullptr;
}

bool vorncm_is_binary_output_supported(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler && compiler->is_binary_output_supported();
}

bool vorncm_is_prerotate_supported(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler && compiler->is_prerotate_supported();
}

bool vorncm_is_undefine_supported(unsigned int index)
{
    auto* compiler = compilerAt(index);
    return compiler && compiler->is_undefine_supported();
}

// With no manager or a bad index, outputs is not even zeroed, so it must not be released unless
// the caller cleared it.
bool vorncm_compile(vornoc_outputs* outputs, const char* source, const char* shader_type, const char** kernel_names,
                    int kernel_count, bool binary_output, bool prerotate, char** defines, int define_count,
                    unsigned int index)
{
    if (!compiler_manager) {
        VornCM::report("Please call vorncm_initialize_libraries before trying to compile.");
        return false;
    }
    auto* compiler = compilerAt(index);
    return compiler && compiler->compile(outputs, source, shader_type, kernel_names, kernel_count, binary_output,
                                         prerotate, defines, define_count);
}

void vorncm_release_compiler_outputs(vornoc_outputs* outputs)
{
    if (!compiler_manager) {
        VornCM::report(initialize_error);
        return;
    }
    if (outputs) {
        // A static function, so the outputs may come from a compiler of an earlier manager.
        VornCM::Vorncm_internal_compiler::release_compiler_outputs(outputs);
    }
}

} // extern "C"
