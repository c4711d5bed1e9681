// In a sanitizer build, undefined behaviour ends the child process that
// meets it, so the case fails instead of printing a report nobody reads.
// The sanitizer runtime asks for this hook; other builds never call it.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
