/* Gives the shared library tests one symbol to look up. */
int vorn_tinylib_answer(void) { return 42; }
