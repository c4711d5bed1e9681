#ifndef VORN_CHECKER_H
#define VORN_CHECKER_H
/* The checker library: runs the checks of vorn-checker inside the host's
 * process and hands back the overview, results and features documents of the
 * latest run as XML text. */

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of the check mask of vorn_checker__performChecks. */
enum CheckType {
    VORN_CHECK_GLES_AND_EGL = 1, /* EGL and OpenGL ES client libraries */
    VORN_CHECK_GL = 2,           /* desktop OpenGL through the emulator */
    VORN_CHECK_QOV = 4,          /* offline shader compiler */
    VORN_CHECK_HEADER = 8,       /* EGL and OpenGL ES headers */
    VORN_CHECK_ENVIRONMENT = 16  /* environment variables */
};

/* Runs the selected checks against the package at root (null: the package
 * this library belongs to). The checks run in a fixed order whatever the
 * bits. A failure of the run is reported through the documents. */
void vorn_checker__performChecks(int checkMask, const char* root);

/* Each returns one complete XML document of the latest run, or null before
 * the first run. The text belongs to the library and stays valid until the
 * same function is called again on the same thread (or the thread ends, or
 * the library is unloaded); other calls leave it alone. */
const char* vorn_checker__getOverview(void);
const char* vorn_checker__getResults(void);
const char* vorn_checker__getFeatures(void);

#ifdef __cplusplus
}
#endif

#endif
