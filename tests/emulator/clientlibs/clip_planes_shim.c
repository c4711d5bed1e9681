/* Preloaded into piglit's ES programs, for the package and the native driver
 * alike: answers glGetIntegerv(GL_MAX_CLIP_PLANES), which piglit's shader
 * runner asks on ES without looking for the clip-distance extension, and
 * passes every other call through. Programs reach glGetIntegerv by dlsym on
 * libGLESv2, by eglGetProcAddress (itself found by dlsym) or by linking, so
 * all three are intercepted; a glGetIntegerv that dlsym finds elsewhere (the
 * desktop driver's, looked up by the emulator) is left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

#define GL_MAX_CLIP_PLANES 0x0D32
/* What desktop drivers and the ES clip-distance extension offer at least. */
#define ANSWERED_CLIP_PLANES 8

typedef void (*GetIntegerv)(unsigned int, int*);
typedef void* (*GetProcAddress)(const char*);
typedef void* (*Dlsym)(void*, const char*);

static Dlsym realDlsym;
static GetIntegerv realGetIntegerv;
static GetProcAddress realGetProcAddress;

static void* nextDlsym(void* handle, const char* name)
{
    if (!realDlsym) {
        realDlsym = (Dlsym)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (!realDlsym)
            realDlsym = (Dlsym)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
    }
    return realDlsym(handle, name);
}

static void answeringGetIntegerv(unsigned int pname, int* data)
{
    if (pname == GL_MAX_CLIP_PLANES) {
        *data = ANSWERED_CLIP_PLANES;
        return;
    }
    realGetIntegerv(pname, data);
}

static void* answeringGetProcAddress(const char* name);

static void* wrap(const char* name, void* found)
{
    if (!found || !name)
        return found;
    if (strcmp(name, "glGetIntegerv") == 0 && found != (void*)answeringGetIntegerv) {
        realGetIntegerv = (GetIntegerv)found;
        return (void*)answeringGetIntegerv;
    }
    if (strcmp(name, "eglGetProcAddress") == 0 && found != (void*)answeringGetProcAddress) {
        realGetProcAddress = (GetProcAddress)found;
        return (void*)answeringGetProcAddress;
    }
    return found;
}

static void* answeringGetProcAddress(const char* name)
{
    return wrap(name, realGetProcAddress(name));
}

static int fromLibrary(const void* address, const char* prefix)
{
    Dl_info info;
    const char* base;
    if (!dladdr(address, &info) || !info.dli_fname)
        return 0;
    base = strrchr(info.dli_fname, '/');
    base = base ? base + 1 : info.dli_fname;
    return strncmp(base, prefix, strlen(prefix)) == 0;
}

void* dlsym(void* handle, const char* name)
{
    void* found = nextDlsym(handle, name);
    if (found && ((strcmp(name, "glGetIntegerv") == 0 && fromLibrary(found, "libGLESv2"))
                          || (strcmp(name, "eglGetProcAddress") == 0 && fromLibrary(found, "libEGL"))))
        return wrap(name, found);
    return found;
}

void* eglGetProcAddress(const char* name)
{
    if (!realGetProcAddress)
        realGetProcAddress = (GetProcAddress)nextDlsym(RTLD_NEXT, "eglGetProcAddress");
    return realGetProcAddress ? answeringGetProcAddress(name) : NULL;
}

void glGetIntegerv(unsigned int pname, int* data)
{
    if (!realGetIntegerv)
        realGetIntegerv = (GetIntegerv)nextDlsym(RTLD_NEXT, "glGetIntegerv");
    answeringGetIntegerv(pname, data);
}
