#pragma once
// Argument conversions and the record writer shared by the generated GL
// proxies. Every value handed to printf here has exactly the type its
// conversion expects, and no text is read past the memory its caller owns.
#include <log4cplus/logger.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

namespace gles { namespace gltrace {

// "%x": the low 32 bits, signed values sign-extended first (a GLshort of -2
// shows as fffffffe, a GLintptr of 2^32+64 as 40). Handles (GLsync, the
// debug callback) show the low 32 bits of their address.
template <typename T>
inline unsigned hex(T value)
{
    if constexpr (std::is_pointer<T>::value)
        return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(value));
    else if constexpr (std::is_signed<T>::value)
        return static_cast<unsigned>(static_cast<long long>(value));
    else
        return static_cast<unsigned>(static_cast<unsigned long long>(value));
}

// "%f"
inline double real(double value)
{
    return value;
}

// "%p"
template <typename T>
inline const void* ptr(T* value)
{
    return reinterpret_cast<const void*>(value);
}

// "%s" for a zero-terminated text passed in.
inline const char* text(const char* value)
{
    return value ? value : "(null)";
}

// "%s" for a text whose extent the call's own arguments give: at most
// `limit` bytes are read (fewer when a zero byte comes first). A negative
// limit means the text is zero-terminated when `terminatedIfNegative`,
// otherwise nothing may be read.
class BoundedText {
public:
    BoundedText(const char* value, long limit, bool terminatedIfNegative);
    const char* c_str() const { return m_ptr; }

private:
    std::string m_copy;
    const char* m_ptr;
};

// What calling a desktop function that the library lacks throws: still a
// std::bad_function_call, but its text names the function.
class MissingFunction : public std::bad_function_call {
public:
    explicit MissingFunction(const char* name);
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

[[noreturn]] void missingFunction(const char* name) __attribute__((noinline, cold));

// Formats printf-style and writes one TRACE record with the given source
// file, line and function signature. Callers test the level first.
void emit(const log4cplus::Logger& logger, const char* file, int line, const char* function, const char* format,
          ...) __attribute__((format(printf, 5, 6), noinline, cold));

}} // namespace gles::gltrace
