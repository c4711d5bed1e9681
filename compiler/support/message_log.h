// Diagnostics of one compilation, kept as one growing text. Every message
// starts with "<string>:<line>: <code>: "; byte offsets into the
// concatenated source are mapped back to (string, line) honouring #line.
// Once memory runs out the log stops writing and the copied text ends with
// a fixed out-of-memory line.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "support/list.h"

struct mem_pool;

enum {
    MSG_KIND_WARNING = 1,
    MSG_KIND_OUT_OF_MEMORY = 89,
    MSG_KIND_INTERNAL_ERROR = 90,
    MSG_KIND_RESOURCE_LIMIT = 91,
    MSG_KIND_LAST = 108
};

// One #line override: from `offset` on, the source reports `string_number`
// and `line`.
struct message_log_line_override {
    list_node link;
    int32_t offset;
    int32_t string_number;
    int32_t line;
};

struct message_log {
    mem_pool *pool;
    char *text;
    uint64_t used;
    uint64_t capacity;
    int32_t internal_errors;
    int32_t errors;
    int32_t warnings;
    int32_t out_of_memory;
    list_node *line_overrides;
    const char *source;
    int32_t source_length;
    const int32_t *string_lengths;
    uint32_t string_count;
};

#define MESSAGE_LOG_PRINTF(fmt_index) __attribute__((format(printf, fmt_index, fmt_index + 1)))

int32_t message_log_init(message_log *log, mem_pool *pool, const char *source, const int32_t *lengths,
                         uint32_t count);
int32_t message_log_error(message_log *log, int32_t kind, int32_t offset, const char *format, ...)
    MESSAGE_LOG_PRINTF(4);
int32_t message_log_warning(message_log *log, int32_t kind, int32_t offset, const char *format, ...)
    MESSAGE_LOG_PRINTF(4);
// va_list forms, for callers that take their offset from elsewhere (such as
// a syntax-tree node's source position).
int32_t message_log_verror(message_log *log, int32_t kind, int32_t offset, const char *format, va_list args);
int32_t message_log_vwarning(message_log *log, int32_t kind, int32_t offset, const char *format, va_list args);

// The internal error of a step that gave up without a word: the plain
// message, then the name of the step so that the failing one is found.
int32_t message_log_internal_error(message_log *log, const char *step);

void message_log_locate(const message_log *log, int32_t offset, int32_t *string_number, int32_t *line);
int32_t message_log_add_line_directive(message_log *log, int32_t offset, const int32_t *string_number,
                                       const int32_t *line);
void message_log_set_out_of_memory(message_log *log);
int32_t message_log_error_count(const message_log *log);
int32_t message_log_warning_count(const message_log *log);
uint64_t message_log_text_size(const message_log *log);
uint64_t message_log_copy_text(const message_log *log, char *destination, uint64_t size);
const char *message_log_code_text(int32_t kind);
// Writes the decimal digits of a value as "%d" prints them, and a closing
// zero; returns the number of characters before it.
uint32_t format_int(int32_t value, char out[16]);
int32_t message_log_grow(message_log *log);
int32_t message_log_append_contact_note(message_log *log, uint64_t rollback_offset);

// The same, with the byte offset taken from a syntax-tree node's source
// position; defined at the top (api/message_log_at.cpp), which knows the node.
struct ast_node;
int32_t message_log_error_at(message_log *log, int32_t kind, const ast_node *node, const char *format, ...)
    MESSAGE_LOG_PRINTF(4);
int32_t message_log_warning_at(message_log *log, int32_t kind, const ast_node *node, const char *format, ...)
    MESSAGE_LOG_PRINTF(4);
