/* A "libGL_wrapper.so" that takes glGetError from the library it depends on. */
void glFlush(void) {}
