/* Found as "libGL.so", the last name tried. */
unsigned int glGetError(void) { return 0x779; }
