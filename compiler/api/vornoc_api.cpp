// The five plain functions of the compiler library. The library keeps no
// state between calls besides each thread's spare pool blocks: everything
// handed out comes from the process heap and goes back through the release
// functions.
#include "api/vornoc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/compiler_core.h"
#include "support/message_log.h"

#define VORNOC_EXPORT extern "C" __attribute__((visibility("default")))

const vornoc_core_row vornoc_core_table[VORNOC_CORE_COUNT] = {
    {"Vorn-K110", "r0p0", 0x20000},        {"Vorn-K110", "r0p0_15dev0", 0x2ffff}, {"Vorn-K110", "r0p1", 0x20001},
    {"Vorn-K130", "r0p1", 0x40001},        {"Vorn-K130", "r1p0", 0x40100},        {"Vorn-K130", "r1p1", 0x40101},
    {"Vorn-K310", "r0p0", 0x70000},        {"Vorn-K310", "r1p0", 0x70100},        {"Vorn-K310", "r1p1", 0x70101},
    {"Vorn-K340", "r0p0", 0x60000},        {"Vorn-K340", "r0p1", 0x60001},        {"Vorn-K340", "r0p1_50rel0", 0x6fffe},
    {"Vorn-K340", "r0p2", 0x60002},        {"Vorn-K340", "r0p3", 0x60003},        {"Vorn-K340", "r1p0", 0x60100},
    {"Vorn-K590", "r0p1", 0x80001},        {"Vorn-K590", "r0p2", 0x80002},        {"Vorn-K590", "r1p0", 0x80100},
    {"Vorn-K590", "r2p0", 0x80200},        {"Vorn-K510", "r0p0", 0xa0000},        {"Vorn-K510", "r0p1", 0xa0001},
    {"Vorn-K510", "r1p0", 0xa0100},        {"Vorn-K540", "r0p1", 0xb0001},        {"Vorn-K540", "r1p0", 0xb0100},
    {"Vorn-K570", "r0p2", 0x90002},        {"Vorn-K570", "r1p0", 0x90100},        {"Vorn-K570", "r2p0", 0x90200},
};

namespace {

const char *const CAPABILITIES[VORNOC_CAPABILITY_STRINGS] = {
    "flexible_version",   "3.0.0", "compiler_type",      "openglessl", "openglessl_version", "100",
    "openglessl_version", "300",   "openglessl_version", "310",        "architecture",       "ostrafen",
};

struct shader_type_row {
    const char *name;
    uint32_t stage_index;
};

const shader_type_row SHADER_TYPES[] = {
    {"vertex", 0},  {"fragment", 1}, {"compute", 2}, {"tessellation_control", 3}, {"tessellation_evaluation", 4},
    {"geometry", 5},
};

const char DEFINE_FORMAT[] = "#define %s\n";
const char UNDEF_FORMAT[] = "#undef %s\n";

// A compile takes hundreds of pool blocks, nearly all of a few sizes, and
// gives them all back at its end. Handed straight to the heap they made it
// trim its top on every compile and fault the same pages in again on the
// next, which cost more than many small shaders' whole compile. So each
// thread keeps the blocks of its last compiles, by exact size, up to a bound;
// the pools zero what they hand out, so no result depends on a block's past.
// Every allocation carries its size in front, where the free finds it.
struct alignas(16) block_prefix {
    uint32_t size;
};

struct block_cache {
    enum { SIZES = 8, MAX_CACHED_SIZE = 64 * 1024, MAX_BYTES = 4 * 1024 * 1024 };
    struct list {
        uint32_t size; // 0: unused
        void *head;    // linked through each block's first word
    };
    list lists[SIZES] = {};
    uint64_t bytes = 0;

    list *find(uint32_t size)
    {
        for (list &l : lists)
            if (l.size == size)
                return &l;
        return nullptr;
    }

    // The list of that size, else the first empty one to take it over; one
    // pass, as every freed block asks.
    list *find_or_empty(uint32_t size)
    {
        list *empty = nullptr;
        for (list &l : lists) {
            if (l.size == size)
                return &l;
            if (!empty && !l.head)
                empty = &l;
        }
        return empty;
    }

    void release()
    {
        for (list &l : lists)
            while (l.head) {
                void *next = *(void **)l.head;
                free((block_prefix *)l.head - 1);
                l.head = next;
            }
        bytes = 0;
    }

    bool owned = false; // the thread's cache_owner will release the blocks
};

// Trivial to destroy, so that reaching it needs no first-use check on every
// allocation: the owner, met once when the cache first keeps a block, gives
// the blocks back when the thread ends.
thread_local block_cache blocks;

struct cache_owner {
    bool armed = false;
    ~cache_owner() { blocks.release(); }
};

thread_local cache_owner owner;

__attribute__((noinline)) void own_cache(block_cache &cache)
{
    owner.armed = true;
    cache.owned = true;
}

// The thread's cache, looked up once per call: in a loaded library each
// mention of a thread-local is a look-up call, which the compiler repeats
// rather than keep the address unless it cannot see where that came from.
inline block_cache &thread_cache()
{
    block_cache *cache = &blocks;
    asm("" : "+r"(cache));
    return *cache;
}

void *default_alloc(uint32_t size)
{
    if (size <= block_cache::MAX_CACHED_SIZE) {
        block_cache &cache = thread_cache();
        block_cache::list *l = cache.find(size);
        if (l && l->head) {
            void *p = l->head;
            l->head = *(void **)p;
            cache.bytes -= size;
            return p;
        }
    }
    block_prefix *prefix = (block_prefix *)malloc(sizeof(block_prefix) + size);
    if (!prefix)
        return nullptr;
    prefix->size = size;
    return prefix + 1;
}

void default_free(void *p)
{
    if (!p)
        return;
    block_prefix *prefix = (block_prefix *)p - 1;
    uint32_t size = prefix->size;
    if (size >= sizeof(void *) && size <= block_cache::MAX_CACHED_SIZE) {
        block_cache &cache = thread_cache();
        block_cache::list *l = cache.bytes + size <= block_cache::MAX_BYTES ? cache.find_or_empty(size) : nullptr;
        if (l) {
            if (!cache.owned)
                own_cache(cache);
            l->size = size;
            *(void **)p = l->head;
            l->head = p;
            cache.bytes += size;
            return;
        }
    }
    free(prefix);
}

char *copy_string(const char *text, size_t length)
{
    char *s = (char *)malloc(length + 1);
    if (!s)
        return nullptr;
    memcpy(s, text, length);
    s[length] = 0;
    return s;
}

// What "%d" would accept at the start of a line: white space, a sign, a
// digit.
bool starts_with_number(const char *line, size_t length)
{
    size_t i = 0;
    while (i < length && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    if (i < length && (line[i] == '+' || line[i] == '-'))
        ++i;
    return i < length && line[i] >= '0' && line[i] <= '9';
}

bool is_warning_line(const char *line, size_t length)
{
    static const char MARK[] = ": Warning:";
    const size_t n = sizeof(MARK) - 1;
    for (size_t i = 0; i + n <= length; ++i)
        if (memcmp(line + i, MARK, n) == 0)
            return true;
    return false;
}

struct message_list {
    char **strings;
    uint32_t capacity;
    uint32_t used;
};

// Appends a line to the last message of the list: old text, '\n', line.
bool continue_message(message_list *list, const char *line, size_t length)
{
    char *old = list->strings[list->used - 1];
    size_t old_length = strlen(old);
    char *joined = (char *)malloc(old_length + 1 + length + 1);
    if (!joined)
        return false;
    memcpy(joined, old, old_length);
    joined[old_length] = '\n';
    memcpy(joined + old_length + 1, line, length);
    joined[old_length + 1 + length] = 0;
    free(old);
    list->strings[list->used - 1] = joined;
    return true;
}

uint32_t parse_options(const vornoc_inputs *in, uint32_t *stage_index, uint32_t *print_statistics)
{
    bool have_type = false;
    bool have_stage = false;
    for (uint32_t i = 0; i < in->option_count; i += 2) {
        const char *key = in->options[i];
        const char *value = in->options[i + 1];
        if (!key || !value)
            return VORNOC_BAD_ARGUMENTS;
        if (strcmp(key, "compiler_type") == 0) {
            if (strcmp(value, "openglessl") != 0)
                return VORNOC_BAD_ARGUMENTS;
            have_type = true;
        } else if (strcmp(key, "shader_type") == 0) {
            bool known = false;
            for (const shader_type_row &row : SHADER_TYPES)
                if (strcmp(value, row.name) == 0) {
                    *stage_index = row.stage_index;
                    known = true;
                }
            if (!known)
                return VORNOC_BAD_ARGUMENTS;
            have_stage = true;
        } else if (strcmp(key, "print_cycle_counts") == 0) {
            *print_statistics = strtol(value, nullptr, 10) != 0;
        } else if (strcmp(key, "define") != 0 && strcmp(key, "undefine") != 0) {
            return VORNOC_BAD_ARGUMENTS;
        }
    }
    return have_type && have_stage ? VORNOC_OK : VORNOC_BAD_ARGUMENTS;
}

uint32_t copy_messages(compiler_context *c, vornoc_outputs *out)
{
    int32_t errors = compiler_error_count(c);
    int32_t warnings = compiler_warning_count(c);
    if (errors <= 0 && warnings <= 0)
        return VORNOC_OK;
    uint64_t size = compiler_message_text_size(c);
    char *text = (char *)malloc(size ? size : 1);
    if (!text)
        return VORNOC_OUT_OF_MEMORY;
    text[0] = 0;
    compiler_copy_message_text(c, text, size);
    text[size ? size - 1 : 0] = 0;
    uint32_t status = vornoc_split_messages(text, errors > 0 ? errors : 0, warnings > 0 ? warnings : 0, out);
    free(text);
    return status;
}

void free_strings(char **strings, uint32_t count)
{
    if (!strings)
        return;
    for (uint32_t i = 0; i < count; ++i)
        free(strings[i]);
    free(strings);
}

} // namespace

void release_spare_pool_blocks()
{
    blocks.release();
}

namespace {

// "%.2g" of a cycle count. Counts are mostly whole numbers below 100, which
// that format prints as plain digits, or halves below ten, which it prints
// as "k.5" (exact in binary, so no rounding to settle); the rest, and a
// negative zero, take the library's formatting.
void format_cycles(float value, char out[16])
{
    if (value >= 0.0f && value < 100.0f && !std::signbit(value) && value == (float)(int32_t)value) {
        format_int((int32_t)value, out);
        return;
    }
    if (value > 0.0f && value < 10.0f && value * 2.0f == (float)(int32_t)(value * 2.0f)) {
        out[0] = (char)('0' + (int32_t)value);
        out[1] = '.';
        out[2] = '5';
        out[3] = 0;
        return;
    }
    snprintf(out, 16, "%.2g", (double)value);
}

} // namespace

uint32_t vornoc_copy_statistics(const shader_statistics statistics[4], vornoc_outputs *out)
{
    static const char *const CYCLE_KEYS[9] = {
        "arithmetic_cycles", "arithmetic_shortest_path", "arithmetic_longest_path",
        "load_store_cycles", "load_store_shortest_path", "load_store_longest_path",
        "texture_cycles",    "texture_shortest_path",    "texture_longest_path",
    };
    // Every string of every entry, formatted first so that the entries, their
    // string arrays and the text all come from one allocation: thirty-odd
    // small mallocs and frees were a visible share of a small compile.
    char values[4][12][16];
    const char *pairs[4][VORNOC_STATISTICS_STRINGS];
    uint32_t count = 0;
    uint64_t text_bytes = 0;
    for (uint32_t variant = 0; variant < 4; ++variant) {
        const shader_statistics &s = statistics[variant];
        if (!(s.cycles[0] > 0 || s.cycles[3] > 0 || s.cycles[6] > 0))
            continue;
        char(*v)[16] = values[count];
        const char **p = pairs[count];
        format_int((int32_t)variant, v[0]);
        format_int(s.work_registers, v[1]);
        format_int(s.uniform_registers, v[2]);
        const char *head[12] = {
            "architecture",        "ostrafen", "compiler_type",          "openglessl",
            "render_target",       v[0],       "spilling_used",          s.spilling ? "true" : "false",
            "work_registers_used", v[1],       "uniform_registers_used", v[2],
        };
        memcpy(p, head, sizeof(head));
        for (uint32_t k = 0; k < 9; ++k) {
            format_cycles(s.cycles[k], v[3 + k]);
            p[12 + 2 * k] = CYCLE_KEYS[k];
            p[13 + 2 * k] = v[3 + k];
        }
        for (uint32_t k = 0; k < VORNOC_STATISTICS_STRINGS; ++k)
            text_bytes += strlen(p[k]) + 1;
        ++count;
    }
    if (!count)
        return VORNOC_OK;
    uint64_t head_bytes = count * (sizeof(vornoc_statistics_entry) + VORNOC_STATISTICS_STRINGS * sizeof(char *));
    uint8_t *block = (uint8_t *)malloc(head_bytes + text_bytes);
    if (!block)
        return VORNOC_OUT_OF_MEMORY;
    vornoc_statistics_entry *entries = (vornoc_statistics_entry *)block;
    char **strings = (char **)(entries + count);
    char *text = (char *)block + head_bytes;
    for (uint32_t e = 0; e < count; ++e) {
        entries[e].string_count = VORNOC_STATISTICS_STRINGS;
        entries[e].strings = strings;
        for (uint32_t k = 0; k < VORNOC_STATISTICS_STRINGS; ++k) {
            size_t n = strlen(pairs[e][k]) + 1;
            memcpy(text, pairs[e][k], n);
            *strings++ = text;
            text += n;
        }
    }
    out->statistics = entries;
    out->statistics_count = count;
    return VORNOC_OK;
}

char *vornoc_build_prelude(uint32_t option_count, const char *const *options, uint32_t *length, uint32_t *status)
{
    *length = 0;
    *status = VORNOC_OK;
    uint64_t total = 0;
    for (uint32_t i = 0; i + 1 < option_count; i += 2) {
        if (strcmp(options[i], "define") == 0)
            total += strlen(options[i + 1]) + 9;
        else if (strcmp(options[i], "undefine") == 0)
            total += strlen(options[i + 1]) + 8;
    }
    if (total == 0)
        return nullptr;
    if (total >= UINT32_MAX) {
        *status = VORNOC_OUT_OF_MEMORY;
        return nullptr;
    }
    char *prelude = (char *)malloc(total + 1);
    if (!prelude) {
        *status = VORNOC_OUT_OF_MEMORY;
        return nullptr;
    }
    uint64_t used = 0;
    for (uint32_t i = 0; i + 1 < option_count; i += 2) {
        const char *format = strcmp(options[i], "define") == 0     ? DEFINE_FORMAT
                             : strcmp(options[i], "undefine") == 0 ? UNDEF_FORMAT
                                                                   : nullptr;
        if (format)
            used += (uint64_t)snprintf(prelude + used, total + 1 - used, format, options[i + 1]);
    }
    for (uint64_t i = 0; i < used; ++i)
        if (prelude[i] == '=')
            prelude[i] = ' ';
    *length = (uint32_t)used + 1;
    return prelude;
}

uint32_t vornoc_split_messages(const char *text, uint32_t error_count, uint32_t warning_count, vornoc_outputs *out)
{
    // A quoted ": Warning:" can move a line into the other list than the
    // log counted it in: size each list for whichever is larger.
    uint32_t error_lines = 0, warning_lines = 0;
    bool any = false;
    for (const char *p = text; *p;) {
        const char *end = strchr(p, '\n');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n && (starts_with_number(p, n) || !any)) {
            any = true;
            if (is_warning_line(p, n))
                ++warning_lines;
            else
                ++error_lines;
        }
        p += n + (end ? 1 : 0);
    }
    message_list lists[2] = {{nullptr, error_count > error_lines ? error_count : error_lines, 0},
                             {nullptr, warning_count > warning_lines ? warning_count : warning_lines, 0}};
    for (message_list &list : lists)
        if (list.capacity) {
            list.strings = (char **)calloc(list.capacity, sizeof(char *));
            if (!list.strings)
                break;
        }
    out->errors = lists[0].strings;
    out->error_count = lists[0].strings ? lists[0].capacity : 0;
    out->warnings = lists[1].strings;
    out->warning_count = lists[1].strings ? lists[1].capacity : 0;
    if ((lists[0].capacity && !lists[0].strings) || (lists[1].capacity && !lists[1].strings))
        return VORNOC_OUT_OF_MEMORY;
    message_list *last = nullptr;
    for (const char *p = text; *p;) {
        const char *end = strchr(p, '\n');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        const char *line = p;
        p += n + (end ? 1 : 0);
        if (!n)
            continue;
        if (last && !starts_with_number(line, n)) {
            if (!continue_message(last, line, n))
                return VORNOC_OUT_OF_MEMORY;
            continue;
        }
        message_list *list = &lists[is_warning_line(line, n) ? 1 : 0];
        list->strings[list->used] = copy_string(line, n);
        if (!list->strings[list->used])
            return VORNOC_OUT_OF_MEMORY;
        list->used += 1;
        last = list;
    }
    return VORNOC_OK;
}

VORNOC_EXPORT void vornoc_get_api_version(vornoc_api_version *version)
{
    if (!version)
        return;
    version->major = 1;
    version->minor = 0;
    version->patch = 0;
}

VORNOC_EXPORT uint32_t vornoc_get_capabilities(vornoc_capabilities *caps)
{
    if (!caps)
        return VORNOC_BAD_ARGUMENTS;
    caps->core_count = VORNOC_CORE_COUNT;
    caps->cores = (vornoc_core_pair *)malloc(VORNOC_CORE_COUNT * sizeof(vornoc_core_pair));
    if (!caps->cores)
        return VORNOC_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < VORNOC_CORE_COUNT; ++i) {
        caps->cores[i].core = vornoc_core_table[i].core;
        caps->cores[i].revision = vornoc_core_table[i].revision;
    }
    caps->binary_output_supported = 1;
    caps->capability_count = VORNOC_CAPABILITY_STRINGS;
    caps->capabilities = (const char **)CAPABILITIES;
    return VORNOC_OK;
}

VORNOC_EXPORT uint32_t vornoc_release_capabilities(vornoc_capabilities *caps)
{
    if (caps && caps->cores) {
        free(caps->cores);
        caps->cores = nullptr;
    }
    return VORNOC_OK;
}

VORNOC_EXPORT uint32_t vornoc_release_outputs(vornoc_outputs *out)
{
    if (!out)
        return VORNOC_OK;
    free(out->binary);
    // The entries, their strings and the text are one block.
    free(out->statistics);
    free_strings(out->warnings, out->warning_count);
    free_strings(out->errors, out->error_count);
    return VORNOC_OK;
}

VORNOC_EXPORT uint32_t vornoc_compile(const vornoc_inputs *in, vornoc_outputs *out)
{
    if (!in || !out)
        return VORNOC_BAD_ARGUMENTS;
    memset(out, 0, sizeof(*out));
    // strlen of a null source would crash the caller's process.
    if (!in->source)
        return VORNOC_BAD_ARGUMENTS;
    if ((in->core == nullptr) != (in->revision == nullptr))
        return VORNOC_BAD_ARGUMENTS;
    uint32_t hw_id = 0;
    if (in->core) {
        const vornoc_core_row *found = nullptr;
        for (const vornoc_core_row &row : vornoc_core_table)
            if (strcmp(row.core, in->core) == 0 && strcmp(row.revision, in->revision) == 0) {
                found = &row;
                break;
            }
        if (!found)
            return VORNOC_UNKNOWN_CORE;
        hw_id = found->hw_id;
    }
    if (in->option_count == 0 || (in->option_count & 1) || !in->options)
        return VORNOC_BAD_ARGUMENTS;
    uint32_t stage_index = 0;
    uint32_t print_statistics = 0;
    uint32_t status = parse_options(in, &stage_index, &print_statistics);
    if (status != VORNOC_OK)
        return status;
    uint32_t prelude_length = 0;
    char *prelude = vornoc_build_prelude(in->option_count, in->options, &prelude_length, &status);
    if (status != VORNOC_OK)
        return status;

    memset(out, 0, sizeof(*out));
    size_t source_length = strlen(in->source);
    if (source_length > INT32_MAX) {
        free(prelude);
        return VORNOC_BAD_ARGUMENTS;
    }
    int32_t length = (int32_t)source_length;
    compiler_context *c = compiler_create(stage_index, in->source, &length, 1, hw_id, prelude, prelude_length,
                                          default_alloc, default_free);
    if (!c) {
        free(prelude);
        return VORNOC_OUT_OF_MEMORY;
    }
    c->report_statistics = print_statistics;
    int32_t result = compiler_compile(c);

    if (result == COMPILER_OK && in->binary_output == 1) {
        uint32_t size = compiler_binary_size(c);
        out->binary = (uint8_t *)malloc(size ? size : 1);
        if (!out->binary)
            status = VORNOC_OUT_OF_MEMORY;
        else
            out->binary_size = compiler_copy_binary(c, out->binary, size);
    }
    if (status == VORNOC_OK)
        status = copy_messages(c, out);
    if (status == VORNOC_OK && compiler_error_count(c) == 0 && result == COMPILER_OK)
        status = vornoc_copy_statistics(c->statistics, out);
    compiler_destroy(c);
    free(prelude);
    return status;
}
