#pragma once
#include <GLES2/gl2.h>

namespace vorn { namespace bench {

// One row of the table: `loop` makes its calls `n` times (one iteration is
// what the row's name says). `setup`, when given, runs untimed before every
// round; a non-null result is why the row cannot run.
struct Row {
    const char* name;
    const char* (*setup)();
    void (*loop)(long n);
};

const Row* rows(int* count);

// Compiles and links a program from ES shader sources; 0 on any failure.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource);

}} // namespace vorn::bench
