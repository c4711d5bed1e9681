/* A small host application that loads libvorn-checker at run time, as a
 * host would, and drives it from commands on its command line:
 *   get                 print the three documents (or NULL)
 *   run:MASK:ROOT       vorn_checker__performChecks (ROOT "-" for null)
 *   preload:PATH        dlopen a library first (a stub emulator)
 *   stable:ROOT         a returned text survives the other calls
 *   repeat              the same getter twice gives equal, whole documents
 *   thread              a text survives the same getter on another thread */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checker/capi/vorn_checker.h"

typedef void (*Perform)(int, const char*);
typedef const char* (*Get)(void);

static Perform perform;
static Get getters[3];
static const char* const NAMES[3] = {"OVERVIEW", "RESULTS", "FEATURES"};

static void print(int which)
{
    const char* text = getters[which]();
    if (!text)
        printf("%s NULL\n", NAMES[which]);
    else
        printf("%s <<<\n%s>>>\n", NAMES[which], text);
}

static void* otherThread(void* unused)
{
    (void)unused;
    for (int i = 0; i < 3; ++i)
        getters[1]();
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        printf("DLOPEN %s\n", dlerror());
        return 3;
    }
    *(void**)&perform = dlsym(library, "vorn_checker__performChecks");
    *(void**)&getters[0] = dlsym(library, "vorn_checker__getOverview");
    *(void**)&getters[1] = dlsym(library, "vorn_checker__getResults");
    *(void**)&getters[2] = dlsym(library, "vorn_checker__getFeatures");
    if (!perform || !getters[0] || !getters[1] || !getters[2])
        return 4;

    for (int i = 2; i < argc; ++i) {
        const char* command = argv[i];
        if (strcmp(command, "get") == 0) {
            for (int k = 0; k < 3; ++k)
                print(k);
        } else if (strncmp(command, "run:", 4) == 0) {
            int mask = atoi(command + 4);
            const char* root = strchr(command + 4, ':') + 1;
            perform(mask, strcmp(root, "-") == 0 ? NULL : root);
            printf("RAN %d\n", mask);
        } else if (strncmp(command, "preload:", 8) == 0) {
            if (!dlopen(command + 8, RTLD_NOW | RTLD_GLOBAL))
                printf("PRELOAD FAILED %s\n", dlerror());
        } else if (strncmp(command, "stable:", 7) == 0) {
            const char* text = getters[0]();
            char* copy = strdup(text);
            getters[1]();
            getters[2]();
            perform(VORN_CHECK_ENVIRONMENT, command + 7);
            getters[1]();
            printf("STABLE %s\n", strcmp(text, copy) == 0 ? "yes" : "no");
            free(copy);
        } else if (strcmp(command, "repeat") == 0) {
            char* first = strdup(getters[1]());
            const char* second = getters[1]();
            printf("REPEAT %s\n", strcmp(first, second) == 0 ? "equal" : "different");
            printf("RESULTS <<<\n%s>>>\n", second);
            free(first);
        } else if (strcmp(command, "thread") == 0) {
            const char* text = getters[1]();
            char* copy = strdup(text);
            pthread_t thread;
            pthread_create(&thread, NULL, otherThread, NULL);
            pthread_join(thread, NULL);
            printf("THREAD %s\n", strcmp(text, copy) == 0 ? "kept" : "changed");
            free(copy);
        } else {
            printf("UNKNOWN %s\n", command);
            return 5;
        }
    }
    return 0;
}
