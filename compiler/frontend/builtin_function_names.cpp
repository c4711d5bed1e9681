// The names of the language's built-in functions, so that calls to them
// resolve while the parser runs. A name is bound to a family symbol in a
// scope above the global scope the first time a lookup misses, so that a
// compilation pays only for the names it calls; the checker's function
// tables decide later which overload, if any, a call means.
#include <string.h>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/parser.h"

namespace {

const uint32_t BARRIER_OP = 194;

const char* const kNames[] = {
    // angle and trigonometry
    "radians", "degrees", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh", "acosh",
    "atanh",
    // exponential
    "pow", "exp", "log", "exp2", "log2", "sqrt", "inversesqrt",
    // common
    "abs", "sign", "floor", "trunc", "round", "roundEven", "ceil", "fract", "mod", "modf", "min", "max", "clamp",
    "mix", "step", "smoothstep", "isnan", "isinf", "floatBitsToInt", "floatBitsToUint", "intBitsToFloat",
    "uintBitsToFloat", "fma", "frexp", "ldexp",
    // packing
    "packSnorm2x16", "unpackSnorm2x16", "packUnorm2x16", "unpackUnorm2x16", "packHalf2x16", "unpackHalf2x16",
    "packUnorm4x8", "packSnorm4x8", "unpackUnorm4x8", "unpackSnorm4x8",
    // geometric
    "length", "distance", "dot", "cross", "normalize", "faceforward", "reflect", "refract",
    // matrix
    "matrixCompMult", "outerProduct", "transpose", "determinant", "inverse",
    // vector relational
    "lessThan", "lessThanEqual", "greaterThan", "greaterThanEqual", "equal", "notEqual", "any", "all", "not",
    // integer
    "uaddCarry", "usubBorrow", "umulExtended", "imulExtended", "bitfieldExtract", "bitfieldInsert",
    "bitfieldReverse", "bitCount", "findLSB", "findMSB",
    // texture
    "texture2D", "texture2DProj", "texture2DLod", "texture2DProjLod", "textureCube", "textureCubeLod",
    "texture2DLodEXT", "texture2DProjLodEXT", "textureCubeLodEXT", "texture2DGradEXT", "texture2DProjGradEXT",
    "textureCubeGradEXT", "shadow2DEXT", "shadow2DProjEXT", "texture3D", "texture3DProj", "texture3DLod",
    "texture3DProjLod", "textureSize", "texture", "textureProj", "textureLod", "textureOffset", "texelFetch",
    "texelFetchOffset", "textureProjOffset", "textureLodOffset", "textureProjLod", "textureProjLodOffset",
    "textureGrad", "textureGradOffset", "textureProjGrad", "textureProjGradOffset", "textureGather",
    "textureGatherOffset", "textureGatherOffsets",
    // fragment processing
    "dFdx", "dFdy", "fwidth", "interpolateAtCentroid", "interpolateAtSample", "interpolateAtOffset",
    // atomic counters, atomic memory, images
    "atomicCounterIncrement", "atomicCounterDecrement", "atomicCounter", "atomicAdd", "atomicMin", "atomicMax",
    "atomicAnd", "atomicOr", "atomicXor", "atomicExchange", "atomicCompSwap", "imageSize", "imageLoad",
    "imageStore", "imageAtomicAdd", "imageAtomicMin", "imageAtomicMax", "imageAtomicAnd", "imageAtomicOr",
    "imageAtomicXor", "imageAtomicExchange", "imageAtomicCompSwap",
    // geometry shader, barriers
    "EmitVertex", "EndPrimitive", "barrier", "memoryBarrier", "memoryBarrierAtomicCounter", "memoryBarrierBuffer",
    "memoryBarrierImage", "memoryBarrierShared", "groupMemoryBarrier",
    // the compiler's own extensions
    "convert_lRGB_to_sRGB", "convert_sRGB_to_lRGB", "loadExplicitZRV", "storeExplicitZRV", "tileBufferReadRGBA16ZRV",
    "tileBufferReadRGBA32ZRV", "tileBufferReadRG11B10ZRV",
};

const uint32_t NAME_COUNT = sizeof(kNames) / sizeof(kNames[0]);

// Every identifier called that is not declared (main's callers, user
// functions before their definition) is looked up here: a hashed index over
// the names, built once per process and only read afterwards, answers in one
// probe instead of a walk over every name.
struct name_index {
  enum { SLOTS = 512 };
  uint16_t row_plus_one[SLOTS];
  uint8_t length[sizeof(kNames) / sizeof(kNames[0])];
  name_index() : row_plus_one{}, length{} {
    static_assert(NAME_COUNT < SLOTS / 2, "index at most half full");
    for (uint32_t row = 0; row < NAME_COUNT; ++row) {
      length[row] = uint8_t(strlen(kNames[row]));
      uint32_t i = uint32_t(dict_hash(kNames[row], length[row])) & (SLOTS - 1);
      while (row_plus_one[i]) i = (i + 1) & (SLOTS - 1);
      row_plus_one[i] = uint16_t(row + 1);
    }
  }
  // The row of the name, or NAME_COUNT when it is none of them.
  uint32_t find(const char* name, uint32_t n) const {
    if (n == 0 || n > 255) return NAME_COUNT;
    for (uint32_t i = uint32_t(dict_hash(name, int32_t(n))) & (SLOTS - 1); row_plus_one[i]; i = (i + 1) & (SLOTS - 1)) {
      uint32_t row = row_plus_one[i] - 1u;
      if (length[row] == n && memcmp(kNames[row], name, n) == 0) return row;
    }
    return NAME_COUNT;
  }
};

const name_index& names() {
  static const name_index index;
  return index;
}

}  // namespace

int builtin_function_names_declare(parser_state* p) {
  ast_scope* scope = static_cast<ast_scope*>(pool_alloc(p->scratch, sizeof(ast_scope)));
  if (!scope || !ast_scope_init(scope, p->scratch)) return parser_out_of_memory(p);
  scope->parent = p->global_scope->parent;
  p->global_scope->parent = scope;
  p->builtin_scope = scope;
  return 1;
}

ast_symbol* parser_lookup_function(parser_state* p, ast_scope* scope, const char* name, uint32_t length) {
  ast_symbol* s = ast_scope_lookup(scope, name, length);
  if (s || !p->builtin_scope) return s;
  const uint32_t row = names().find(name, length);
  if (row == NAME_COUNT) return nullptr;
  const char* known = kNames[row];
  s = ast_symbol_new_builtin_family(p->pool, known, length, row);
  if (!s) {
    parser_out_of_memory(p);
    return nullptr;
  }
  if (length == 7 && memcmp(known, "barrier", 7) == 0) s->op = BARRIER_OP;
  if (!ast_scope_insert(p->builtin_scope, known, length, s)) {
    parser_out_of_memory(p);
    return nullptr;
  }
  return s;
}
