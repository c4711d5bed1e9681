// Atomic counters and images, lowered and run by the test IR interpreter,
// against the same compute shaders run by the system's GL ES 3.1 driver:
// generated sequences of counter increments, decrements and reads over
// several bindings, offsets and array elements, and of image loads, stores
// and atomics (inside and outside the image, on hardware where the shader
// addresses texels itself) must return the same values and leave the same
// memory behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GlesComputeContext.h"
#include "LowerHarness.h"
#include "ir/ir_builder.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"
#include "Skip.h"

namespace vorn::test {
namespace {

// Generates random shader bodies, runs each one on the GL driver and in the IR interpreter, and
// compares the two State values. CounterProgramGenerator and ImageProgramGenerator write only the
// body of main; each side puts its own declarations of R in front, a storage buffer for the driver
// and a private array for the interpreter. Both sides must begin from the same memory, which is
// why initial_counters and initial_texel are shared. Interpretable has to be prepared before its
// table is filled, and the table filled before run.
constexpr int kSlots = 16;
constexpr int kBindings = 2;
constexpr int kWords = 8;  // 32 bytes of counters per binding

constexpr int kSide = 4;  // the image is kSide x kSide r32i texels

// What a run leaves behind, in the same form for both sides. results stays empty when a run stops
// early, and error is then non-empty, so tests check error before comparing anything else. The
// arrays start at zero.
struct State {
  std::vector<int32_t> results;
  uint32_t counters[kBindings][kWords] = {};
  int32_t texels[kSide * kSide] = {};
  std::string error;
};

const char kImageDeclarations[] =
    "#version 310 es\n#extension GL_OES_shader_image_atomic : require\nlayout(local_size_x = 1) in;\n"
    "layout(r32i, binding = 0) uniform highp iimage2D im;\n";

// Gives each texel its own value, 1 for texel 0, 4 for texel 1 and 46 for texel 15, so that an
// access to the wrong texel shows in the result.
int32_t initial_texel(int i) { return 3 * i + 1; }

// Counters share buffers on purpose: a at byte 0 and b at bytes 4 to 15 of binding 0, c at byte 8
// of binding 1. d has no offset and so follows c, at byte 12. Both sides compile this same text.
const char kDeclarations[] =
    "#version 310 es\nlayout(local_size_x = 1) in;\n"
    "layout(binding = 0, offset = 0) uniform atomic_uint a;\n"
    "layout(binding = 0, offset = 4) uniform atomic_uint b[3];\n"
    "layout(binding = 1, offset = 8) uniform atomic_uint c;\n"
    "layout(binding = 1) uniform atomic_uint d;\n";

// Numbers the words through both bindings, so no two start alike: word 2 of binding 1, where c
// lives, starts at 10 * (8 + 2) + 3 = 103.
void initial_counters(uint32_t out[kBindings][kWords]) {
  for (int b = 0; b < kBindings; ++b)
    for (int w = 0; w < kWords; ++w) out[b][w] = uint32_t(10 * (b * kWords + w) + 3);
}

class Driver : public GlesComputeContext {
public:
  // The storage buffer and the first counter buffer both use binding point 0. They do not collide,
  // because GL keeps separate binding points for the two targets.
  State run(const std::string& body) {
    State r;
    std::string source = std::string(kDeclarations) + "layout(std430, binding = 0) buffer Out { int R[16]; };\n" + body;
    GLuint program = build(source);
    if (!program) {
      r.error = "driver compile or link failed";
      return r;
    }
    std::vector<int32_t> zero(kSlots, 0);
    uint32_t start[kBindings][kWords];
    initial_counters(start);
    GLuint buffers[1 + kBindings] = {};
    glGenBuffers(1 + kBindings, buffers);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[0]);
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(kSlots * 4), zero.data(), GL_DYNAMIC_READ);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffers[0]);
    for (int b = 0; b < kBindings; ++b) {
      glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, buffers[1 + b]);
      glBufferData(GL_ATOMIC_COUNTER_BUFFER, GLsizeiptr(sizeof start[b]), start[b], GL_DYNAMIC_READ);
      glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(b), buffers[1 + b]);
    }
    glUseProgram(program);
    glDispatchCompute(1, 1, 1);
    // The shader's writes are read back by mapping the buffers, and this is the barrier bit that
    // covers mapping. It must come between the dispatch and the first read.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    r.results.resize(kSlots);
    if (!read(GL_SHADER_STORAGE_BUFFER, buffers[0], r.results.data(), kSlots * 4)) r.error = "buffer not mapped";
    for (int b = 0; b < kBindings && r.error.empty(); ++b)
      if (!read(GL_ATOMIC_COUNTER_BUFFER, buffers[1 + b], r.counters[b], sizeof r.counters[b]))
        r.error = "counters not mapped";
    glDeleteBuffers(1 + kBindings, buffers);
    glDeleteProgram(program);
    return r;
  }

  State run_image(const std::string& body) {
    State r;
    std::string source =
        std::string(kImageDeclarations) + "layout(std430, binding = 0) buffer Out { int R[16]; };\n" + body;
    GLuint program = build(source);
    if (!program) {
      r.error = "driver compile or link failed";
      return r;
    }
    std::vector<int32_t> zero(kSlots, 0), start(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) start[size_t(i)] = initial_texel(i);
    GLuint buffer = 0, texture = 0, framebuffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(kSlots * 4), zero.data(), GL_DYNAMIC_READ);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Image units in GL ES 3.1 take textures with immutable storage, which glTexStorage2D provides
    // and glTexImage2D would not.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_R32I, kSide, kSide);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RED_INTEGER, GL_INT, start.data());
    glBindImageTexture(0, texture, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32I);
    glUseProgram(program);
    glDispatchCompute(1, 1, 1);
    // The results are fetched in two ways, by mapping the buffer and by reading texels through a
    // framebuffer, so the barrier has to cover more than buffer updates.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    r.results.resize(kSlots);
    if (!read(GL_SHADER_STORAGE_BUFFER, buffer, r.results.data(), kSlots * 4)) r.error = "buffer not mapped";
    // GL ES has no call that reads a texture's contents directly, so the texture is attached to a
    // framebuffer and read with glReadPixels.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    int32_t pixels[kSide * kSide * 4] = {};
    glReadPixels(0, 0, kSide, kSide, GL_RGBA_INTEGER, GL_INT, pixels);
    if (glGetError() != GL_NO_ERROR) r.error = "texels not read";
    // Signed integer pixels are read as four-component RGBA, so the one channel of texel 5 is at
    // pixels[20].
    for (int i = 0; i < kSide * kSide; ++i) r.texels[i] = pixels[4 * i];
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    return r;
  }

private:
  // Returns 0 on failure, with the program already deleted. The compile status needs no query of
  // its own, since linking fails when the attached shader did not compile. Deleting the shader
  // early only marks it; GL keeps it while it is attached.
  static GLuint build(const std::string& source) {
    GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) glDeleteProgram(program);
    return ok ? program : 0;
  }
  // Returns false with out unchanged when the buffer cannot be mapped. The binding for target is
  // left pointing at this buffer.
  static bool read(GLenum target, GLuint buffer, void* out, size_t bytes) {
    glBindBuffer(target, buffer);
    const void* mapped = glMapBufferRange(target, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT);
    if (!mapped) return false;
    std::memcpy(out, mapped, bytes);
    glUnmapBuffer(target);
    return true;
  }
};

// A shader lowered for the interpreter: verifier-clean, its private and
// shared memory zeroed, and its private result array R and main found.
// The hidden uniform `table` of `table_size` bytes is declared as the
// front end would; the caller fills it in `memory`.
struct Interpretable {
  LowerHarness h;
  vornoc_test::IrMemory memory;
  ir_symbol* table = nullptr;
  ir_symbol* results = nullptr;
  ir_function* main_function = nullptr;

  // Returns an empty string on success and otherwise the reason. Unreachable blocks are removed
  // before the verifier looks at the module, and memory is set up last, once the symbols that
  // serve as its keys exist.
  std::string prepare(const std::string& source, uint32_t hw, const char* table_name, uint64_t table_size) {
    // The lambda below captures nothing, so it reaches the two arguments through these statics.
    // They must be assigned before h.lower is called, and they hold the values of the latest
    // prepare.
    static const char* name;
    static uint64_t size;
    name = table_name;
    size = table_size;
    h.ir_prepare_ = [](ir_context* c) { return ir_build_symbol(c, name, IR_SPACE_UNIFORM, size, 16) != nullptr; };
    if (!h.lower(source, STAGE_KIND_COMPUTE, hw)) return std::string("lowering failed at ") + h.stage_ + ": " + h.log_text();
    mem_pool scratch;
    pool_init(&scratch, 0, &h.root_);
    for (ir_function_list* l = h.ir_->module->functions; l; l = l->next)
      ir_function_remove_unreachable_blocks(&scratch, l->function);
    pool_release(&scratch);
    std::string problem = vornoc_test::ir_verify_module(h.ir_->module);
    if (!problem.empty()) return problem;
    // Both spaces are zeroed to match the driver, whose storage buffer starts at zero. Bodies that
    // add to R[k], or that assign it only under a condition, depend on this.
    for (uint32_t space : {IR_SPACE_THREAD_LOCAL, IR_SPACE_WORKGROUP_LOCAL})
      for (ir_symbol* s = h.ir_->module->symbols[space]; s; s = s->next) memory.objects[s].assign(s->size, 0);
    table = h.symbol(table_name, IR_SPACE_UNIFORM);
    results = h.symbol("R", IR_SPACE_THREAD_LOCAL);
    main_function = h.function("main");
    if (!table || !results || !main_function) return "no hidden table, result array or main";
    memory.objects[table].assign(table_size, 0);
    return "";
  }

  // run can be called only after prepare has returned an empty string, because it uses
  // main_function and results without checking them. out is left alone when the interpreter
  // reports an error.
  std::string run(std::vector<int32_t>* out) {
    vornoc_test::IrRun run = vornoc_test::ir_interpret(main_function, {}, &memory, 200000);
    if (!run.error.empty()) return "interpreter: " + run.error;
    out->resize(kSlots);
    std::memcpy(out->data(), memory.objects[results].data(), kSlots * 4);
    return "";
  }
};

// The same body lowered and interpreted: R is a private array, and the
// driver's table of counter-buffer addresses points at two byte arrays.
State interpret(const std::string& body) {
  State r;
  Interpretable in;
  // The table is 64 bytes, room for eight 8-byte addresses. The shaders use two bindings, and the
  // other entries stay null.
  r.error = in.prepare(std::string(kDeclarations) + "int R[16];\n" + body, 0x80200, "gl_vorn_AtomicCounters", 64);
  if (!r.error.empty()) return r;
  uint32_t start[kBindings][kWords];
  initial_counters(start);
  for (int b = 0; b < kBindings; ++b) {
    // The address of r.counters[b] serves only as a distinct key for the buffer object. The
    // interpreter works on its own byte array, which is why the counters are copied back into r
    // afterwards.
    const void* key = &r.counters[b];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(start[b]);
    in.memory.objects[key].assign(bytes, bytes + sizeof start[b]);
    uint64_t pointer = vornoc_test::ir_interp_pointer(key, 0);
    std::memcpy(in.memory.objects[in.table].data() + 8 * b, &pointer, 8);
  }
  r.error = in.run(&r.results);
  for (int b = 0; b < kBindings; ++b) std::memcpy(r.counters[b], in.memory.objects[&r.counters[b]].data(), 32);
  return r;
}

// The same body lowered for hardware whose shaders address texels
// themselves and interpreted: the image records describe a bound image
// whose texels are a byte array.
State interpret_image(const std::string& body) {
  State r;
  Interpretable in;
  // This hardware number selects the emulated path, whose records are 32 bytes, so the table has
  // room for eight units. The one image takes unit 0.
  r.error = in.prepare(std::string(kImageDeclarations) + "int R[16];\n" + body, 0x70000,
                       "gl_vorn_ImageSizesCompute", 8 * 32);
  if (!r.error.empty()) return r;
  // The image's value is its address, which the address pass turns into
  // its unit, 0, as the pipeline does before code generation.
  pass_context p = {};
  p.log = in.h.ir_->log;
  p.context = in.h.ir_;
  p.module = in.h.ir_->module;
  mem_pool scratch;
  if (!pool_init(&scratch, 0, &in.h.ir_->root)) return r.error = "no scratch pool", r;
  p.pool = &scratch;
  // This has to run after prepare, which lowers the module, and before the interpreter starts,
  // because the image operand is still a symbol's address until the pass has replaced it.
  int32_t placed = gles_rewrite_addr(&p);
  pool_release(&scratch);
  if (!placed) return r.error = "the image units could not be placed", r;
  for (int i = 0; i < kSide * kSide; ++i) r.texels[i] = initial_texel(i);
  const void* texels = r.texels;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(r.texels);
  in.memory.objects[texels].assign(bytes, bytes + sizeof r.texels);
  // Unit 0: width - 1, height - 1, layers - 1, bound; base; slice and row strides.
  uint8_t* record = in.memory.objects[in.table].data();
  // The limits are sizes minus one, so a 4 x 4 image has 3, 3 and 0. The last word is nonzero to
  // mark the unit as bound.
  int32_t words[4] = {kSide - 1, kSide - 1, 0, 1};
  uint64_t base = vornoc_test::ir_interp_pointer(texels, 0);
  // In bytes: 64 for a slice and 16 for a row. Texel (2, 1) is then found at 1 * 16 + 2 * 4 = 24,
  // which is index 6 in r.texels.
  uint32_t strides[2] = {kSide * kSide * 4, kSide * 4};
  std::memcpy(record, words, 16);
  std::memcpy(record + 16, &base, 8);
  std::memcpy(record + 24, strides, 8);
  r.error = in.run(&r.results);
  std::memcpy(r.texels, in.memory.objects[texels].data(), sizeof r.texels);
  return r;
}

class RandomSource {
public:
  explicit RandomSource(uint32_t seed) : state_(seed) {}

protected:
  // Gives a number from 0 to n - 1; n must not be zero. The low 8 bits of the state are dropped
  // because in a generator of this kind, taken modulo a power of two, the low bits repeat after
  // short cycles.
  uint32_t pick(uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }

private:
  uint32_t state_;
};

// Random sequences of image loads, stores and atomics; a few coordinates
// fall outside the image.
class ImageProgramGenerator : RandomSource {
public:
  explicit ImageProgramGenerator(uint32_t seed) : RandomSource(seed) {}

  std::string program() {
    std::string body = "void main() {\n";
    int statements = 4 + int(pick(8));
    // At most 11 statements are made, fewer than the 16 slots; the second condition keeps k a
    // valid index of R should the count be raised.
    for (int k = 0; k < statements && k < kSlots; ++k) body += statement(k);
    return body + "}\n";
  }

private:
  std::string coordinate() {
    static const char* const kOutside[] = {"ivec2(4, 1)", "ivec2(-1, 0)", "ivec2(2, 9)", "ivec2(0, -3)"};
    // About one coordinate in six lies outside the 4 x 4 image, on the high or the negative side
    // of either axis. Such a load must give the default and such a store must change nothing.
    if (pick(6) == 0) return kOutside[pick(4)];
    return "ivec2(" + std::to_string(pick(kSide)) + ", " + std::to_string(pick(kSide)) + ")";
  }
  std::string value() { return std::to_string(int(pick(40)) - 12); }
  std::string statement(int k) {
    static const char* const kAtomics[] = {"imageAtomicAdd", "imageAtomicMin", "imageAtomicMax", "imageAtomicAnd",
                                           "imageAtomicOr",  "imageAtomicXor", "imageAtomicExchange"};
    std::string slot = "  R[" + std::to_string(k) + "] = ";
    switch (pick(7)) {
      case 0: return slot + "imageLoad(im, " + coordinate() + ").x;\n";
      case 5:
        // Here the atomic's result decides between a load and a store, so a wrong value also
        // changes which accesses follow. slot.substr(1) drops one of the two leading blanks.
        return "  if (imageAtomicAdd(im, " + coordinate() + ", " + value() + ") > " + value() + ")" + slot.substr(1) +
               "imageLoad(im, " + coordinate() + ").x;\n  else imageStore(im, " + coordinate() + ", ivec4(" +
               value() + "));\n";
      case 6:
        // The substr cuts the leading blank and the trailing "= ", so "  R[3] = " becomes " R[3] "
        // and the text reads R[3] += .... The loop runs i to 4, one past the last column, so its
        // final pass is out of range.
        return "  for (int i = 0; i < 5; i++)" + slot.substr(1, slot.size() - 3) + "+= imageAtomicMax(im, ivec2(i, " +
               std::to_string(pick(kSide)) + "), i * " + value() + ");\n";
      case 1: return "  imageStore(im, " + coordinate() + ", ivec4(" + value() + "));\n";
      case 2: {
        // The compare value is sometimes the texel's starting value, so
        // that some swaps happen.
        uint32_t x = pick(kSide), y = pick(kSide);
        // For x = 2 and y = 1 the first choice is 3 * 6 + 1 = 19, which is initial_texel(6). The
        // swap happens if no earlier statement has changed that texel.
        std::string compare = pick(2) ? std::to_string(3 * int(y * kSide + x) + 1) : value();
        return slot + "imageAtomicCompSwap(im, ivec2(" + std::to_string(x) + ", " + std::to_string(y) + "), " +
               compare + ", " + value() + ");\n";
      }
      case 3: return slot + "imageSize(im).x * 10 + imageSize(im).y;\n";
      default: return slot + kAtomics[pick(7)] + "(im, " + coordinate() + ", " + value() + ");\n";
    }
  }
};

// Random sequences of counter calls, each result kept in its own slot.
class CounterProgramGenerator : RandomSource {
public:
  explicit CounterProgramGenerator(uint32_t seed) : RandomSource(seed) {}

  std::string program() {
    // a starts at 3, so j is 0 and b[j] reaches b[0]. The index still comes from a counter read at
    // run time, which makes the element a dynamic one for the lowering.
    std::string body = "void main() {\n  int j = int(atomicCounter(a) % 3u);\n";
    int statements = 4 + int(pick(6));
    for (int k = 0; k < statements && k < kSlots; ++k) body += statement(k);
    return body + "}\n";
  }

private:
  std::string counter() {
    static const char* const kCounters[] = {"a", "b[0]", "b[1]", "b[2]", "c", "d", "b[j]"};
    return kCounters[pick(7)];
  }
  std::string call() {
    static const char* const kCalls[] = {"atomicCounterIncrement", "atomicCounterDecrement", "atomicCounter"};
    return std::string(kCalls[pick(3)]) + "(" + counter() + ")";
  }
  std::string statement(int k) {
    std::string slot = "R[" + std::to_string(k) + "]";
    switch (pick(4)) {
      case 0:
        // Walks the whole array b with a loop index while another counter call, possibly on the
        // same element, runs in each pass. The order of the two calls then affects the sum.
        return "  for (int i = 0; i < 3; i++) " + slot + " += int(atomicCounterIncrement(b[i])) - int(" + call() +
               ");\n";
      case 1: return "  if (" + call() + " > 40u) " + slot + " = int(" + call() + ");\n";
      default: return "  " + slot + " = int(" + call() + ");\n";
    }
  }
};

class LowerMemoryOracle : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // One context serves the whole suite. If it cannot be opened, driver_ goes back to null and
    // why_ keeps the reason for the tests to report.
    driver_ = new Driver;
    if (!driver_->open(&why_)) {
      delete driver_;
      driver_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete driver_;
    driver_ = nullptr;
  }
  static Driver* driver_;
  static std::string why_;
};

Driver* LowerMemoryOracle::driver_ = nullptr;
std::string LowerMemoryOracle::why_;

TEST_F(LowerMemoryOracle, GeneratedCounterProgramsMatchTheDriver) {
  // This check has to come before the loop, which dereferences driver_.
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  // The fixed seed makes the sequence of programs repeatable, and the trace prints the body, so a
  // failing program can be run again by itself.
  CounterProgramGenerator generator(2024);
  for (int i = 0; i < 20; ++i) {
    std::string body = generator.program();
    SCOPED_TRACE(body);
    State expected = driver_->run(body);
    ASSERT_EQ("", expected.error);
    State got = interpret(body);
    ASSERT_EQ("", got.error);
    EXPECT_EQ(expected.results, got.results);
    for (int b = 0; b < kBindings; ++b)
      for (int w = 0; w < kWords; ++w)
        EXPECT_EQ(expected.counters[b][w], got.counters[b][w]) << "binding " << b << " word " << w;
  }
}

TEST_F(LowerMemoryOracle, GeneratedImageProgramsMatchTheDriver) {
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  ImageProgramGenerator generator(99);
  for (int i = 0; i < 20; ++i) {
    std::string body = generator.program();
    SCOPED_TRACE(body);
    State expected = driver_->run_image(body);
    ASSERT_EQ("", expected.error);
    State got = interpret_image(body);
    ASSERT_EQ("", got.error);
    // Results and final texels are compared separately: a store that went to the wrong place may
    // not show in R when no later statement reads that texel.
    EXPECT_EQ(expected.results, got.results);
    for (int t = 0; t < kSide * kSide; ++t) EXPECT_EQ(expected.texels[t], got.texels[t]) << "texel " << t;
  }
}

}  // namespace
}  // namespace vorn::test
