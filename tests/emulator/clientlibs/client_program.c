/* An application of the plainest kind: built against the system's Khronos
 * headers, linked with -lEGL -lGLESv2, run on the package's libraries. */
#define _GNU_SOURCE
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <stdio.h>

/* Each stage that fails has its own exit code, from 2 for the display to 6 for the function
   lookup. The printed lines are matched literally by ClientLibsTest.cpp, so their wording must
   change together with it. */
int main(void)
{
    Dl_info info;
    /* dladdr names the library file that contains the given address; its declaration needs
       _GNU_SOURCE. */
    if (dladdr((void*)&eglGetDisplay, &info) && info.dli_fname)
        printf("libEGL %s\n", info.dli_fname);
    if (dladdr((void*)&glClear, &info) && info.dli_fname)
        printf("libGLESv2 %s\n", info.dli_fname);

    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return 2;
    printf("initialized %d.%d\n", major, minor);

    const EGLint configAttributes[] = {EGL_RED_SIZE,        8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                       EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    /* The call can succeed with no matching configuration, hence the test of count. */
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return 3;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    /* An off-screen surface of 4 x 4 pixels, so no window is needed. */
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    /* The bound API decides the kind of context eglCreateContext makes, so it comes first. */
    if (surface == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_ES_API))
        return 4;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context))
        return 5;
    printf("made current\n");
    /* A known name must resolve and an invented one must not. */
    if (eglGetProcAddress("glClear") == NULL || eglGetProcAddress("glNoSuchFunction") != NULL)
        return 6;

    /* Twice each: the second round's calls are no longer the thread's
     * first ones. */
    GLenum status = 0;
    /* Two rounds give the two occurrences per call that the tracing test expects. */
    for (int round = 0; round < 2; ++round) {
        glEnable(GL_BLEND);
        glDisable(GL_BLEND);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    printf("framebuffer 0x%x\n", (unsigned)status);

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    /* Marker values: a read that stores nothing would print 01020304 and not pass for red. */
    unsigned char pixel[4] = {1, 2, 3, 4};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    /* Also reports an error left by an earlier GL call, as none was queried before. */
    GLenum error = glGetError();
    printf("error 0x%x pixel %02x%02x%02x%02x\n", (unsigned)error, pixel[0], pixel[1], pixel[2], pixel[3]);

    /* The context is released first, because destroying one that is still current is deferred. */
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    printf("done\n");
    return 0;
}
