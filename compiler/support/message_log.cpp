/*
 * Collects compiler diagnostics as one growing text, each prefixed with source string number, line
 * and code. The error and warning entry points all lead to log_write, which locates the offset,
 * counts the message and then prints it piece by piece, so a message is stored whole or rolled
 * back. Once out_of_memory is set, later messages are counted but not stored, and the copied text
 * ends with a fixed line saying so. Line directives form a list that message_log_locate replays
 * while scanning the source.
 */
#include "support/message_log.h"

#include <cstdio>
#include <cstring>

#include "support/mem_pool.h"

namespace {

const uint64_t INITIAL_CAPACITY = 128;
const char OUT_OF_MEMORY_FORMAT[] = "0:1: %s: Out of memory.\n";
// Room for the out-of-memory line with F0001 and the terminating NUL.
const uint64_t OUT_OF_MEMORY_ROOM = 28;
const char CONTACT_NOTE[] =
    "            Please contact compiler-support@vorn.example with the shader causing\n"
    "            the problem, along with this error message.\n";

// Kinds with a numbered code: kinds first..last map to letter + number,
// counting from first_number by step (0: the whole range shares one code).
struct kind_range {
    int32_t first_kind;
    int32_t last_kind;
    char letter;
    int32_t first_number;
    int32_t step;
};

// The ranges cover kinds 3 to 108 without a gap. Codes are not unique: kinds 12 and 77 both give
// L0001, so a code cannot be mapped back to a kind.
constexpr kind_range KIND_RANGES[] = {
    {3, 11, 'P', 1, 1},    {12, 17, 'L', 1, 1},  {18, 18, 'S', 1, 1},   {19, 52, 'S', 2, 1},
    {53, 76, 'S', 37, 1},  {77, 82, 'L', 1, 1},  {83, 83, 'L', 3, 1},   {84, 84, 'L', 4, 1},
    {85, 85, 'L', 6, 1},   {86, 88, 'L', 7, 1},  {89, 92, 'F', 1, 1},   {93, 105, 'S', 1, 0},
    {106, 107, 'L', 99, 0}, {108, 108, 'M', 1, 1},
};

// Filled during compilation, so a range reaching past MSG_KIND_LAST fails to compile. Eight bytes
// hold the longest text, "Warning", with its NUL.
struct code_table {
    char codes[MSG_KIND_LAST + 1][8];

    constexpr code_table() : codes{}
    {
        const char fixed[3][8] = {"????", "Warning", ""};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 8; ++i)
                codes[k][i] = fixed[k][i];
        for (const kind_range &r : KIND_RANGES) {
            for (int32_t kind = r.first_kind; kind <= r.last_kind; ++kind) {
                // Kind 60 gives 37 + (60 - 53) * 1 = 44, hence S0044; with step 0, kind 100 stays
                // at S0001.
                int32_t number = r.first_number + (kind - r.first_kind) * r.step;
                char *c = codes[kind];
                c[0] = r.letter;
                c[1] = (char)('0' + number / 1000 % 10);
                c[2] = (char)('0' + number / 100 % 10);
                c[3] = (char)('0' + number / 10 % 10);
                c[4] = (char)('0' + number % 10);
                c[5] = 0;
            }
        }
    }
};

constexpr code_table CODE_TABLE;

// Prints into the free space of the text, growing the buffer until the
// result fits. 0 when the buffer could not grow.
int32_t log_vprint(message_log *log, const char *format, va_list args)
{
    for (;;) {
        va_list copy;
        // vsnprintf consumes its argument list, and the loop may have to format again after
        // growing, so each try gets a fresh copy.
        va_copy(copy, args);
        uint64_t room = log->capacity - log->used;
        int n = vsnprintf(log->text + log->used, room, format, copy);
        va_end(copy);
        // A formatter failure cannot be cured by more room; it is treated
        // like exhaustion rather than growing without end.
        if (n < 0)
            return 0;
        // The returned length leaves out the NUL, so a result equal to the room was cut short. On
        // success used stops at the NUL, which the next print overwrites.
        if ((uint64_t)n < room) {
            log->used += (uint64_t)n;
            return 1;
        }
        if (!message_log_grow(log))
            return 0;
    }
}

int32_t log_print(message_log *log, const char *format, ...) MESSAGE_LOG_PRINTF(2);

int32_t log_print(message_log *log, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t ok = log_vprint(log, format, args);
    va_end(args);
    return ok;
}

int32_t log_write(message_log *log, int32_t kind, int32_t offset, bool warning, const char *format,
                  va_list args)
{
    int32_t string_number = 0;
    int32_t line = 1;
    message_log_locate(log, offset, &string_number, &line);

    // Counting comes before any storing, so the totals stay right when the text is dropped.
    if (warning)
        log->warnings += 1;
    else if (kind == MSG_KIND_INTERNAL_ERROR)
        log->internal_errors += 1;
    else
        log->errors += 1;

    if (log->out_of_memory)
        return 0;

    uint64_t start = log->used;
    bool ok = log_print(log, "%d:%d: %s: ", string_number, line, message_log_code_text(kind));
    // A warning with a numbered kind carries both texts, as in "0:5: L0001: Warning: ".
    if (ok && warning && kind != MSG_KIND_WARNING)
        ok = log_print(log, "%s: ", message_log_code_text(MSG_KIND_WARNING));
    if (ok)
        ok = log_vprint(log, format, args);
    // Drops the pieces already printed, so no half message remains, and stops later messages from
    // being stored.
    if (!ok) {
        log->used = start;
        log->text[start] = 0;
        log->out_of_memory = 1;
        return 0;
    }
    if (!warning && kind == MSG_KIND_INTERNAL_ERROR)
        return message_log_append_contact_note(log, start);
    return 1;
}

} // namespace

// The source and the lengths are kept as pointers, not copied, so both must outlive the log.
// Strings lie back to back in source; a length of zero or less adds nothing.
int32_t message_log_init(message_log *log, mem_pool *pool, const char *source, const int32_t *lengths,
                         uint32_t count)
{
    memset(log, 0, sizeof(*log));
    log->pool = pool;
    log->capacity = INITIAL_CAPACITY;
    log->text = (char *)pool_alloc(pool, INITIAL_CAPACITY);
    if (!log->text)
        return 0;
    log->source = source;
    log->string_lengths = lengths;
    log->string_count = count;
    int32_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (lengths[i] > 0)
            total += lengths[i];
    log->source_length = total;
    return 1;
}

int32_t message_log_verror(message_log *log, int32_t kind, int32_t offset, const char *format, va_list args)
{
    return log_write(log, kind, offset, false, format, args);
}

int32_t message_log_vwarning(message_log *log, int32_t kind, int32_t offset, const char *format, va_list args)
{
    return log_write(log, kind, offset, true, format, args);
}

int32_t message_log_error(message_log *log, int32_t kind, int32_t offset, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t ok = log_write(log, kind, offset, false, format, args);
    va_end(args);
    return ok;
}

int32_t message_log_internal_error(message_log *log, const char *step)
{
    if (!step)
        return message_log_error(log, MSG_KIND_INTERNAL_ERROR, 0, "Internal compiler error.\n");
    return message_log_error(log, MSG_KIND_INTERNAL_ERROR, 0, "Internal compiler error.\nFailing step: %s\n", step);
}

int32_t message_log_warning(message_log *log, int32_t kind, int32_t offset, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t ok = log_write(log, kind, offset, true, format, args);
    va_end(args);
    return ok;
}

void message_log_locate(const message_log *log, int32_t offset, int32_t *string_number, int32_t *line)
{
    int32_t number = 0;
    int32_t current_line = 1;
    bool line_ended = false;
    if (offset > 0) {
        // The cursor moves forward alone, so the overrides must be in ascending offset order.
        const message_log_line_override *cursor = (const message_log_line_override *)log->line_overrides;
        int32_t pos = 0;
        for (uint32_t s = 0; s < log->string_count; ++s) {
            int32_t length = log->string_lengths[s];
            int32_t end = pos + (length > 0 ? length : 0);
            current_line = 1;
            while (pos < end && pos < offset) {
                while (cursor && cursor->offset <= pos) {
                    current_line = cursor->line;
                    number = cursor->string_number;
                    cursor = (const message_log_line_override *)cursor->link.next;
                }
                char c = log->source[pos];
                ++pos;
                if (c == '\r' || c == '\n') {
                    // CR LF and LF CR each count as one line break, while two equal characters
                    // count as two.
                    char pair = c == '\r' ? '\n' : '\r';
                    if (pos < end && pos < offset && log->source[pos] == pair)
                        ++pos;
                    current_line = (int32_t)((uint32_t)current_line + 1u); // #line may have set INT32_MAX
                    line_ended = true;
                } else {
                    line_ended = false;
                }
            }
            if (pos >= offset)
                break;
            if (s + 1 < log->string_count)
                number += 1;
        }
        // A directive may have set a negative string number; it is reported as 0.
        if (number < 0)
            number = 0;
        if (line_ended)
            current_line -= 1;
    }
    if (string_number)
        *string_number = number;
    if (line)
        *line = current_line;
}

// Directives must be added in source order, since the list is appended to and never sorted. A null
// string number or line keeps the value in force at the offset. Failure returns 0 without setting
// out_of_memory.
int32_t message_log_add_line_directive(message_log *log, int32_t offset, const int32_t *string_number,
                                       const int32_t *line)
{
    int32_t located_string = 0;
    int32_t located_line = 1;
    message_log_locate(log, offset, &located_string, &located_line);
    message_log_line_override *node =
        (message_log_line_override *)list_node_new(log->pool, sizeof(message_log_line_override));
    if (!node)
        return 0;
    node->offset = offset;
    node->string_number = string_number ? *string_number : located_string;
    node->line = line ? *line : located_line;
    list_append(&log->line_overrides, &node->link);
    return 1;
}

void message_log_set_out_of_memory(message_log *log)
{
    log->out_of_memory = 1;
}

// Running out of memory counts as one error, so a log whose messages were lost does not report
// zero.
int32_t message_log_error_count(const message_log *log)
{
    return log->errors + log->internal_errors + (log->out_of_memory ? 1 : 0);
}

int32_t message_log_warning_count(const message_log *log)
{
    return log->warnings;
}

// Gives the buffer size message_log_copy_text needs, including the NUL.
uint64_t message_log_text_size(const message_log *log)
{
    return log->used + (log->out_of_memory ? OUT_OF_MEMORY_ROOM : 1);
}

// Cuts the text to fit and terminates it unless size is 0. The result leaves out the out-of-memory
// line, which starts over the NUL at n and is itself cut to the remaining room.
uint64_t message_log_copy_text(const message_log *log, char *destination, uint64_t size)
{
    if (size == 0)
        return 0;
    uint64_t n = log->used < size - 1 ? log->used : size - 1;
    memcpy(destination, log->text, n);
    destination[n] = 0;
    if (log->out_of_memory)
        snprintf(destination + n, size - n, OUT_OF_MEMORY_FORMAT, message_log_code_text(MSG_KIND_OUT_OF_MEMORY));
    return n;
}

const char *message_log_code_text(int32_t kind)
{
    if (kind < 0 || kind > MSG_KIND_LAST)
        return "<unknown>";
    return CODE_TABLE.codes[kind];
}

// The old buffer stays in the pool until that is emptied. The NUL is not copied, so the caller
// must print again or restore it.
int32_t message_log_grow(message_log *log)
{
    uint64_t capacity = log->capacity * 2;
    char *text = (char *)pool_alloc(log->pool, capacity);
    if (!text)
        return 0;
    memcpy(text, log->text, log->used);
    log->text = text;
    log->capacity = capacity;
    return 1;
}

// A note that does not fit takes its message with it, back to rollback_offset; the error stays
// counted.
int32_t message_log_append_contact_note(message_log *log, uint64_t rollback_offset)
{
    if (log_print(log, "%s", CONTACT_NOTE))
        return 1;
    log->used = rollback_offset;
    log->text[rollback_offset] = 0;
    log->out_of_memory = 1;
    return 0;
}

uint32_t format_int(int32_t value, char out[16])
{
    char digits[12];
    uint32_t n = 0;
    // Negating as unsigned makes INT32_MIN 2147483648 without overflow. Its ten digits, sign and
    // NUL need 12 of the 16 bytes.
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    // Runs at least once, so zero prints as "0"; digits come out lowest first and are reversed
    // below.
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    uint32_t at = 0;
    if (value < 0)
        out[at++] = '-';
    while (n)
        out[at++] = digits[--n];
    out[at] = 0;
    return at;
}
