/* A stand-in desktop GL library found as "libGL_wrapper.so": it offers only
 * a few functions, and glGetError answers a value no driver would. */
unsigned int glGetError(void) { return 0x777; }
void glFlush(void) {}
