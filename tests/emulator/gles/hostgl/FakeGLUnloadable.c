/* A desktop GL library that is found but cannot be opened with immediate
 * binding: it needs a symbol that nothing defines. */
extern void vorn_fake_gl_symbol_nobody_defines(void);
void glFlush(void) { vorn_fake_gl_symbol_nobody_defines(); }
