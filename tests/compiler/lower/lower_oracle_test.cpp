// Lowered compute shaders run by the test IR interpreter against the same
// shaders run by the system's GL ES 3.1 driver: the shaders write integers
// and floats into a result buffer (a storage buffer for the driver, private
// arrays of the same layout for the interpreter) that must agree, integers
// exactly and floats within a tolerance.
#include <gtest/gtest.h>

#include "LowerOracle.h"
#include "Skip.h"

namespace vorn::test {
namespace {

// One fixed shader. The body may hold helper functions, structs and shared variables, and it
// stores its answers in the int slots R[] and the float slots F[]. It uses both without declaring
// them, so the code that runs it has to supply the declarations.
struct Case {
  const char* name;
  const char* body;
};

// The slots are picked so that a wrong step shows up as a different number. In the switch case
// pick(0) falls through to give 1 + 10 = 11, and pick(2) falls into default to give 5 + 100 = 105.
// In the increments case a[i++] += 1 with i = 1 must work out its index once, leaving a[1] = 3 and
// i = 2. In the parameter case the second f call copies y = 7 into a and b, so y and R[3] both end
// as 14, and a = 100 never reaches the caller.
const Case kCases[] = {
    {"loops with break and continue",
     "void main() {\n"
     "  int s = 0;\n"
     "  for (int k = 0; k < 10; k++) { if (k == 3) continue; if (k == 8) break; s += k; }\n"
     "  R[0] = s;\n"
     "  int w = 0; int n = 0;\n"
     "  while (n < 20) { n++; if (n == 2 || n == 6) continue; w += n; if (w > 30) break; }\n"
     "  R[1] = w; R[2] = n;\n"
     "  int d = 0;\n"
     "  do { d += 3; if (d == 6) continue; d += 1; } while (d < 20);\n"
     "  R[3] = d;\n"
     "  int z = 0;\n"
     "  for (int i = 0; i < 0; i++) z += 100;\n"
     "  while (false) z += 1000;\n"
     "  R[4] = z;\n"
     "  float f = 0.0;\n"
     "  for (int i = 0; i < 3; ++i) for (int j = 0; j < 3; ++j) { if (j > i) break; f += 0.25; }\n"
     "  F[0] = f;\n"
     "}\n"},
    {"switch with fall-through",
     "int pick(int x) {\n"
     "  int r = 0;\n"
     "  switch (x) { case 0: r += 1; case 1: r += 10; break; case 2: r = 5; default: r += 100; }\n"
     "  return r;\n"
     "}\n"
     "void main() {\n"
     "  for (int i = 0; i < 5; i++) R[i] = pick(i);\n"
     "  int q = 3;\n"
     "  switch (q) { case 1: q = 9; break; case 3: q = 4; }\n"
     "  R[5] = q;\n"
     "}\n"},
    {"short circuits and conditionals with side effects",
     "int c;\n"
     "bool bump(bool v) { c++; return v; }\n"
     "void main() {\n"
     "  c = 0;\n"
     "  bool a = bump(false) && bump(true); R[0] = c; R[1] = a ? 1 : 0;\n"
     "  bool b = bump(true) || bump(false); R[2] = c; R[3] = b ? 1 : 0;\n"
     "  int t = (c > 2) ? (c += 5) : (c -= 5); R[4] = t; R[5] = c;\n"
     "  if (bump(true) && bump(false)) R[6] = 1; else R[6] = 2;\n"
     "  R[7] = c;\n"
     "  if (!(bump(false) || bump(false))) R[8] = 3;\n"
     "  R[9] = c;\n"
     "  F[0] = (c > 100) ? 1.5 : 2.5;\n"
     "}\n"},
    {"increments inside compound assignments",
     "void main() {\n"
     "  int a[4];\n"
     "  a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 4;\n"
     "  int i = 1;\n"
     "  a[i++] += 1;\n"
     "  a[i++] *= 10;\n"
     "  a[--i] -= 7;\n"
     "  R[0] = a[0]; R[1] = a[1]; R[2] = a[2]; R[3] = a[3]; R[4] = i;\n"
     "  int j = 5; int k = j++ + ++j; R[5] = k; R[6] = j;\n"
     "  float f = 1.5; f++; F[0] = f; F[1] = f--; F[2] = f;\n"
     "  R[7] = 17 % 5; R[8] = 7; R[8] %= 4;\n"
     "}\n"},
    {"swizzle and element stores",
     "void main() {\n"
     "  vec4 v = vec4(1.0, 2.0, 3.0, 4.0);\n"
     "  v.zx = vec2(7.0, 8.0);\n"
     "  v.y += 0.5;\n"
     "  F[0] = v.x; F[1] = v.y; F[2] = v.z; F[3] = v.w;\n"
     "  ivec3 u = ivec3(1, 2, 3);\n"
     "  u.yz = u.zy;\n"
     "  R[0] = u.x; R[1] = u.y; R[2] = u.z;\n"
     "  int k = 2;\n"
     "  v[k] = 9.0; v[k - 1] += 1.0;\n"
     "  F[4] = v.z; F[5] = v.y; F[6] = v[k + 1];\n"
     "  vec2 w = v.wx; F[7] = w.x; F[8] = w.y;\n"
     "  ivec2 p = ivec2(5); p.x = 6; R[3] = p.x + p.y;\n"
     "}\n"},
    {"out and inout parameters",
     "void f(in int a, inout int b, out int c) { b += a; c = a * 2; a = 100; }\n"
     "void g(inout vec2 v) { v = v.yx * 2.0; }\n"
     "void main() {\n"
     "  int x = 3; int y = 4; int z = 0;\n"
     "  f(x, y, z);\n"
     "  R[0] = x; R[1] = y; R[2] = z;\n"
     "  f(y, y, R[3]);\n"
     "  R[4] = y;\n"
     "  vec2 v = vec2(1.0, 3.0);\n"
     "  g(v); g(v);\n"
     "  F[0] = v.x; F[1] = v.y;\n"
     "}\n"},
    {"aggregate returns",
     "struct P { int a; float b; };\n"
     "P make(int k) { P p; p.a = k * 2; p.b = float(k) + 0.5; return p; }\n"
     "mat2 m2(float s) { return mat2(s, 1.0, 2.0, s); }\n"
     "void main() {\n"
     "  P p = make(3);\n"
     "  R[0] = p.a; F[0] = p.b;\n"
     "  mat2 m = m2(5.0);\n"
     "  F[1] = m[0][0]; F[2] = m[0][1]; F[3] = m[1][0]; F[4] = m[1][1];\n"
     "  R[1] = make(4).a + make(5).a;\n"
     "}\n"},
    {"struct, array and matrix equality",
     "struct S { int a; vec2 b; };\n"
     "void main() {\n"
     "  S s1 = S(1, vec2(2.0, 3.0)); S s2 = S(1, vec2(2.0, 3.0));\n"
     "  R[0] = (s1 == s2) ? 1 : 0;\n"
     "  s2.b.y = 4.0;\n"
     "  R[1] = (s1 == s2) ? 1 : 0; R[2] = (s1 != s2) ? 1 : 0;\n"
     "  int a1[3]; int a2[3];\n"
     "  for (int i = 0; i < 3; i++) { a1[i] = i; a2[i] = i; }\n"
     "  R[3] = (a1 == a2) ? 1 : 0;\n"
     "  a2[2] = 5;\n"
     "  R[4] = (a1 == a2) ? 1 : 0;\n"
     "  mat2 m1 = mat2(1.0); mat2 m2 = mat2(1.0);\n"
     "  R[5] = (m1 == m2) ? 1 : 0;\n"
     "  m2[1][0] = 3.0;\n"
     "  R[6] = (m1 != m2) ? 1 : 0;\n"
     "  ivec2 v = ivec2(1, 2);\n"
     "  R[7] = (v == ivec2(1, 2)) ? 1 : 0; R[8] = (v != ivec2(1, 3)) ? 1 : 0;\n"
     "}\n"},
    {"atomics on variables and vector components",
     "shared uint s; shared uvec4 sv;\n"
     "void main() {\n"
     "  s = 5u; sv = uvec4(10u, 20u, 30u, 40u);\n"
     "  uint a = atomicAdd(s, 2u);\n"
     "  uint b = atomicAdd(sv.y, 3u);\n"
     "  uint c = atomicAdd(sv[3], 4u);\n"
     "  uint d = atomicAdd(sv.z, 5u);\n"
     "  R[0] = int(a); R[1] = int(b); R[2] = int(c); R[3] = int(d); R[4] = int(s);\n"
     "  R[5] = int(sv.x); R[6] = int(sv.y); R[7] = int(sv.z); R[8] = int(sv.w);\n"
     "}\n"},
    {"matrix built-ins expanded into columns",
     "void main() {\n"
     "  mat3 m = mat3(2.0, 1.0, 0.5, -1.0, 3.0, 0.25, 0.0, 1.5, 4.0);\n"
     "  mat3 t = transpose(m);\n"
     "  F[0] = t[0][1]; F[1] = determinant(m);\n"
     "  mat3 i = inverse(m);\n"
     "  F[2] = i[0][0]; F[3] = i[1][2]; F[4] = i[2][1];\n"
     "  mat2 o = outerProduct(vec2(1.0, 2.0), vec2(3.0, 4.0));\n"
     "  F[5] = o[1][0]; F[6] = o[0][1];\n"
     "  mat2 c = matrixCompMult(mat2(1.0, 2.0, 3.0, 4.0), mat2(2.0));\n"
     "  F[7] = c[0][0]; F[8] = c[1][1];\n"
     "  mat4 q = mat4(2.0, 0.0, 1.0, 0.0, 1.0, 3.0, 0.0, 0.0, 0.0, 1.0, 4.0, 1.0, 0.5, 0.0, 0.0, 1.0);\n"
     "  F[9] = determinant(q); mat4 qi = inverse(q); F[10] = qi[2][3]; F[11] = qi[0][0];\n"
     "  float ip; F[12] = modf(2.75, ip); F[13] = ip;\n"
     "}\n"},
    {"matrix arithmetic and constructors",
     "void main() {\n"
     "  mat2 a = mat2(1.0, 2.0, 3.0, 4.0);\n"
     "  mat2 b = mat2(0.5);\n"
     "  mat2 c = a * b + a;\n"
     "  vec2 v = a * vec2(1.0, 2.0);\n"
     "  vec2 w = vec2(1.0, 2.0) * a;\n"
     "  F[0] = c[0][0]; F[1] = c[0][1]; F[2] = c[1][0]; F[3] = c[1][1];\n"
     "  F[4] = v.x; F[5] = v.y; F[6] = w.x; F[7] = w.y;\n"
     "  mat3 m = mat3(a);\n"
     "  F[8] = m[2][2]; F[9] = m[1][1]; F[10] = m[0][2];\n"
     "  vec3 t = vec3(1.5, ivec2(2, 3));\n"
     "  F[11] = t.x + t.y * t.z;\n"
     "  int i = 1; F[12] = a[i][0];\n"
     "  R[0] = int(-2.7); R[1] = int(uint(7) / 2u); R[2] = -7 / 2; R[3] = (5 << 2) | 1; R[4] = -16 >> 2;\n"
     "}\n"},
};


// Random integer programs of bounded size and loop counts: assignments,
// compound assignments, element updates, increments, ifs, loops with
// break and continue, and switches with fall-through. A fixed seed keeps
// the programs the same on every run.
class ProgramGenerator {
public:
  explicit ProgramGenerator(uint32_t seed) : state_(seed) {}

  // Returns a new program on each call, because the random state carries on from the last one;
  // only the loop numbering starts again. The last lines copy a, b, c and the four array elements
  // to R[0] to R[6], the seven slots the test compares, so a new variable needs a slot here and a
  // higher count there.
  std::string program() {
    loop_ = 0;
    std::string body = "void main() {\n  int a = " + std::to_string(pick(9)) + "; int b = " +
                       std::to_string(pick(9)) + "; int c = " + std::to_string(pick(9)) +
                       ";\n  int arr[4]; arr[0] = 1; arr[1] = 2; arr[2] = 3; arr[3] = 4;\n";
    // Between 3 and 6 top-level statements. Depth starts at 1 and serves both as the indentation
    // and as the nesting limit.
    for (int i = 0, n = 3 + int(pick(4)); i < n; ++i) body += statement(1);
    body += "  R[0] = a; R[1] = b; R[2] = c;\n  for (int i = 0; i < 4; i++) R[3 + i] = arr[i];\n}\n";
    return body;
  }

private:
  // Returns a number from 0 to n - 1; n must not be zero. Unsigned arithmetic wraps, which the
  // generator relies on. The multiplier and the increment are both odd, so the lowest state bit
  // flips on every step; without the shift, pick(2) would just alternate between 0 and 1.
  uint32_t pick(uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }
  std::string var() { return std::string(1, "abc"[pick(3)]); }
  // Builds an int expression without side effects. Past depth 2 only the two leaf forms can be
  // drawn, which ends the recursion. No form divides, so a zero divisor cannot arise, and each
  // compound form puts itself in brackets, so callers can add operators around it.
  std::string expr(int depth) {
    uint32_t k = depth > 2 ? pick(2) : pick(8);
    switch (k) {
      case 0: return var();
      // Literals run from -3 to 7. The spaces around the operators in the other forms matter here:
      // "a - -3" parses, while "a--3" would read as a decrement.
      case 1: return std::to_string(int(pick(11)) - 3);
      case 2: return "(" + expr(depth + 1) + " + " + expr(depth + 1) + ")";
      case 3: return "(" + expr(depth + 1) + " - " + expr(depth + 1) + ")";
      case 4: return "(" + expr(depth + 1) + " * " + expr(depth + 1) + ")";
      // Products inside loops can outgrow an int. GLSL ES wraps 32-bit integers, so such results
      // can still be compared exactly.
      case 5: return "arr[(" + expr(depth + 1) + ") & 3]";
      // The mask keeps the index within 0 to 3 for negative values too: -3 & 3 is 1. A remainder
      // would not do, since GLSL ES leaves % undefined for negative operands.
      case 6: return "(" + cond(depth + 1) + " ? " + expr(depth + 1) + " : " + expr(depth + 1) + ")";
      default: return "(" + expr(depth + 1) + " & 15)";
    }
  }
  // Past depth 2 this is a plain comparison, so cond and expr, which call each other, both come to
  // an end. The comparison carries its own brackets so that ! covers all of it: !(a < 3), not !a <
  // 3, which would apply ! to an int.
  std::string cond(int depth) {
    uint32_t k = depth > 2 ? 0 : pick(4);
    const char* ops[] = {"<", "<=", "==", "!=", ">", ">="};
    std::string simple = "(" + expr(depth + 1) + " " + ops[pick(6)] + " " + expr(depth + 1) + ")";
    if (k == 1) return "(" + simple + " && " + cond(depth + 1) + ")";
    if (k == 2) return "(" + simple + " || " + cond(depth + 1) + ")";
    if (k == 3) return "!" + simple;
    return simple;
  }
  // Past depth 2 only the four simple statements are drawn, so starting from depth 1 control flow
  // nests at most two levels. Some forms emit a declaration plus a loop, so callers must place the
  // result inside braces or a statement list, never straight after an if.
  std::string statement(int depth) {
    std::string pad(size_t(2 * depth), ' ');
    uint32_t k = depth > 2 ? pick(4) : pick(9);
    switch (k) {
      case 0: return pad + var() + " = " + expr(0) + ";\n";
      case 1: return pad + var() + " " + "+-*"[pick(3)] + "= " + expr(1) + ";\n";
      case 2: return pad + "arr[(" + expr(1) + ") & 3] += " + expr(1) + ";\n";
      case 3: return pad + var() + (pick(2) ? "++" : "--") + ";\n";
      case 4:
        return pad + "if (" + cond(0) + ") {\n" + statement(depth + 1) + pad + "} else {\n" + statement(depth + 1) +
               pad + "}\n";
      case 5: {
        // The number is taken before the body is generated, so inner loops get higher ones. var()
        // only names a, b and c, so nothing in the body can change the counter, and the loop ends
        // after at most 1 to 4 passes.
        std::string k_name = "k" + std::to_string(loop_++);
        std::string s = pad + "for (int " + k_name + " = 0; " + k_name + " < " + std::to_string(1 + pick(4)) + "; " +
                        k_name + "++) {\n" + statement(depth + 1);
        // The optional jump sits between two statements, so taking it visibly skips the second
        // one. It stands directly in the loop body, so break leaves this for and not some inner
        // switch.
        if (pick(2)) s += pad + "  if (" + cond(1) + ") " + (pick(2) ? "break" : "continue") + ";\n";
        return s + statement(depth + 1) + pad + "}\n";
      }
      case 6: {
        // The mask limits the selector to 0 to 3, and default takes only 3. Case 1 has no break
        // and runs on into case 2. Each label is followed by a statement, default included,
        // because GLSL ES rejects a label with nothing after it before the closing brace.
        std::string s = pad + "switch (" + expr(1) + " & 3) {\n" + pad + "case 0:\n" + statement(depth + 1) + pad +
                        "  break;\n" + pad + "case 1:\n" + statement(depth + 1) + pad + "case 2:\n" +
                        statement(depth + 1) + pad + "  break;\n" + pad + "default:\n" + statement(depth + 1) +
                        pad + "}\n";
        return s;
      }
      case 7: {
        // This counter is declared in the enclosing block, so two while loops side by side, or
        // under two labels of one switch, would clash without distinct numbers. A break or
        // continue generated in the body belongs to an inner for or switch, so the loop makes
        // exactly three passes.
        std::string w = "w" + std::to_string(loop_++);
        return pad + "int " + w + " = 0;\n" + pad + "while (" + w + " < 3) {\n" + pad + "  " + w + "++;\n" +
               statement(depth + 1) + pad + "}\n";
      }
      // The one form with an increment inside a larger expression. The target, the incremented
      // variable and the reads in expr(1) may all be the same variable, so the result depends on
      // when the increment is stored.
      default: return pad + var() + " = " + var() + "++ + " + expr(1) + ";\n";
    }
  }
  // Each draw depends on all earlier ones, so adding a form or an extra pick changes every program
  // generated after that point.
  uint32_t state_;
  // Shared by the k and w names and reset for each program, so no two loops in a program have the
  // same number.
  int loop_ = 0;
};

// Random vector programs: swizzle stores, dynamic element stores,
// constructors, scalar-vector arithmetic and swizzled reads.
class VectorProgramGenerator {
public:
  explicit VectorProgramGenerator(uint32_t seed) : state_(seed) {}

  // Ends by storing p, q and f in F[0] to F[8] and m and i in R[0] to R[3], which are the counts
  // the test compares. The index i starts at 0 to 3 and grows only in generated loops, so its uses
  // as an index are masked with & 3.
  std::string program() {
    std::string body =
        "void main() {\n  vec4 p = vec4(1.0, 2.0, 3.0, 4.0); vec4 q = vec4(0.5); ivec3 m = ivec3(1, 2, 3);"
        " float f = 0.25; int i = " + std::to_string(pick(4)) + ";\n";
    for (int k = 0, n = 4 + int(pick(5)); k < n; ++k) body += statement(1);
    body += "  F[0] = p.x; F[1] = p.y; F[2] = p.z; F[3] = p.w; F[4] = q.x; F[5] = q.y; F[6] = q.z; F[7] = q.w;\n"
            "  F[8] = f; R[0] = m.x; R[1] = m.y; R[2] = m.z; R[3] = i;\n}\n";
    return body;
  }

private:
  uint32_t pick(uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }
  std::string vec() { return pick(2) ? "p" : "q"; }
  // Builds a float expression; past depth 1 only the first three forms, all leaves, are drawn.
  // GLSL ES does not convert int to float by itself, hence the ".5" on the literals, which run
  // from -3.5 to 3.5, and the float() around components of m.
  std::string scalar(int depth) {
    switch (depth > 1 ? pick(3) : pick(6)) {
      case 0: return vec() + "." + "xyzw"[pick(4)];
      case 1: return std::to_string(int(pick(7)) - 3) + ".5";
      case 2: return vec() + "[i & 3]";
      case 3: return "(" + scalar(depth + 1) + " * " + scalar(depth + 1) + ")";
      case 4: return "(" + scalar(depth + 1) + " - " + scalar(depth + 1) + ")";
      default: return "float(m." + std::string(1, "xyz"[pick(3)]) + ")";
    }
  }
  // The result is always a vec4: each read swizzle has four letters, and the constructor adds two
  // scalars to a two-component .xy. Reads may repeat a component, as in .xxyy.
  std::string vector(int depth) {
    static const char* const kReads[] = {"", ".wzyx", ".xxyy", ".zwxy", ".yyyy"};
    switch (depth > 1 ? pick(2) : pick(5)) {
      case 0: return vec() + kReads[pick(5)];
      case 1: return "vec4(" + scalar(depth + 1) + ", " + scalar(depth + 1) + ", " + vec() + ".xy)";
      case 2: return "(" + vector(depth + 1) + " * " + scalar(depth + 1) + ")";
      case 3: return "(" + vector(depth + 1) + " + " + vector(depth + 1) + ")";
      default: return "vec4(" + scalar(depth + 1) + ")";
    }
  }
  std::string statement(int depth) {
    // No mask repeats a letter, because GLSL does not allow a swizzle with duplicates as the
    // target of a store.
    static const char* const kStores[] = {"x", "yz", "zx", "wy", "xzw", "wzyx", "ywx", "zw"};
    std::string pad(size_t(2 * depth), ' ');
    switch (depth > 1 ? pick(5) : pick(8)) {
      case 0: return pad + vec() + " = " + vector(0) + ";\n";
      case 1: {
        std::string mask = kStores[pick(8)];
        // The value must be as wide as the mask. For "zx" it becomes "(...).xy", so z receives the
        // first component and x the second; a one-letter mask takes a scalar instead.
        std::string value = mask.size() == 1 ? scalar(0) : "(" + vector(0) + ")." + std::string("xyzw").substr(0, mask.size());
        return pad + vec() + "." + mask + " = " + value + ";\n";
      }
      case 2: return pad + vec() + "[(i + " + std::to_string(pick(4)) + ") & 3] = " + scalar(0) + ";\n";
      case 3: {
        // One draw settles the width of both sides: m.zx goes with an ivec2, m.y with an int. From
        // m = (1, 2, 3), m.zx += ivec2(3, -1) gives (0, 2, 6).
        bool pair = pick(2);
        std::string value = pair ? (pick(2) ? "ivec2(3, -1)" : "ivec2(m.y)") : (pick(2) ? "3" : "m.x");
        return pad + "m." + (pair ? "zx" : "y") + (pick(2) ? " += " : " = ") + value + ";\n";
      }
      // No generated expression reads f, so it shows up only in F[8].
      case 4: return pad + "f = " + scalar(0) + ";\n";
      case 5:
        return pad + "if (" + scalar(1) + " < " + scalar(1) + ") {\n" + statement(depth + 1) + pad + "} else {\n" +
               statement(depth + 1) + pad + "}\n";
      // Stepping i first makes p[i & 3] pick another component on each pass. The body is generated
      // at depth 2, where only simple statements are drawn, so these loops never nest and can all
      // use the name k.
      case 6: return pad + "for (int k = 0; k < 3; k++) {\n" + pad + "  i++;\n" + statement(depth + 1) + pad + "}\n";
      default: return pad + vec() + " += " + vector(1) + ";\n";
    }
  }
  uint32_t state_;
};

TEST_F(LowerOracle, InterpretedLoweringMatchesTheDriver) {
  // driver_ is dereferenced below, so the macro has to leave the test when there is no driver.
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Results expected = driver_->run(c.body);
    // Slots mean nothing after an error, so an error on either side ends the whole test, later
    // cases included. The slot checks use EXPECT, so one run lists all the slots that differ.
    ASSERT_EQ("", expected.error);
    Results got = interpret(c.body);
    ASSERT_EQ("", got.error);
    // Slots the body never writes are compared as well, so both sides must start them with the
    // same values.
    for (int i = 0; i < kSlots; ++i) {
      EXPECT_EQ(expected.ints[i], got.ints[i]) << "R[" << i << "]";
      EXPECT_NEAR(expected.floats[i], got.floats[i], 1e-5f) << "F[" << i << "]";
    }
  }
}

// Atomics on a swizzled component picked at run time, interpreted, against
// the driver running the same program with the component index written out.
TEST_F(LowerOracle, RuntimeSwizzledAtomicsMatchTheDirectIndexOnTheDriver) {
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  const char* head = "shared uvec4 sv;\nvoid main() {\n  sv = uvec4(10u, 20u, 30u, 40u);\n";
  const char* tail = "  R[5] = int(sv.x); R[6] = int(sv.y); R[7] = int(sv.z); R[8] = int(sv.w);\n}\n";
  // Each pair must touch the same component. sv.wzy[i] is sv[3 - i]: i = 0, 1, 2 returns 40, 30,
  // 20 and leaves sv at (10, 23, 32, 41). sv.zx.yx reduces to sv.xz, so i = 0, 1 means components
  // 0 and 2, or 2 * i. In the last pair k = 10 - 9 = 1, and wzyx[1] is z, which is sv[3 - 1].
  const struct {
    const char* swizzled;
    const char* direct;
  } cases[] = {
      {"  for (int i = 0; i < 3; i++) R[i] = int(atomicAdd(sv.wzy[i], uint(i + 1)));\n",
       "  for (int i = 0; i < 3; i++) R[i] = int(atomicAdd(sv[3 - i], uint(i + 1)));\n"},
      {"  for (int i = 0; i < 2; i++) R[i] = int(atomicAdd(sv.zx.yx[i], 100u));\n",
       "  for (int i = 0; i < 2; i++) R[i] = int(atomicAdd(sv[2 * i], 100u));\n"},
      {"  mediump int k = int(sv.x) - 9;\n  R[0] = int(atomicAdd(sv.xyzw.wzyx[k], 7u));\n",
       "  mediump int k = int(sv.x) - 9;\n  R[0] = int(atomicAdd(sv[3 - k], 7u));\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swizzled);
    Results expected = driver_->run(std::string(head) + c.direct + tail);
    ASSERT_EQ("", expected.error);
    Results got = interpret(std::string(head) + c.swizzled + tail);
    ASSERT_EQ("", got.error);
    // R[0] to R[2] hold the values the atomics returned and R[5] to R[8] the final vector, so an
    // add that lands on the wrong component shows up even if the returned value happens to match.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(expected.ints[i], got.ints[i]) << "R[" << i << "]";
  }
}

TEST_F(LowerOracle, GeneratedIntegerProgramsMatchTheDriver) {
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  // One generator serves all 40 rounds, so each program depends on those before it. The trace
  // below prints the full source of a failing program, which can then be run alone.
  ProgramGenerator generator(12345);
  for (int i = 0; i < 40; ++i) {
    std::string body = generator.program();
    SCOPED_TRACE(body);
    Results expected = driver_->run(body);
    ASSERT_EQ("", expected.error);
    Results got = interpret(body);
    ASSERT_EQ("", got.error);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(expected.ints[k], got.ints[k]) << "R[" << k << "]";
  }
}

TEST_F(LowerOracle, GeneratedVectorProgramsMatchTheDriver) {
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  VectorProgramGenerator generator(777);
  for (int i = 0; i < 40; ++i) {
    std::string body = generator.program();
    SCOPED_TRACE(body);
    Results expected = driver_->run(body);
    ASSERT_EQ("", expected.error);
    Results got = interpret(body);
    ASSERT_EQ("", got.error);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(expected.ints[k], got.ints[k]) << "R[" << k << "]";
    // Rounding differences can build up through chains of products and repeated loop passes, so
    // the tolerance is wider than the 1e-5 of the fixed cases. It is absolute, and therefore
    // stricter in relative terms for large values.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(expected.floats[k], got.floats[k], 1e-3f) << "F[" << k << "]";
  }
}

}  // namespace
}  // namespace vorn::test
