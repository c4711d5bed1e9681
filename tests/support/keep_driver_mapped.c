/* Preloaded into the sanitizer run's processes: the desktop driver's modules
 * stay mapped to the end, so the leak checker, which runs after the driver
 * was unloaded at exit, still names their frames (and the suppressions can
 * match them) and still sees what their globals hold. Every other module is
 * unloaded as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void* handle)
{
    static const char* const driver[] = {"/dri/", "libGLX_mesa.so", "libEGL_mesa.so", "libglapi.so",
                                         "libgallium", "libLLVM"};
    static int (*next)(void*);
    struct link_map* map = NULL;
    if (handle != NULL && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != NULL && map->l_name != NULL) {
        for (size_t i = 0; i < sizeof driver / sizeof driver[0]; ++i)
            if (strstr(map->l_name, driver[i]) != NULL)
                return 0;
    }
    if (next == NULL)
        next = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    return next(handle);
}
