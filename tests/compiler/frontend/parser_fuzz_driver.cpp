// A bounded, deterministic stand-in for a coverage-guided fuzzer of the
// preprocessor and parser: seed shaders, every prefix of them, tokens of
// other seeds spliced in, deep nesting and random byte changes, run under
// the address and undefined-behaviour sanitizers. With --write-seeds DIR
// it only writes the seeds as a corpus.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The first byte of a seed selects the stage and the shader text follows. A hex escape takes in
// every hex digit after it, so the text may not begin with a character from 0-9 or a-f in either
// case: "\x01f" would be one byte.
const char* const kSeeds[] = {
    "\x01precision mediump float;\nvarying vec2 v;\nuniform sampler2D s;\n"
    "void main() { gl_FragColor = texture2D(s, v) * (v.x > 0.5 ? 1.0 : 0.5); }\n",
    "\x00#version 300 es\nin vec4 p;\nout vec4 c;\nuniform B { mat4 m; vec4 k[2]; } b;\n"
    "struct S { float a; vec3 d[2]; };\nfloat f(in S s, out int i) { i = 1; return s.a; }\n"
    "void main() { S s = S(1.0, vec3[2](vec3(0), vec3(1))); int i; float x = f(s, i);\n"
    "  for (int j = 0; j < 4; ++j) { if (j == 2) continue; else x += float(j); }\n"
    "  switch (i) { case 0: x = 1.0; break; default: x = 2.0; }\n"
    "  do { x -= 1.0; } while (x > 0.0);\n  gl_Position = b.m * p + b.k[1] * x; c = p; }\n",
    "\x02#version 310 es\nlayout(local_size_x = 8, local_size_y = 8) in;\n"
    "layout(std430, binding = 0) buffer D { uint n; uint v[]; } d;\nshared uint t[64];\n"
    "layout(binding = 1, offset = 4) uniform atomic_uint ctr;\n"
    "layout(rgba8, binding = 2) uniform readonly highp image2D img;\n"
    "void main() { t[gl_LocalInvocationIndex] = d.v[gl_GlobalInvocationID.x]; barrier();\n"
    "  d.n = uint(d.v.length()) + atomicCounterIncrement(ctr); }\n",
    "\x83#version 310 es\n#extension GL_OES_tessellation_shader : enable\n"
    "layout(vertices = 3) out;\nin gl_PerVertex { vec4 gl_Position; } gl_in[gl_MaxPatchVertices];\n"
    "patch out vec4 pc;\nvoid main() { gl_out[gl_InvocationID].gl_Position = gl_in[0].gl_Position;\n"
    "  gl_TessLevelOuter[0] = 1.0; barrier(); }\n",
    "\x85#version 310 es\n#extension GL_OES_geometry_shader : enable\n"
    "layout(triangles, invocations = 2) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
    "void main() { for (int i = 0; i < 3; i++) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }\n"
    "  EndPrimitive(); }\n",
    "\x01#version 300 es\nprecision highp float;\n#define M(a, b) ((a) * (b))\nout vec4 o;\n"
    "const float k[3] = float[](1.0, 2.0, 3.0);\nvoid main() { o = vec4(M(k[0], k[1]), k.length(), 0, 1); }\n",
    "\x01#version 310 es\nprecision highp float;\nlayout(binding = 7, offset = 128) uniform atomic_uint a[3];\n"
    "layout(location = 0) out vec4 o[4];\nin vec4 v[40];\nstruct T { float f; int i; };\n"
    "float g(float x);\nT h(T t) { return T(t.f, t.i); }\nvoid main() { T t = h(T(1.0, 2)); o[0] = v[39] * g(t.f); }\n"
    "float g(float x) { return lessThan(vec2(x), vec2(1.0)).x ? x : -x; }\n",
};

// Mostly broken pieces, such as an opening bracket without its partner, so that an insertion tends
// to leave the source unbalanced.
const char* const kFragments[] = {
    "{", "}", "(", ")", "[", "]", ";", ",", "?", ":", "=", "+=", "++", "--", "-", "!", ".", "layout(", "struct S {",
    "uniform B {", "if (", "else", "for (;;)", "while (", "do", "switch (x) {", "case 1:", "default:", "return",
    "break;", "continue;", "float[2](", "vec4(", ".length()", "invariant", "precise", "highp", "#define X (",
    "#if 1\n", "#endif\n", "gl_PerVertex", "gl_in[", "in", "out", "0x7fffffff", "4294967296", "1e38", "\n",
};

// Passes the bytes with their exact length and no terminator, the form the entry point takes.
void feed(const std::string& s) {
  std::vector<uint8_t> copy(s.begin(), s.end());
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

std::string seed(size_t i) {
  const char* s = kSeeds[i];
  // The first byte may be zero: the stage selector.
  return std::string(s, 1) + std::string(s + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t seeds = sizeof(kSeeds) / sizeof(kSeeds[0]);
  if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) {
    // The result is not needed: the directory may exist already, and if it cannot be made, opening
    // the first file fails and the program returns 1.
    mkdir(argv[2], 0755);
    for (size_t i = 0; i < seeds; ++i) {
      std::string bytes = seed(i);
      std::string path = std::string(argv[2]) + "/seed-" + std::to_string(i);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
      std::fclose(f);
    }
    return 0;
  }
  auto start = std::chrono::steady_clock::now();
  // Checked only by the random loop below. The prefix and nesting passes run to their end however
  // long they take, and their time counts against the 20 seconds.
  auto out_of_time = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(20); };
  unsigned long inputs = 0;
  for (size_t i = 0; i < seeds; ++i) {
    std::string s = seed(i);
    // Starts at the stage byte alone and ends with the full seed, so a seed of n bytes gives n
    // inputs, cut at every possible place.
    for (size_t n = 1; n <= s.size(); ++n, ++inputs) feed(s.substr(0, n));
  }
  // Nesting far beyond every limit, of each kind the source can nest.
  const char* const kOpen[] = {"(", "-", "{", "if (true) ", "struct S { ", "a[", "f(", "x ? "};
  for (const char* open : kOpen) {
    // The opener follows an unfinished declaration inside a function and is repeated 20000 times
    // without being closed, so the parser has to give up on depth without exhausting the stack.
    std::string s = std::string("\x01void main() { int a = ");
    for (int i = 0; i < 20000; ++i) s += open;
    feed(s);
    ++inputs;
  }
  // The fixed seed makes the sequence of mutated inputs repeatable; a slower run only stops
  // earlier in it.
  std::mt19937 rng(20261213);
  const size_t fragments = sizeof(kFragments) / sizeof(kFragments[0]);
  // The limit counts the prefix and nesting inputs too, so it bounds the whole run and not this
  // loop alone.
  while (!out_of_time() && inputs < 60000) {
    std::string s = seed(rng() % seeds);
    int edits = 1 + int(rng() % 8);
    // Erasing can shrink the text down to its stage byte. Stopping there also keeps the modulus
    // below from being zero.
    for (int e = 0; e < edits && s.size() > 1; ++e) {
      // Positions begin at 1, so an edit leaves the stage byte as it is: a text of 5 bytes gives 1
      // to 4.
      size_t at = 1 + rng() % (s.size() - 1);
      switch (rng() % 4) {
        case 0:
          s.insert(at, kFragments[rng() % fragments]);
          break;
        case 1:
          // Removes 1 to 8 bytes; a count that runs past the end is cut at the end by the string
          // itself.
          s.erase(at, 1 + rng() % 8);
          break;
        case 2:
          s[at] = char(rng());
          break;
        default: {
          std::string other = seed(rng() % seeds);
          // Also begins at 1, so the other seed's stage byte is not spliced in. Up to 40 bytes are
          // copied, fewer near its end.
          size_t from = 1 + rng() % (other.size() - 1);
          s.insert(at, other.substr(from, 1 + rng() % 40));
        }
      }
    }
    feed(s);
    ++inputs;
  }
  std::printf("%lu inputs\n", inputs);
  return 0;
}
