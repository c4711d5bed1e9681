/* Answers 0x778, unlike the other fakes, so output shows which library supplied glGetError. */
unsigned int glGetError(void) { return 0x778; }
