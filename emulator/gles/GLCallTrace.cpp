#include "gles/GLCallTrace.h"

#include <log4cplus/helpers/snprintf.h>
#include <log4cplus/loggingmacros.h>

#include <cstdarg>
#include <cstring>

namespace gles { namespace gltrace {

BoundedText::BoundedText(const char* value, long limit, bool terminatedIfNegative)
{
    if (!value) {
        m_ptr = "(null)";
    } else if (limit < 0) {
        m_ptr = terminatedIfNegative ? value : "";
    } else {
        m_copy.assign(value, strnlen(value, static_cast<std::size_t>(limit)));
        m_ptr = m_copy.c_str();
    }
}

MissingFunction::MissingFunction(const char* name)
    : m_what(std::string("bad_function_call: the desktop OpenGL library lacks ") + name)
{
}

void missingFunction(const char* name)
{
    throw MissingFunction(name);
}

void emit(const log4cplus::Logger& logger, const char* file, int line, const char* function, const char* format, ...)
{
    log4cplus::helpers::snprintf_buf buffer;
    const log4cplus::tchar* text = nullptr;
    int rc;
    do {
        std::va_list args;
        va_start(args, format);
        rc = buffer.print_va_list(text, format, args);
        va_end(args);
    } while (rc == -1);
    log4cplus::detail::macro_forced_log(logger, log4cplus::TRACE_LOG_LEVEL, text, file, line, function);
}

}} // namespace gles::gltrace
