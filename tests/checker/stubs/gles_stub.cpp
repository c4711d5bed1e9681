// A stand-in for the package's libGLESv2, built in variants by the tests.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT unsigned glGetError()
{
    return 0;
}

EXPORT const unsigned char* glGetString(unsigned)
{
    return nullptr;
}

#ifdef STUB_OLD_EMULATOR
EXPORT void emulGLES2_Debug() {}
#endif
