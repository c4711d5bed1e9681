// The rows of the built-in function tables, from the language's function
// lists: genType parameters are generic codes, sampler and image families
// are spelled out per float, int and uint kind.
#include <initializer_list>

#include "frontend/builtin_table.h"

namespace {

// Stage masks for the table rows: bit s ends up as stages[s] in the row, so the order of the bits
// is the order of that array. ALL is the sum of the six bits, 1+2+4+8+16+32 = 63, and must grow
// with them if a stage is added. These bits do not follow the numbering of stage_kind in
// builtin_context: compute is bit 2 here but stage_kind 4 there.
enum : uint32_t { ALL = 63, VX = 1, FR = 2, CO = 4, TC = 8, TE = 16, GE = 32 };

// Short names for the type codes, so that a row reads like a signature. Negative values are taken
// from generic_type_code in the header, while the positive ones are plain numbers written out
// here. Zero has no name: it stands for void or an absent parameter, and rows that return void but
// take parameters spell it as a literal 0. The fixed int32_t base lets these names go into the
// braced type list of mk without a narrowing conversion.
enum : int32_t {
  // G and its int, uint and bool counterparts include the scalar, n = 1, while V starts at 2. The
  // choice matters: lessThan is written with V because the language has no scalar form of it,
  // whereas sin is written with G and therefore covers float as well as vec2 to vec4.
  G = GEN_FLOAT_N, GI = GEN_INT_N, GU = GEN_UINT_N, GB = GEN_BOOL_N, V = GEN_VEC_N, BV = GEN_BVEC_N,
  // All generic codes of one row share the same n. A row such as BV, IV, IV therefore means bvec2
  // from two ivec2, bvec3 from two ivec3 and bvec4 from two ivec4, with no mixed sizes.
  IV = GEN_IVEC_N, UV = GEN_UVEC_N, SQ = GEN_SQUARE_MAT_N,
  // These codes are negative too but name one fixed size, so they do not vary with n. That is what
  // keeps cross, written VEC3, VEC3, VEC3, to a single overload.
  VEC2 = GEN_VEC2, VEC3 = GEN_VEC3, VEC4 = GEN_VEC4, IVEC2 = GEN_IVEC2, IVEC3 = GEN_IVEC3, IVEC4 = GEN_IVEC4,
  // UINT is a negative code, unlike FLOAT, INT and BOOL below. The sign alone therefore does not
  // separate scalars from the sized patterns.
  UINT = GEN_UINT, UVEC2 = GEN_UVEC2, UVEC3 = GEN_UVEC3, UVEC4 = GEN_UVEC4,
  // One concrete scalar each, whatever n the rest of the row takes. In mod written G, G, FLOAT the
  // last argument stays a float while the first two grow together up to vec4.
  FLOAT = 2, INT = 3, BOOL = 4,
  // Sampler codes start here. The int and uint forms lie at no fixed distance from the float one:
  // 2D is 7, 22, 23 but 3D is 8, 24, 28. The kind of a sampler cannot be computed from its code,
  // which is why the family macros take all three names.
  S2D = 7, S3D = 8, SCUBE = 9, S2DSH = 11, SCUBESH = 12, S2DARR = 14, SCUBEARR = 15, S2DARRSH = 17,
  SCUBEARRSH = 18, S2DMS = 19, S2DMSARR = 20, SEXT = 21, IS2D = 22, US2D = 23, IS3D = 24, ISCUBE = 25,
  // The codes are not contiguous, for example nothing between 34 and 39 is named here, so they
  // should not be used as a dense range or renumbered to close the gaps.
  ISCUBEARR = 26, IS2DARR = 27, US3D = 28, USCUBE = 29, USCUBEARR = 30, US2DARR = 31, SBUF = 32, ISBUF = 33,
  // Image codes begin at 42. For 2D, 2D array and 3D images the float, int and uint kinds are
  // neighbours, such as 42, 43, 44.
  USBUF = 34, IS2DMS = 39, US2DMS = 40, ATOMIC = 41, IMG2D = 42, IIMG2D = 43, UIMG2D = 44, IMG2DARR = 45,
  // Cube and cube array images alternate instead, so the three kinds of one shape are two apart:
  // 51, 53, 55 for the cube and 52, 54, 56 for the cube array. Buffer images go back to
  // neighbouring codes, 57 to 59.
  IIMG2DARR = 46, UIMG2DARR = 47, IMG3D = 48, IIMG3D = 49, UIMG3D = 50, IMGCUBE = 51, IMGCUBEARR = 52,
  IIMGCUBE = 53, IIMGCUBEARR = 54, UIMGCUBE = 55, UIMGCUBEARR = 56, IMGBUF = 57, IIMGBUF = 58, UIMGBUF = 59,
  // The int and uint multisample array samplers sit at the end, far from their float form
  // S2DMSARR, which is 20.
  IS2DMSARR = 60, US2DMSARR = 61
};

// Builds one table row from a compact description. The list holds the return type first and then
// the parameters, and may have at most six entries, because types has six slots and the loop does
// not check the length. The longest rows, such as textureGradOffset with a sampler, a coordinate,
// two gradients and an offset, use all six. Being constexpr with constant arguments, it lets the
// tables be set up before any dynamic initialization runs, so other static initializers can read
// them.
constexpr builtin_row mk(uint32_t kind, uint32_t op, const char* name, uint32_t stages, uint32_t ext,
                         std::initializer_list<int32_t> types) {
  // Zeroes the whole row first. Slots of types that the list does not reach then read as 0, none,
  // and a row with an empty list gets a void return type without saying so.
  builtin_row r{};
  r.node_kind = kind;
  // The number is not unique per row and not tied one to one to the name. Both mod rows carry 100,
  // while atan carries 83 with two arguments and 82 with one, and abs carries 95 for floats and 93
  // for ints.
  r.op = op;
  // Stores the pointer without copying the text. The rows pass string literals, which live as long
  // as the program, so the pointer stays valid in any copy of the row.
  r.name = name;
  // Zero means that the row depends on no extension. A row has room for one number only, so a
  // function that would need two extensions can name just one of them here.
  r.extension = ext;
  uint32_t i = 0;
  // Copies the list in order, so types[0] is the return type and types[1] the first parameter. In
  // the rows of the tables below, that is where a sampler or image sits.
  for (int32_t t : types) r.types[i++] = t;
  // Counts the entries after the return type. For clamp with G, G, G, G the loop leaves i at 4 and
  // the count is 3. For barrier the list is empty, i is 0, and the test keeps the unsigned
  // subtraction from wrapping to 4294967295. A void function with parameters must therefore write
  // its leading 0: without it the first parameter would be taken as the return type and the count
  // would be one short.
  r.padded_count = i ? i - 1 : 0;
  // Spreads the mask into six separate 0 or 1 entries. FR is 2, so only s = 1 gives (2 >> 1) & 1 =
  // 1 and the row is marked for the fragment stage alone, while ALL sets each of the six.
  for (uint32_t s = 0; s < 6; ++s) r.stages[s] = int32_t((stages >> s) & 1);
  return r;
}

// A plain built-in call, node kind 41, without an extension. The signature comes last as variadic
// arguments and becomes the braced list of mk. Leaving it out, as the barrier rows do, passes an
// empty list, which makes a void function without parameters.
#define F(op, name, st, ...) mk(41, op, name, st, 0, {__VA_ARGS__})
// The same row with an extension number, which goes first, ahead of the op. Image functions use
// this form or F too, not the texture ones, so their rows have kind 41.
#define FX(ext, op, name, st, ...) mk(41, op, name, st, ext, {__VA_ARGS__})
// A texture call, node kind 48. Size queries such as textureSize are also written with it, so the
// kind says that the function takes a sampler, not that it returns a texel.
#define T(op, name, st, ...) mk(48, op, name, st, 0, {__VA_ARGS__})
// A texture call bound to an extension. It also appears in the tables for a language version,
// where the external sampler rows carry 35 beside rows that carry 0.
#define TX(ext, op, name, st, ...) mk(48, op, name, st, ext, {__VA_ARGS__})
// A sampler family: float, int and uint samplers returning gvec4.
#define GT(op, name, st, sf, si, su, ...)                                                          \
  T(op, name, st, VEC4, sf, __VA_ARGS__), T(op, name, st, IVEC4, si, __VA_ARGS__),              \
      T(op, name, st, UVEC4, su, __VA_ARGS__)
// Makes three rows under one extension, with the return type following the kind of sampler. The
// texelFetch line for buffers gives VEC4 from SBUF, IVEC4 from ISBUF and UVEC4 from USBUF, each
// with the same INT parameter. The samplers must be passed in the order float, int, uint, since a
// swap still compiles but pairs them with the wrong vector type.
#define GTX(ext, op, name, st, sf, si, su, ...)                                                    \
  TX(ext, op, name, st, VEC4, sf, __VA_ARGS__), TX(ext, op, name, st, IVEC4, si, __VA_ARGS__),  \
      TX(ext, op, name, st, UVEC4, su, __VA_ARGS__)
// A sampler family with one return type.
#define GS(op, name, st, ret, sf, si, su, ...)                                                     \
  T(op, name, st, ret, sf, __VA_ARGS__), T(op, name, st, ret, si, __VA_ARGS__),                 \
      T(op, name, st, ret, su, __VA_ARGS__)
// Three rows that share the return type given before the samplers. The variadic part may be empty,
// as in textureSize on buffers: the list then becomes INT, SBUF and a trailing comma, which a
// braced list allows, so the row ends up with one parameter.
#define GSX(ext, op, name, st, ret, sf, si, su, ...)                                               \
  TX(ext, op, name, st, ret, sf, __VA_ARGS__), TX(ext, op, name, st, ret, si, __VA_ARGS__),     \
      TX(ext, op, name, st, ret, su, __VA_ARGS__)
// An image family: float, int and uint images.
#define GI_(ext, op, name, st, rf, ri, ru, f, i, u, ...)                                           \
  FX(ext, op, name, st, rf, f, __VA_ARGS__), FX(ext, op, name, st, ri, i, __VA_ARGS__),         \
      FX(ext, op, name, st, ru, u, __VA_ARGS__)

// The uint and int forms of one image atomic.
#define IA2(op, name, u, i, coord) \
  FX(27, op, name, ALL, UINT, u, coord, UINT), FX(27, op, name, ALL, INT, i, coord, INT)

// Functions that need neither an extension nor a certain language version. Patterns of one name
// may overlap: min as G, G, G and as G, G, FLOAT both yield the all-float signature when n is 1.
// Integer and unsigned forms are only partly here. The comparisons have IV rows, but their UV rows
// and the integer forms of abs, sign, min, max and clamp are in kEssl300, so a change to one of
// these functions usually has to be made in more than one table.
const builtin_row kCommon[] = {
    F(75, "radians", ALL, G, G), F(76, "degrees", ALL, G, G), F(77, "sin", ALL, G, G), F(78, "cos", ALL, G, G),
    F(79, "tan", ALL, G, G), F(80, "asin", ALL, G, G), F(81, "acos", ALL, G, G), F(83, "atan", ALL, G, G, G),
    F(82, "atan", ALL, G, G), F(84, "pow", ALL, G, G, G), F(85, "exp", ALL, G, G), F(86, "log", ALL, G, G),
    F(87, "exp2", ALL, G, G), F(89, "log2", ALL, G, G), F(91, "sqrt", ALL, G, G),
    F(92, "inversesqrt", ALL, G, G), F(95, "abs", ALL, G, G), F(96, "sign", ALL, G, G),
    F(97, "floor", ALL, G, G), F(98, "ceil", ALL, G, G), F(99, "fract", ALL, G, G),
    F(100, "mod", ALL, G, G, FLOAT), F(100, "mod", ALL, G, G, G), F(101, "min", ALL, G, G, G),
    F(101, "min", ALL, G, G, FLOAT), F(102, "max", ALL, G, G, G), F(102, "max", ALL, G, G, FLOAT),
    F(103, "clamp", ALL, G, G, G, G), F(103, "clamp", ALL, G, G, FLOAT, FLOAT),
    F(104, "mix", ALL, G, G, G, G), F(104, "mix", ALL, G, G, G, FLOAT), F(105, "step", ALL, G, G, G),
    F(105, "step", ALL, G, FLOAT, G), F(106, "smoothstep", ALL, G, G, G, G),
    F(106, "smoothstep", ALL, G, FLOAT, FLOAT, G), F(112, "length", ALL, FLOAT, G),
    F(113, "distance", ALL, FLOAT, G, G), F(114, "dot", ALL, FLOAT, G, G),
    F(115, "cross", ALL, VEC3, VEC3, VEC3), F(116, "normalize", ALL, G, G),
    F(117, "faceforward", ALL, G, G, G, G), F(118, "reflect", ALL, G, G, G),
    F(119, "refract", ALL, G, G, G, FLOAT), F(120, "matrixCompMult", ALL, SQ, SQ, SQ),
    F(121, "lessThan", ALL, BV, V, V), F(121, "lessThan", ALL, BV, IV, IV),
    F(122, "lessThanEqual", ALL, BV, V, V), F(122, "lessThanEqual", ALL, BV, IV, IV),
    F(123, "greaterThan", ALL, BV, V, V), F(123, "greaterThan", ALL, BV, IV, IV),
    F(124, "greaterThanEqual", ALL, BV, V, V), F(124, "greaterThanEqual", ALL, BV, IV, IV),
    F(125, "equal", ALL, BV, V, V), F(125, "equal", ALL, BV, IV, IV), F(125, "equal", ALL, BV, BV, BV),
    F(126, "notEqual", ALL, BV, V, V), F(126, "notEqual", ALL, BV, IV, IV),
    F(126, "notEqual", ALL, BV, BV, BV), F(128, "any", ALL, BOOL, BV), F(129, "all", ALL, BOOL, BV),
    F(127, "not", ALL, BV, BV),
};

// Each row here names a nonzero extension. Rows of one name are not all neighbours: imageAtomicAdd
// has its 2D, 3D, cube and 2D array forms near the top and its buffer and cube array forms further
// down. Image atomics come in uint and int pairs, with IVEC2 for 2D images, INT for buffers and
// IVEC3 otherwise. Only imageAtomicExchange adds float forms, and imageAtomicCompSwap is written
// out because its second data argument does not fit IA2. Some functions also appear elsewhere
// without an extension, such as dFdx, with the same op in kEssl300.
const builtin_row kExtensions[] = {
    // GL_OES_texture_3D
    TX(32, 136, "texture3D", ALL, VEC4, S3D, VEC3), TX(32, 136, "texture3D", FR, VEC4, S3D, VEC3, FLOAT),
    TX(32, 137, "texture3DProj", ALL, VEC4, S3D, VEC4),
    TX(32, 137, "texture3DProj", FR, VEC4, S3D, VEC4, FLOAT),
    TX(32, 138, "texture3DLod", VX, VEC4, S3D, VEC3, FLOAT),
    TX(32, 139, "texture3DProjLod", VX, VEC4, S3D, VEC4, FLOAT),
    // GL_EXT_shadow_samplers
    TX(18, 142, "shadow2DEXT", ALL, FLOAT, S2DSH, VEC3), TX(18, 143, "shadow2DProjEXT", ALL, FLOAT, S2DSH, VEC4),
    // GL_OES_texture_buffer, GL_OES_texture_storage_multisample_2d_array, GL_OES_texture_cube_map_array
    GTX(33, 152, "texelFetch", ALL, SBUF, ISBUF, USBUF, INT),
    GTX(36, 152, "texelFetch", ALL, S2DMSARR, IS2DMSARR, US2DMSARR, IVEC3, INT),
    GSX(33, 147, "textureSize", ALL, INT, SBUF, ISBUF, USBUF),
    GSX(34, 147, "textureSize", ALL, IVEC3, SCUBEARR, ISCUBEARR, USCUBEARR, INT),
    TX(34, 147, "textureSize", ALL, IVEC3, SCUBEARRSH, INT),
    GSX(36, 147, "textureSize", ALL, IVEC3, S2DMSARR, IS2DMSARR, US2DMSARR),
    // GL_OES_standard_derivatives
    FX(30, 191, "dFdx", FR, G, G), FX(30, 192, "dFdy", FR, G, G), FX(30, 193, "fwidth", FR, G, G),
    // GL_OES_shader_image_atomic
    FX(27, 243, "imageAtomicAdd", ALL, UINT, UIMG2D, IVEC2, UINT), FX(27, 243, "imageAtomicAdd", ALL, INT, IIMG2D, IVEC2, INT),
    FX(27, 243, "imageAtomicAdd", ALL, UINT, UIMG3D, IVEC3, UINT), FX(27, 243, "imageAtomicAdd", ALL, INT, IIMG3D, IVEC3, INT),
    FX(27, 243, "imageAtomicAdd", ALL, UINT, UIMGCUBE, IVEC3, UINT), FX(27, 243, "imageAtomicAdd", ALL, INT, IIMGCUBE, IVEC3, INT),
    FX(27, 243, "imageAtomicAdd", ALL, UINT, UIMG2DARR, IVEC3, UINT), FX(27, 243, "imageAtomicAdd", ALL, INT, IIMG2DARR, IVEC3, INT),
    FX(27, 247, "imageAtomicMin", ALL, UINT, UIMG2D, IVEC2, UINT), FX(27, 247, "imageAtomicMin", ALL, INT, IIMG2D, IVEC2, INT),
    FX(27, 247, "imageAtomicMin", ALL, UINT, UIMG3D, IVEC3, UINT), FX(27, 247, "imageAtomicMin", ALL, INT, IIMG3D, IVEC3, INT),
    FX(27, 247, "imageAtomicMin", ALL, UINT, UIMGCUBE, IVEC3, UINT), FX(27, 247, "imageAtomicMin", ALL, INT, IIMGCUBE, IVEC3, INT),
    FX(27, 247, "imageAtomicMin", ALL, UINT, UIMG2DARR, IVEC3, UINT), FX(27, 247, "imageAtomicMin", ALL, INT, IIMG2DARR, IVEC3, INT),
    FX(27, 246, "imageAtomicMax", ALL, UINT, UIMG2D, IVEC2, UINT), FX(27, 246, "imageAtomicMax", ALL, INT, IIMG2D, IVEC2, INT),
    FX(27, 246, "imageAtomicMax", ALL, UINT, UIMG3D, IVEC3, UINT), FX(27, 246, "imageAtomicMax", ALL, INT, IIMG3D, IVEC3, INT),
    FX(27, 246, "imageAtomicMax", ALL, UINT, UIMGCUBE, IVEC3, UINT), FX(27, 246, "imageAtomicMax", ALL, INT, IIMGCUBE, IVEC3, INT),
    FX(27, 246, "imageAtomicMax", ALL, UINT, UIMG2DARR, IVEC3, UINT), FX(27, 246, "imageAtomicMax", ALL, INT, IIMG2DARR, IVEC3, INT),
    FX(27, 244, "imageAtomicAnd", ALL, UINT, UIMG2D, IVEC2, UINT), FX(27, 244, "imageAtomicAnd", ALL, INT, IIMG2D, IVEC2, INT),
    FX(27, 244, "imageAtomicAnd", ALL, UINT, UIMG3D, IVEC3, UINT), FX(27, 244, "imageAtomicAnd", ALL, INT, IIMG3D, IVEC3, INT),
    FX(27, 244, "imageAtomicAnd", ALL, UINT, UIMGCUBE, IVEC3, UINT), FX(27, 244, "imageAtomicAnd", ALL, INT, IIMGCUBE, IVEC3, INT),
    FX(27, 244, "imageAtomicAnd", ALL, UINT, UIMG2DARR, IVEC3, UINT), FX(27, 244, "imageAtomicAnd", ALL, INT, IIMG2DARR, IVEC3, INT),
    FX(27, 248, "imageAtomicOr", ALL, UINT, UIMG2D, IVEC2, UINT), FX(27, 248, "imageAtomicOr", ALL, INT, IIMG2D, IVEC2, INT),
    FX(27, 248, "imageAtomicOr", ALL, UINT, UIMG3D, IVEC3, UINT), FX(27, 248, "imageAtomicOr", ALL, INT, IIMG3D, IVEC3, INT),
    FX(27, 248, "imageAtomicOr", ALL, UINT, UIMGCUBE, IVEC3, UINT), FX(27, 248, "imageAtomicOr", ALL, INT, IIMGCUBE, IVEC3, INT),
    FX(27, 248, "imageAtomicOr", ALL, UINT, UIMG2DARR, IVEC3, UINT), FX(27, 248, "imageAtomicOr", ALL, INT, IIMG2DARR, IVEC3, INT),
    FX(27, 250, "imageAtomicXor", ALL, UINT, UIMG2D, IVEC2, UINT), FX(27, 250, "imageAtomicXor", ALL, INT, IIMG2D, IVEC2, INT),
    FX(27, 250, "imageAtomicXor", ALL, UINT, UIMG3D, IVEC3, UINT), FX(27, 250, "imageAtomicXor", ALL, INT, IIMG3D, IVEC3, INT),
    FX(27, 250, "imageAtomicXor", ALL, UINT, UIMGCUBE, IVEC3, UINT), FX(27, 250, "imageAtomicXor", ALL, INT, IIMGCUBE, IVEC3, INT),
    FX(27, 250, "imageAtomicXor", ALL, UINT, UIMG2DARR, IVEC3, UINT), FX(27, 250, "imageAtomicXor", ALL, INT, IIMG2DARR, IVEC3, INT),
    FX(27, 245, "imageAtomicCompSwap", ALL, UINT, UIMG2D, IVEC2, UINT, UINT),
    FX(27, 245, "imageAtomicCompSwap", ALL, INT, IIMG2D, IVEC2, INT, INT),
    FX(27, 245, "imageAtomicCompSwap", ALL, UINT, UIMG3D, IVEC3, UINT, UINT),
    FX(27, 245, "imageAtomicCompSwap", ALL, INT, IIMG3D, IVEC3, INT, INT),
    FX(27, 245, "imageAtomicCompSwap", ALL, UINT, UIMGCUBE, IVEC3, UINT, UINT),
    FX(27, 245, "imageAtomicCompSwap", ALL, INT, IIMGCUBE, IVEC3, INT, INT),
    FX(27, 245, "imageAtomicCompSwap", ALL, UINT, UIMG2DARR, IVEC3, UINT, UINT),
    FX(27, 245, "imageAtomicCompSwap", ALL, INT, IIMG2DARR, IVEC3, INT, INT),
    FX(27, 249, "imageAtomicExchange", ALL, UINT, UIMG2D, IVEC2, UINT), FX(27, 249, "imageAtomicExchange", ALL, INT, IIMG2D, IVEC2, INT),
    FX(27, 249, "imageAtomicExchange", ALL, UINT, UIMG3D, IVEC3, UINT), FX(27, 249, "imageAtomicExchange", ALL, INT, IIMG3D, IVEC3, INT),
    FX(27, 249, "imageAtomicExchange", ALL, UINT, UIMGCUBE, IVEC3, UINT), FX(27, 249, "imageAtomicExchange", ALL, INT, IIMGCUBE, IVEC3, INT),
    FX(27, 249, "imageAtomicExchange", ALL, UINT, UIMG2DARR, IVEC3, UINT), FX(27, 249, "imageAtomicExchange", ALL, INT, IIMG2DARR, IVEC3, INT),
    FX(27, 249, "imageAtomicExchange", ALL, FLOAT, IMG2D, IVEC2, FLOAT), FX(27, 249, "imageAtomicExchange", ALL, FLOAT, IMG3D, IVEC3, FLOAT),
    FX(27, 249, "imageAtomicExchange", ALL, FLOAT, IMGCUBE, IVEC3, FLOAT), FX(27, 249, "imageAtomicExchange", ALL, FLOAT, IMG2DARR, IVEC3, FLOAT),
    // the same on buffer and cube-map array images, whose types need their own extensions
    IA2(243, "imageAtomicAdd", UIMGBUF, IIMGBUF, INT), IA2(243, "imageAtomicAdd", UIMGCUBEARR, IIMGCUBEARR, IVEC3),
    IA2(247, "imageAtomicMin", UIMGBUF, IIMGBUF, INT), IA2(247, "imageAtomicMin", UIMGCUBEARR, IIMGCUBEARR, IVEC3),
    IA2(246, "imageAtomicMax", UIMGBUF, IIMGBUF, INT), IA2(246, "imageAtomicMax", UIMGCUBEARR, IIMGCUBEARR, IVEC3),
    IA2(244, "imageAtomicAnd", UIMGBUF, IIMGBUF, INT), IA2(244, "imageAtomicAnd", UIMGCUBEARR, IIMGCUBEARR, IVEC3),
    IA2(248, "imageAtomicOr", UIMGBUF, IIMGBUF, INT), IA2(248, "imageAtomicOr", UIMGCUBEARR, IIMGCUBEARR, IVEC3),
    IA2(250, "imageAtomicXor", UIMGBUF, IIMGBUF, INT), IA2(250, "imageAtomicXor", UIMGCUBEARR, IIMGCUBEARR, IVEC3),
    IA2(249, "imageAtomicExchange", UIMGBUF, IIMGBUF, INT), IA2(249, "imageAtomicExchange", UIMGCUBEARR, IIMGCUBEARR, IVEC3),
    FX(27, 245, "imageAtomicCompSwap", ALL, UINT, UIMGBUF, INT, UINT, UINT),
    FX(27, 245, "imageAtomicCompSwap", ALL, INT, IIMGBUF, INT, INT, INT),
    FX(27, 245, "imageAtomicCompSwap", ALL, UINT, UIMGCUBEARR, IVEC3, UINT, UINT),
    FX(27, 245, "imageAtomicCompSwap", ALL, INT, IIMGCUBEARR, IVEC3, INT, INT),
    FX(27, 249, "imageAtomicExchange", ALL, FLOAT, IMGBUF, INT, FLOAT),
    FX(27, 249, "imageAtomicExchange", ALL, FLOAT, IMGCUBEARR, IVEC3, FLOAT),
    // image buffers and cube-map array images
    GI_(33, 240, "imageSize", ALL, INT, INT, INT, IMGBUF, IIMGBUF, UIMGBUF),
    GI_(34, 240, "imageSize", ALL, IVEC3, IVEC3, IVEC3, IMGCUBEARR, IIMGCUBEARR, UIMGCUBEARR),
    GI_(33, 241, "imageLoad", ALL, VEC4, IVEC4, UVEC4, IMGBUF, IIMGBUF, UIMGBUF, INT),
    GI_(34, 241, "imageLoad", ALL, VEC4, IVEC4, UVEC4, IMGCUBEARR, IIMGCUBEARR, UIMGCUBEARR, IVEC3),
    FX(33, 242, "imageStore", ALL, 0, IMGBUF, INT, VEC4), FX(33, 242, "imageStore", ALL, 0, IIMGBUF, INT, IVEC4),
    FX(33, 242, "imageStore", ALL, 0, UIMGBUF, INT, UVEC4),
    FX(34, 242, "imageStore", ALL, 0, IMGCUBEARR, IVEC3, VEC4), FX(34, 242, "imageStore", ALL, 0, IIMGCUBEARR, IVEC3, IVEC4),
    FX(34, 242, "imageStore", ALL, 0, UIMGCUBEARR, IVEC3, UVEC4),
    // cube-map array sampling
    GTX(34, 148, "texture", ALL, SCUBEARR, ISCUBEARR, USCUBEARR, VEC4),
    GTX(34, 148, "texture", FR, SCUBEARR, ISCUBEARR, USCUBEARR, VEC4, FLOAT),
    TX(34, 148, "texture", ALL, FLOAT, SCUBEARRSH, VEC4, FLOAT),
    GTX(34, 150, "textureLod", ALL, SCUBEARR, ISCUBEARR, USCUBEARR, VEC4, FLOAT),
    GTX(34, 227, "textureGather", ALL, SCUBEARR, ISCUBEARR, USCUBEARR, VEC4),
    GTX(34, 227, "textureGather", ALL, SCUBEARR, ISCUBEARR, USCUBEARR, VEC4, INT),
    TX(34, 227, "textureGather", ALL, VEC4, SCUBEARRSH, VEC4, FLOAT),
    GTX(34, 158, "textureGrad", ALL, SCUBEARR, ISCUBEARR, USCUBEARR, VEC4, VEC3, VEC3),
    // GL_OES_gpu_shader5
    FX(24, 251, "fma", ALL, G, G, G, G),
    GTX(24, 252, "textureGatherOffsets", ALL, S2D, IS2D, US2D, VEC2, GEN_IVEC2_ARRAY4),
    GTX(24, 252, "textureGatherOffsets", ALL, S2D, IS2D, US2D, VEC2, GEN_IVEC2_ARRAY4, INT),
    GTX(24, 252, "textureGatherOffsets", ALL, S2DARR, IS2DARR, US2DARR, VEC3, GEN_IVEC2_ARRAY4),
    GTX(24, 252, "textureGatherOffsets", ALL, S2DARR, IS2DARR, US2DARR, VEC3, GEN_IVEC2_ARRAY4, INT),
    TX(24, 252, "textureGatherOffsets", ALL, VEC4, S2DSH, VEC2, FLOAT, GEN_IVEC2_ARRAY4),
    TX(24, 252, "textureGatherOffsets", ALL, VEC4, S2DARRSH, VEC3, FLOAT, GEN_IVEC2_ARRAY4),
    // GL_OES_tessellation_shader
    FX(31, 194, "barrier", TC),
    // GL_OES_shader_multisample_interpolation
    FX(29, 258, "interpolateAtCentroid", FR, G, G), FX(29, 259, "interpolateAtSample", FR, G, G, INT),
    FX(29, 260, "interpolateAtOffset", FR, G, G, VEC2),
    // GL_EXT_geometry_shader
    FX(13, 261, "EmitVertex", GE), FX(13, 262, "EndPrimitive", GE),
    // GL_ZRV_color_space_conversion
    FX(3, 201, "convert_lRGB_to_sRGB", ALL, G, G), FX(3, 202, "convert_sRGB_to_lRGB", ALL, G, G),
    // GL_ZRV_explicit_attribute_access: the variable, the element index and,
    // for a store, the value
    FX(4, 253, "loadExplicitZRV", ALL, G, G, INT), FX(4, 253, "loadExplicitZRV", ALL, GI, GI, INT),
    FX(4, 253, "loadExplicitZRV", ALL, GU, GU, INT), FX(4, 254, "storeExplicitZRV", ALL, 0, G, INT, G),
    FX(4, 254, "storeExplicitZRV", ALL, 0, GI, INT, GI), FX(4, 254, "storeExplicitZRV", ALL, 0, GU, INT, GU),
    // GL_ZRV_shader_framebuffer_fetch_raw_explicit: two constant words
    FX(12, 255, "tileBufferReadRGBA16ZRV", FR, VEC4, INT, INT),
    FX(12, 256, "tileBufferReadRGBA32ZRV", FR, VEC4, INT, INT),
    FX(12, 257, "tileBufferReadRG11B10ZRV", FR, VEC3, INT, INT),
};

// A row records types only, not whether a parameter is in, out or inout. The results that frexp,
// uaddCarry or umulExtended write through parameters, and the memory operand of the atomic
// functions, look like ordinary inputs here. Generic codes of different kinds still share n, so
// frexp at n = 3 is vec3 from a vec3 and an ivec3. Names are also split over tables: barrier is
// for compute here and for tessellation control in kExtensions, and mix selecting by bool has its
// int, uint and bool forms here but its float form in kEssl300.
const builtin_row kEssl310[] = {
    F(194, "barrier", CO), F(195, "memoryBarrier", ALL), F(196, "memoryBarrierAtomicCounter", ALL),
    F(197, "memoryBarrierBuffer", ALL), F(198, "memoryBarrierImage", ALL), F(199, "memoryBarrierShared", CO),
    F(200, "groupMemoryBarrier", CO), F(184, "packUnorm4x8", ALL, UINT, VEC4),
    F(182, "packSnorm4x8", ALL, UINT, VEC4), F(185, "unpackUnorm4x8", ALL, VEC4, UINT),
    F(183, "unpackSnorm4x8", ALL, VEC4, UINT),
    GT(227, "textureGather", ALL, S2D, IS2D, US2D, VEC2), GT(227, "textureGather", ALL, S2D, IS2D, US2D, VEC2, INT),
    GT(227, "textureGather", ALL, S2DARR, IS2DARR, US2DARR, VEC3),
    GT(227, "textureGather", ALL, S2DARR, IS2DARR, US2DARR, VEC3, INT),
    GT(227, "textureGather", ALL, SCUBE, ISCUBE, USCUBE, VEC3),
    GT(227, "textureGather", ALL, SCUBE, ISCUBE, USCUBE, VEC3, INT),
    T(227, "textureGather", ALL, VEC4, S2DSH, VEC2, FLOAT), T(227, "textureGather", ALL, VEC4, S2DARRSH, VEC3, FLOAT),
    T(227, "textureGather", ALL, VEC4, SCUBESH, VEC3, FLOAT),
    GT(228, "textureGatherOffset", ALL, S2D, IS2D, US2D, VEC2, IVEC2),
    GT(228, "textureGatherOffset", ALL, S2D, IS2D, US2D, VEC2, IVEC2, INT),
    GT(228, "textureGatherOffset", ALL, S2DARR, IS2DARR, US2DARR, VEC3, IVEC2),
    GT(228, "textureGatherOffset", ALL, S2DARR, IS2DARR, US2DARR, VEC3, IVEC2, INT),
    T(228, "textureGatherOffset", ALL, VEC4, S2DSH, VEC2, FLOAT, IVEC2),
    T(228, "textureGatherOffset", ALL, VEC4, S2DARRSH, VEC3, FLOAT, IVEC2),
    GT(152, "texelFetch", ALL, S2DMS, IS2DMS, US2DMS, IVEC2, INT),
    GS(147, "textureSize", ALL, IVEC2, S2DMS, IS2DMS, US2DMS),
    F(229, "atomicAdd", ALL, UINT, UINT, UINT), F(229, "atomicAdd", ALL, INT, INT, INT),
    F(233, "atomicMin", ALL, UINT, UINT, UINT), F(233, "atomicMin", ALL, INT, INT, INT),
    F(232, "atomicMax", ALL, UINT, UINT, UINT), F(232, "atomicMax", ALL, INT, INT, INT),
    F(230, "atomicAnd", ALL, UINT, UINT, UINT), F(230, "atomicAnd", ALL, INT, INT, INT),
    F(234, "atomicOr", ALL, UINT, UINT, UINT), F(234, "atomicOr", ALL, INT, INT, INT),
    F(236, "atomicXor", ALL, UINT, UINT, UINT), F(236, "atomicXor", ALL, INT, INT, INT),
    F(235, "atomicExchange", ALL, UINT, UINT, UINT), F(235, "atomicExchange", ALL, INT, INT, INT),
    F(231, "atomicCompSwap", ALL, UINT, UINT, UINT, UINT), F(231, "atomicCompSwap", ALL, INT, INT, INT, INT),
    F(215, "bitfieldExtract", ALL, GI, GI, INT, INT), F(215, "bitfieldExtract", ALL, GU, GU, INT, INT),
    F(216, "bitfieldInsert", ALL, GI, GI, GI, INT, INT), F(216, "bitfieldInsert", ALL, GU, GU, GU, INT, INT),
    F(217, "bitfieldReverse", ALL, GI, GI), F(217, "bitfieldReverse", ALL, GU, GU),
    F(218, "bitCount", ALL, GI, GI), F(218, "bitCount", ALL, GI, GU), F(219, "findLSB", ALL, GI, GI),
    F(219, "findLSB", ALL, GI, GU), F(220, "findMSB", ALL, GI, GI), F(220, "findMSB", ALL, GI, GU),
    F(221, "frexp", ALL, G, G, GI), F(222, "ldexp", ALL, G, G, GI), F(223, "uaddCarry", ALL, GU, GU, GU, GU),
    F(224, "usubBorrow", ALL, GU, GU, GU, GU), F(225, "umulExtended", ALL, 0, GU, GU, GU, GU),
    F(226, "imulExtended", ALL, 0, GI, GI, GI, GI),
    GI_(0, 240, "imageSize", ALL, IVEC2, IVEC2, IVEC2, IMG2D, IIMG2D, UIMG2D),
    GI_(0, 240, "imageSize", ALL, IVEC3, IVEC3, IVEC3, IMG3D, IIMG3D, UIMG3D),
    GI_(0, 240, "imageSize", ALL, IVEC2, IVEC2, IVEC2, IMGCUBE, IIMGCUBE, UIMGCUBE),
    GI_(0, 240, "imageSize", ALL, IVEC3, IVEC3, IVEC3, IMG2DARR, IIMG2DARR, UIMG2DARR),
    GI_(0, 241, "imageLoad", ALL, VEC4, IVEC4, UVEC4, IMG2D, IIMG2D, UIMG2D, IVEC2),
    GI_(0, 241, "imageLoad", ALL, VEC4, IVEC4, UVEC4, IMG3D, IIMG3D, UIMG3D, IVEC3),
    GI_(0, 241, "imageLoad", ALL, VEC4, IVEC4, UVEC4, IMGCUBE, IIMGCUBE, UIMGCUBE, IVEC3),
    GI_(0, 241, "imageLoad", ALL, VEC4, IVEC4, UVEC4, IMG2DARR, IIMG2DARR, UIMG2DARR, IVEC3),
    F(242, "imageStore", ALL, 0, IMG2D, IVEC2, VEC4), F(242, "imageStore", ALL, 0, IIMG2D, IVEC2, IVEC4),
    F(242, "imageStore", ALL, 0, UIMG2D, IVEC2, UVEC4), F(242, "imageStore", ALL, 0, IMG3D, IVEC3, VEC4),
    F(242, "imageStore", ALL, 0, IIMG3D, IVEC3, IVEC4), F(242, "imageStore", ALL, 0, UIMG3D, IVEC3, UVEC4),
    F(242, "imageStore", ALL, 0, IMGCUBE, IVEC3, VEC4), F(242, "imageStore", ALL, 0, IIMGCUBE, IVEC3, IVEC4),
    F(242, "imageStore", ALL, 0, UIMGCUBE, IVEC3, UVEC4), F(242, "imageStore", ALL, 0, IMG2DARR, IVEC3, VEC4),
    F(242, "imageStore", ALL, 0, IIMG2DARR, IVEC3, IVEC4), F(242, "imageStore", ALL, 0, UIMG2DARR, IVEC3, UVEC4),
    F(237, "atomicCounter", ALL, UINT, ATOMIC), F(238, "atomicCounterDecrement", ALL, UINT, ATOMIC),
    F(239, "atomicCounterIncrement", ALL, UINT, ATOMIC), F(104, "mix", ALL, GI, GI, GI, GB),
    F(104, "mix", ALL, GU, GU, GU, GB), F(104, "mix", ALL, GB, GB, GB, GB),
};

// An optional bias is a second row with an extra FLOAT at the end, marked FR, because implicit
// derivatives exist only in the fragment stage. Shadow samplers return a single FLOAT and have no
// int or uint kinds, so they are single T rows outside the families. Matrix names give columns
// first: outerProduct for GEN_MAT2X3 takes the VEC3 column and then the VEC2 row, and transpose
// turns GEN_MAT2X3 into GEN_MAT3X2. Square matrices use SQ where one pattern is enough, while each
// other shape needs its own row.
const builtin_row kEssl300[] = {
    GS(147, "textureSize", ALL, IVEC2, S2D, IS2D, US2D, INT), GS(147, "textureSize", ALL, IVEC3, S3D, IS3D, US3D, INT),
    GS(147, "textureSize", ALL, IVEC2, SCUBE, ISCUBE, USCUBE, INT),
    GS(147, "textureSize", ALL, IVEC3, S2DARR, IS2DARR, US2DARR, INT),
    T(147, "textureSize", ALL, IVEC2, S2DSH, INT), T(147, "textureSize", ALL, IVEC2, SCUBESH, INT),
    T(147, "textureSize", ALL, IVEC3, S2DARRSH, INT),
    GT(148, "texture", ALL, S2D, IS2D, US2D, VEC2), GT(148, "texture", FR, S2D, IS2D, US2D, VEC2, FLOAT),
    GT(148, "texture", ALL, S3D, IS3D, US3D, VEC3), GT(148, "texture", FR, S3D, IS3D, US3D, VEC3, FLOAT),
    GT(148, "texture", ALL, SCUBE, ISCUBE, USCUBE, VEC3), GT(148, "texture", FR, SCUBE, ISCUBE, USCUBE, VEC3, FLOAT),
    GT(148, "texture", ALL, S2DARR, IS2DARR, US2DARR, VEC3),
    GT(148, "texture", FR, S2DARR, IS2DARR, US2DARR, VEC3, FLOAT),
    T(148, "texture", ALL, FLOAT, S2DSH, VEC3), T(148, "texture", FR, FLOAT, S2DSH, VEC3, FLOAT),
    T(148, "texture", ALL, FLOAT, SCUBESH, VEC4), T(148, "texture", FR, FLOAT, SCUBESH, VEC4, FLOAT),
    T(148, "texture", ALL, FLOAT, S2DARRSH, VEC4), TX(35, 144, "texture", ALL, VEC4, SEXT, VEC2),
    GT(149, "textureProj", ALL, S2D, IS2D, US2D, VEC3), GT(149, "textureProj", FR, S2D, IS2D, US2D, VEC3, FLOAT),
    GT(149, "textureProj", ALL, S2D, IS2D, US2D, VEC4), GT(149, "textureProj", FR, S2D, IS2D, US2D, VEC4, FLOAT),
    GT(149, "textureProj", ALL, S3D, IS3D, US3D, VEC4), GT(149, "textureProj", FR, S3D, IS3D, US3D, VEC4, FLOAT),
    T(149, "textureProj", ALL, FLOAT, S2DSH, VEC4), T(149, "textureProj", FR, FLOAT, S2DSH, VEC4, FLOAT),
    TX(35, 145, "textureProj", ALL, VEC4, SEXT, VEC3), TX(35, 146, "textureProj", ALL, VEC4, SEXT, VEC4),
    GT(150, "textureLod", ALL, S2D, IS2D, US2D, VEC2, FLOAT), GT(150, "textureLod", ALL, S3D, IS3D, US3D, VEC3, FLOAT),
    GT(150, "textureLod", ALL, SCUBE, ISCUBE, USCUBE, VEC3, FLOAT),
    GT(150, "textureLod", ALL, S2DARR, IS2DARR, US2DARR, VEC3, FLOAT),
    T(150, "textureLod", ALL, FLOAT, S2DSH, VEC3, FLOAT),
    GT(151, "textureOffset", ALL, S2D, IS2D, US2D, VEC2, IVEC2),
    GT(151, "textureOffset", FR, S2D, IS2D, US2D, VEC2, IVEC2, FLOAT),
    GT(151, "textureOffset", ALL, S3D, IS3D, US3D, VEC3, IVEC3),
    GT(151, "textureOffset", FR, S3D, IS3D, US3D, VEC3, IVEC3, FLOAT),
    GT(151, "textureOffset", ALL, S2DARR, IS2DARR, US2DARR, VEC3, IVEC2),
    GT(151, "textureOffset", FR, S2DARR, IS2DARR, US2DARR, VEC3, IVEC2, FLOAT),
    T(151, "textureOffset", ALL, FLOAT, S2DSH, VEC3, IVEC2), T(151, "textureOffset", FR, FLOAT, S2DSH, VEC3, IVEC2, FLOAT),
    GT(152, "texelFetch", ALL, S2D, IS2D, US2D, IVEC2, INT), GT(152, "texelFetch", ALL, S3D, IS3D, US3D, IVEC3, INT),
    GT(152, "texelFetch", ALL, S2DARR, IS2DARR, US2DARR, IVEC3, INT),
    GT(153, "texelFetchOffset", ALL, S2D, IS2D, US2D, IVEC2, INT, IVEC2),
    GT(153, "texelFetchOffset", ALL, S3D, IS3D, US3D, IVEC3, INT, IVEC3),
    GT(153, "texelFetchOffset", ALL, S2DARR, IS2DARR, US2DARR, IVEC3, INT, IVEC2),
    GT(154, "textureProjOffset", ALL, S2D, IS2D, US2D, VEC3, IVEC2),
    GT(154, "textureProjOffset", FR, S2D, IS2D, US2D, VEC3, IVEC2, FLOAT),
    GT(154, "textureProjOffset", ALL, S2D, IS2D, US2D, VEC4, IVEC2),
    GT(154, "textureProjOffset", FR, S2D, IS2D, US2D, VEC4, IVEC2, FLOAT),
    GT(154, "textureProjOffset", ALL, S3D, IS3D, US3D, VEC4, IVEC3),
    GT(154, "textureProjOffset", FR, S3D, IS3D, US3D, VEC4, IVEC3, FLOAT),
    T(154, "textureProjOffset", ALL, FLOAT, S2DSH, VEC4, IVEC2),
    T(154, "textureProjOffset", FR, FLOAT, S2DSH, VEC4, IVEC2, FLOAT),
    GT(155, "textureLodOffset", ALL, S2D, IS2D, US2D, VEC2, FLOAT, IVEC2),
    GT(155, "textureLodOffset", ALL, S3D, IS3D, US3D, VEC3, FLOAT, IVEC3),
    GT(155, "textureLodOffset", ALL, S2DARR, IS2DARR, US2DARR, VEC3, FLOAT, IVEC2),
    T(155, "textureLodOffset", ALL, FLOAT, S2DSH, VEC3, FLOAT, IVEC2),
    GT(156, "textureProjLod", ALL, S2D, IS2D, US2D, VEC3, FLOAT),
    GT(156, "textureProjLod", ALL, S2D, IS2D, US2D, VEC4, FLOAT),
    GT(156, "textureProjLod", ALL, S3D, IS3D, US3D, VEC4, FLOAT), T(156, "textureProjLod", ALL, FLOAT, S2DSH, VEC4, FLOAT),
    GT(157, "textureProjLodOffset", ALL, S2D, IS2D, US2D, VEC3, FLOAT, IVEC2),
    GT(157, "textureProjLodOffset", ALL, S2D, IS2D, US2D, VEC4, FLOAT, IVEC2),
    GT(157, "textureProjLodOffset", ALL, S3D, IS3D, US3D, VEC4, FLOAT, IVEC3),
    T(157, "textureProjLodOffset", ALL, FLOAT, S2DSH, VEC4, FLOAT, IVEC2),
    GT(158, "textureGrad", ALL, S2D, IS2D, US2D, VEC2, VEC2, VEC2),
    GT(158, "textureGrad", ALL, S3D, IS3D, US3D, VEC3, VEC3, VEC3),
    GT(158, "textureGrad", ALL, SCUBE, ISCUBE, USCUBE, VEC3, VEC3, VEC3),
    GT(158, "textureGrad", ALL, S2DARR, IS2DARR, US2DARR, VEC3, VEC2, VEC2),
    T(158, "textureGrad", ALL, FLOAT, S2DSH, VEC3, VEC2, VEC2), T(158, "textureGrad", ALL, FLOAT, SCUBESH, VEC4, VEC3, VEC3),
    T(158, "textureGrad", ALL, FLOAT, S2DARRSH, VEC4, VEC2, VEC2),
    GT(159, "textureGradOffset", ALL, S2D, IS2D, US2D, VEC2, VEC2, VEC2, IVEC2),
    GT(159, "textureGradOffset", ALL, S3D, IS3D, US3D, VEC3, VEC3, VEC3, IVEC3),
    GT(159, "textureGradOffset", ALL, S2DARR, IS2DARR, US2DARR, VEC3, VEC2, VEC2, IVEC2),
    T(159, "textureGradOffset", ALL, FLOAT, S2DSH, VEC3, VEC2, VEC2, IVEC2),
    T(159, "textureGradOffset", ALL, FLOAT, S2DARRSH, VEC4, VEC2, VEC2, IVEC2),
    GT(160, "textureProjGrad", ALL, S2D, IS2D, US2D, VEC3, VEC2, VEC2),
    GT(160, "textureProjGrad", ALL, S2D, IS2D, US2D, VEC4, VEC2, VEC2),
    GT(160, "textureProjGrad", ALL, S3D, IS3D, US3D, VEC4, VEC3, VEC3),
    T(160, "textureProjGrad", ALL, FLOAT, S2DSH, VEC4, VEC2, VEC2),
    GT(161, "textureProjGradOffset", ALL, S2D, IS2D, US2D, VEC3, VEC2, VEC2, IVEC2),
    GT(161, "textureProjGradOffset", ALL, S2D, IS2D, US2D, VEC4, VEC2, VEC2, IVEC2),
    GT(161, "textureProjGradOffset", ALL, S3D, IS3D, US3D, VEC4, VEC3, VEC3, IVEC3),
    T(161, "textureProjGradOffset", ALL, FLOAT, S2DSH, VEC4, VEC2, VEC2, IVEC2),
    F(162, "sinh", ALL, G, G), F(163, "cosh", ALL, G, G), F(164, "tanh", ALL, G, G), F(165, "asinh", ALL, G, G),
    F(166, "acosh", ALL, G, G), F(167, "atanh", ALL, G, G), F(93, "abs", ALL, GI, GI), F(96, "sign", ALL, GI, GI),
    F(190, "trunc", ALL, G, G), F(108, "round", ALL, G, G), F(168, "roundEven", ALL, G, G),
    F(169, "modf", ALL, G, G, G), F(101, "min", ALL, GI, GI, GI), F(101, "min", ALL, GI, GI, INT),
    F(101, "min", ALL, GU, GU, GU), F(101, "min", ALL, GU, GU, UINT), F(102, "max", ALL, GI, GI, GI),
    F(102, "max", ALL, GI, GI, INT), F(102, "max", ALL, GU, GU, GU), F(102, "max", ALL, GU, GU, UINT),
    F(103, "clamp", ALL, GI, GI, GI, GI), F(103, "clamp", ALL, GI, GI, INT, INT),
    F(103, "clamp", ALL, GU, GU, GU, GU), F(103, "clamp", ALL, GU, GU, UINT, UINT),
    F(104, "mix", ALL, G, G, G, GB), F(170, "isnan", ALL, GB, G), F(171, "isinf", ALL, GB, G),
    F(172, "floatBitsToInt", ALL, GI, G), F(173, "floatBitsToUint", ALL, GU, G),
    F(174, "intBitsToFloat", ALL, G, GI), F(175, "uintBitsToFloat", ALL, G, GU),
    F(176, "packSnorm2x16", ALL, UINT, VEC2), F(177, "unpackSnorm2x16", ALL, VEC2, UINT),
    F(178, "packUnorm2x16", ALL, UINT, VEC2), F(179, "unpackUnorm2x16", ALL, VEC2, UINT),
    F(180, "packHalf2x16", ALL, UINT, VEC2), F(181, "unpackHalf2x16", ALL, VEC2, UINT),
    F(120, "matrixCompMult", ALL, GEN_MAT2X3, GEN_MAT2X3, GEN_MAT2X3),
    F(120, "matrixCompMult", ALL, GEN_MAT3X2, GEN_MAT3X2, GEN_MAT3X2),
    F(120, "matrixCompMult", ALL, GEN_MAT2X4, GEN_MAT2X4, GEN_MAT2X4),
    F(120, "matrixCompMult", ALL, GEN_MAT4X2, GEN_MAT4X2, GEN_MAT4X2),
    F(120, "matrixCompMult", ALL, GEN_MAT3X4, GEN_MAT3X4, GEN_MAT3X4),
    F(120, "matrixCompMult", ALL, GEN_MAT4X3, GEN_MAT4X3, GEN_MAT4X3),
    F(186, "outerProduct", ALL, GEN_MAT2, VEC2, VEC2), F(186, "outerProduct", ALL, GEN_MAT3, VEC3, VEC3),
    F(186, "outerProduct", ALL, GEN_MAT4, VEC4, VEC4), F(186, "outerProduct", ALL, GEN_MAT2X3, VEC3, VEC2),
    F(186, "outerProduct", ALL, GEN_MAT3X2, VEC2, VEC3), F(186, "outerProduct", ALL, GEN_MAT2X4, VEC4, VEC2),
    F(186, "outerProduct", ALL, GEN_MAT4X2, VEC2, VEC4), F(186, "outerProduct", ALL, GEN_MAT3X4, VEC4, VEC3),
    F(186, "outerProduct", ALL, GEN_MAT4X3, VEC3, VEC4),
    F(187, "transpose", ALL, SQ, SQ), F(187, "transpose", ALL, GEN_MAT3X2, GEN_MAT2X3),
    F(187, "transpose", ALL, GEN_MAT2X3, GEN_MAT3X2), F(187, "transpose", ALL, GEN_MAT4X2, GEN_MAT2X4),
    F(187, "transpose", ALL, GEN_MAT2X4, GEN_MAT4X2), F(187, "transpose", ALL, GEN_MAT4X3, GEN_MAT3X4),
    F(187, "transpose", ALL, GEN_MAT3X4, GEN_MAT4X3), F(188, "determinant", ALL, FLOAT, SQ),
    F(189, "inverse", ALL, SQ, SQ), F(121, "lessThan", ALL, BV, UV, UV), F(122, "lessThanEqual", ALL, BV, UV, UV),
    F(123, "greaterThan", ALL, BV, UV, UV), F(124, "greaterThanEqual", ALL, BV, UV, UV),
    F(125, "equal", ALL, BV, UV, UV), F(126, "notEqual", ALL, BV, UV, UV), F(191, "dFdx", FR, G, G),
    F(192, "dFdy", FR, G, G), F(193, "fwidth", FR, G, G),
};

// The older names carry the sampler shape, so each takes one kind of float sampler, apart from the
// external sampler rows under extension 35. Those rows reuse the ops 144 to 146 of texture and
// textureProj in kEssl300, so both spellings lead to the same operation. The projected forms have
// an op for each coordinate size, 131 for VEC3 and 132 for VEC4, where kEssl300 uses 149 for both.
// The Lod forms are limited to the vertex stage and the bias forms to the fragment stage.
const builtin_row kEssl100[] = {
    T(130, "texture2D", ALL, VEC4, S2D, VEC2), T(130, "texture2D", FR, VEC4, S2D, VEC2, FLOAT),
    TX(35, 144, "texture2D", ALL, VEC4, SEXT, VEC2), T(131, "texture2DProj", ALL, VEC4, S2D, VEC3),
    T(131, "texture2DProj", FR, VEC4, S2D, VEC3, FLOAT), T(132, "texture2DProj", ALL, VEC4, S2D, VEC4),
    T(132, "texture2DProj", FR, VEC4, S2D, VEC4, FLOAT), TX(35, 145, "texture2DProj", ALL, VEC4, SEXT, VEC3),
    TX(35, 146, "texture2DProj", ALL, VEC4, SEXT, VEC4), T(133, "texture2DLod", VX, VEC4, S2D, VEC2, FLOAT),
    T(134, "texture2DProjLod", VX, VEC4, S2D, VEC3, FLOAT), T(135, "texture2DProjLod", VX, VEC4, S2D, VEC4, FLOAT),
    T(140, "textureCube", ALL, VEC4, SCUBE, VEC3), T(140, "textureCube", FR, VEC4, SCUBE, VEC3, FLOAT),
    T(141, "textureCubeLod", VX, VEC4, SCUBE, VEC3, FLOAT),
};

}  // namespace

// Hands out a view of one of the constant arrays, which have internal linkage and cannot be
// reached by name from elsewhere. The rows are static and read-only, so the caller neither frees
// nor changes them, and the pointer stays valid for the whole run.
builtin_table_ref builtin_table(uint32_t which) {
  switch (which) {
    // The length is taken from the array type, so rows can be added or removed without keeping a
    // count in step. This works only where the array itself is visible, since sizeof on a pointer
    // would give the size of the pointer.
    case 0: return {kCommon, uint32_t(sizeof(kCommon) / sizeof(kCommon[0]))};
    case 1: return {kExtensions, uint32_t(sizeof(kExtensions) / sizeof(kExtensions[0]))};
    // Holds only what 3.10 adds, so a 3.10 shader needs table 3 as well: texture and textureLod on
    // 2D samplers, for example, are found only there.
    case 2: return {kEssl310, uint32_t(sizeof(kEssl310) / sizeof(kEssl310[0]))};
    case 3: return {kEssl300, uint32_t(sizeof(kEssl300) / sizeof(kEssl300[0]))};
    // Shares no function name with table 3, so texture2D and texture never meet as overloads of
    // one name.
    case 4: return {kEssl100, uint32_t(sizeof(kEssl100) / sizeof(kEssl100[0]))};
    // An unknown index gives a null pointer with a count of 0. A loop bounded by the count then
    // does nothing, but code that reads the first row must check the count before it does so.
    default: return {nullptr, 0};
  }
}
