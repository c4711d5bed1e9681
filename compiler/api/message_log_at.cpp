/*
 * Forwards formatted errors and warnings to the log, with the source position taken from a syntax
 * tree node.
 */
#include "support/message_log.h"
#include "frontend/ast_node.h"

int32_t message_log_error_at(message_log *log, int32_t kind, const ast_node *node, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The node must not be null: its position is read without a test.
    int32_t ok = message_log_verror(log, kind, (int32_t)node->position, format, args);
    va_end(args);
    return ok;
}

int32_t message_log_warning_at(message_log *log, int32_t kind, const ast_node *node, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t ok = message_log_vwarning(log, kind, (int32_t)node->position, format, args);
    va_end(args);
    return ok;
}
