#include "sim_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "codegen/cg_output.h"
#include "codegen/emit.h"
#include "ir/ir.h"
#include "ir/ir_target.h"
#include "sim_sfu.h"
#include "run_texture.h"
#include "sim_values.h"
#include "simplify/gpu_float.h"
#include "simplify/lane_eval.h"
#include "simplify/sfu.h"

namespace {
// The entry's stream, code and constant data, as the program counter
// addresses it.
const uint64_t kCodeBase = 0x100003ull << 32;
}  // namespace

bool sim_load_program(ir_module *module, ir_function *entry, const std::vector<uint32_t> &words, sim_program *out,
                      std::string *why) {
  out->module = module;
  out->words = words;
  // The loader's part: an address of the entry's constant data (a 32-bit or
  // 64-bit field the entry's relocations name) is made absolute by adding
  // where the stream lies.
  for (const code_reloc *r = static_cast<const code_reloc *>(entry->relocations); r; r = r->next) {
    if (r->kind != 3 && r->kind != 4) continue;
    uint64_t bytes = r->kind == 4 ? 8 : 4, at = uint64_t(uint32_t(r->byte_offset));
    if (at + bytes > 4 * out->words.size()) {
      *why = "a relocation outside the entry's stream";
      return false;
    }
    auto byte = [&](uint64_t b) -> uint32_t & { return out->words[b / 4]; };
    uint64_t field = 0;
    for (uint64_t i = 0; i < bytes; ++i) field |= uint64_t((byte(at + i) >> (8 * ((at + i) % 4))) & 0xff) << (8 * i);
    field += kCodeBase;
    for (uint64_t i = 0; i < bytes; ++i) {
      uint32_t shift = uint32_t(8 * ((at + i) % 4));
      byte(at + i) = (byte(at + i) & ~(0xffu << shift)) | (uint32_t((field >> (8 * i)) & 0xff) << shift);
    }
  }
  out->stage = module->target->stage;
  out->code_end = entry->cfg ? entry->cfg->code_end : words.size();
  std::vector<uint32_t> code(out->words.begin(),
                             out->words.begin() + std::min<uint64_t>(out->code_end, out->words.size()));
  // Depth is lane 0 of register 1 in the bindings of a block that ends a
  // write-out; other blocks bind values held in fixed registers, such as
  // a texture result delivered straight into registers 0 and 1, which may
  // also be bound at a write-out's block and is no depth either.
  if (entry->cfg && entry->cfg->layout)
    for (uint32_t k = 0; k < entry->cfg->layout_count; ++k) {
      const ir_block *b = entry->cfg->layout[k];
      for (ir_output_binding *o = b && b->kind == IR_TERM_BRNDOUT ? b->outputs : nullptr; o; o = o->next)
        if (o->location == 1 && o->lanes[0] == 0 && !(o->node && ir_op_is_texture(o->node)))
          out->writes_depth = true;
    }
  std::string error;
  if (!decode_stream(code, &out->code, &error)) {
    *why = "the code does not decode: " + error;
    return false;
  }
  return true;
}

void sim_dump(const sim_program &p, FILE *to) {
  static const char *const kSpaces[] = {"attr0", "attr1", "special", "image", "sampler", "thread",
                                        "wgl",   "global", "const",   "uniform", "ssbo"};
  for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
    for (ir_symbol *s = p.module->symbols[space]; s; s = s->next) {
      std::fprintf(to, "symbol %s space %s address %lld size %llu align %u sem %u\n", s->name ? s->name : "?",
                   space < 11 ? kSpaces[space] : "?", (long long)s->address, (unsigned long long)s->size,
                   s->alignment, s->semantics);
      for (rmu_mapping *m = (rmu_mapping *)s->rmu_mappings; m; m = m->next)
      {
        std::fprintf(to, "  mapping offset %u lanes %u size %u reg %d comp", m->offset, m->lanes, m->size_class,
                     m->register_number);
        for (uint32_t i = 0; i < m->lanes && i < 16; ++i) std::fprintf(to, " %u", m->components[i]);
        std::fprintf(to, "\n");
      }
    }
  static const char *const kUnits[] = {"V0", "S0", "V1", "S1", "LUT"};
  for (const decoded_word &w : p.code) {
    std::fprintf(to, "word @%llu kind %u tag %u next %u quads %u\n", (unsigned long long)w.first_word, w.kind, w.tag,
                 w.next_tag, w.quads);
    if (w.kind == 1) {
      for (uint32_t u = 0; u < 5; ++u) {
        const decoded_unit &x = w.units[u];
        if (!x.present) continue;
        if (x.vector)
          std::fprintf(to,
                       "  %s op %u size %u src0 r%u m%u mode%u sw%02x src1 r%u m%u mode%u sw%02x inl%u dest r%u "
                       "dmode %u omod %u mask %02x k%04x\n",
                       kUnits[u], x.opcode_low, x.op_size, x.regs.source0, x.sources[0].modifier, x.sources[0].mode,
                       x.sources[0].swizzle, x.regs.source1, x.sources[1].modifier, x.sources[1].mode,
                       x.sources[1].swizzle, x.regs.inline_flag, x.regs.dest, x.dest_mode, x.out_modifier,
                       x.write_mask, x.inline_bits_0_7 | (x.inline_bits_8_10 << 8) | (x.regs.source1 << 11));
        else
          std::fprintf(to, "  %s op %u src0 r%u f%02x src1 r%u f%02x inl%u i04 %u dest r%u d32 %u comp %u omod %u\n",
                       kUnits[u], x.opcode_low, x.regs.source0, x.scalar_sources[0], x.regs.source1,
                       x.scalar_sources[1], x.regs.inline_flag, x.inline_bits_0_4, x.regs.dest, x.dest_is_32,
                       x.component, x.out_modifier);
      }
      if (w.branch.present)
        std::fprintf(to, "  BR op %u compact %u tag %u sub %u offset %d truth %04x raw %llx\n", w.branch.op,
                     w.branch.compact, w.branch.target_tag, w.branch.sub_kind, w.branch.offset, w.branch.truth,
                     (unsigned long long)w.branch.raw);
      std::fprintf(to, "  consts");
      for (uint32_t j = 0; j < 8; ++j) std::fprintf(to, " %04x", w.last_quad_halves[j]);
      std::fprintf(to, "\n");
    } else if (w.kind == 2) {
      for (uint32_t s = 0; s < 2; ++s)
        std::fprintf(to, "  LS%u op %02x raw %015llx\n", s, w.ls_opcode[s], (unsigned long long)w.ls_slots[s]);
    } else {
      std::fprintf(to, "  TEX %08x %08x %08x %08x\n", p.words[w.first_word], p.words[w.first_word + 1],
                   p.words[w.first_word + 2], p.words[w.first_word + 3]);
    }
  }
}


namespace {

struct reg128 {
  uint8_t b[16] = {};
  uint64_t get(uint32_t byte, uint32_t width) const {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width && byte + i < 16; ++i) v |= uint64_t(b[byte + i]) << (8 * i);
    return v;
  }
  void put(uint32_t byte, uint32_t width, uint64_t v) {
    for (uint32_t i = 0; i < width && byte + i < 16; ++i) b[byte + i] = uint8_t(v >> (8 * i));
  }
};

// What an opcode's low byte means to the arithmetic units.
enum op_kind {
  K_NONE,
  K_FLOAT2,   // float lanes, two sources
  K_INT2,     // integer lanes, two sources
  K_FMOVE,
  K_IMOVE,
  K_IADD,
  K_IADD2,  // the first source doubled plus the second
  K_ISUB,
  K_IMUL,
  K_LOGIC,
  K_ROUND,    // float round to integral, mode in `mode`
  K_FCMP,
  K_ICMP,
  K_F2I,
  K_I2F,
  K_MUX,
  K_DOT,
  K_SFU,
  K_REDUCE,  // a compare of every lane folded into one truth by all or any
  K_FMA,     // lanes 0 and 1 of the first source times each other plus lane 0 of the second, one rounding
  K_DOT3R,   // lanes 0-2 of the first source scaled by a power of two, then their squared length: four lanes
  K_INDEX,   // the lane of the first source that lane 0 of the second names, in every lane
  K_REDUCE4, // lanes 0-3 of the first source scaled by one power of two: four lanes
  K_SFUSTEP, // a step of a special function: lanes of both sources in, up to four lanes out
};

// The steps of the special functions by opcode: the unit's function code,
// the lanes read of the first and the second source, from lane 0.
struct sfu_step_info {
  uint32_t op;
  int code;
  uint32_t reads_a, reads_b;
};
const sfu_step_info kSfuSteps[] = {
    {252, VLUT_EXPFX, 2, 1},         {249, VLUT_FATAN2_IT1, 1, 1},     {253, VLUT_FATAN2PI_IT1, 1, 1},
    {255, VLUT_FCOS_IT2, 2, 1},      {254, VLUT_FSIN_IT2, 2, 1},       {248, VLUT_FDIV_IT1, 1, 1},
    {236, VLUT_FPOW_IT1, 1, 1},      {237, VLUT_FPOWN_IT1, 1, 1},      {238, VLUT_FPOWR_IT1, 1, 1},
    {250, VLUT_FSINCOS_IT1_B, 1, 0}, {251, VLUT_FSQRT_IT1, 1, 0},
    // The table step: the words carry the opcode's low byte only, so the
    // second square root step (1256) is this same operation on the lanes
    // its sources give.
    {232, VLUT_FLUT_IT2, 4, 4},
};

struct op_info {
  op_kind kind = K_NONE;
  bool is_float = false;  // sources read as floats (modifiers abs/neg, inline half)
  int sub = 0;            // fold op, compare condition, rounding mode, sfu code, logic code
  bool is_unsigned = false;
  // The destination takes the float clamps (else the integer narrowing).
  bool dest_float() const {
    return kind == K_I2F || (is_float && kind != K_FCMP && kind != K_F2I && kind != K_REDUCE);
  }
};

op_info describe(uint32_t op) {
  op_info o;
  auto f2 = [&](fold_lane_op f) { o.kind = K_FLOAT2, o.is_float = true, o.sub = f; };
  auto i2 = [&](fold_lane_op f) { o.kind = K_INT2, o.sub = f; };
  switch (op) {
    case 16: f2(FOLD_FADD); break;
    case 20: f2(FOLD_FMUL); break;
    case 24: f2(FOLD_FMULN); break;
    case 40: f2(FOLD_FMIN); break;
    case 41: f2(FOLD_FMIN_NAN); break;
    case 42: f2(FOLD_FABSMIN); break;
    case 43: f2(FOLD_FABSMIN_NAN); break;
    case 44: f2(FOLD_FMAX); break;
    case 45: f2(FOLD_FMAX_NAN); break;
    case 46: f2(FOLD_FABSMAX); break;
    case 47: f2(FOLD_FABSMAX_NAN); break;
    case 240: f2(FOLD_FRCP); break;
    case 48: o.kind = K_FMOVE, o.is_float = true; break;
    case 123: o.kind = K_IMOVE; break;
    case 52: o.kind = K_ROUND, o.is_float = true, o.sub = 3; break;  // RINT
    case 53: o.kind = K_ROUND, o.is_float = true, o.sub = 2; break;  // TRUNC
    case 54: o.kind = K_ROUND, o.is_float = true, o.sub = 1; break;  // FLOOR
    case 55: o.kind = K_ROUND, o.is_float = true, o.sub = 0; break;  // CEIL
    case 198: o.kind = K_ROUND, o.is_float = true, o.sub = 4; break;  // ROUND, ties away from zero
    case 56: o.kind = K_FMA, o.is_float = true, o.sub = 3; break;
    case 57: o.kind = K_FMA, o.is_float = true, o.sub = 2; break;
    case 58: o.kind = K_FMA, o.is_float = true, o.sub = 1; break;
    case 59: o.kind = K_FMA, o.is_float = true, o.sub = 0; break;
    case 60: o.kind = K_DOT, o.is_float = true, o.sub = 3; break;
    case 62: o.kind = K_DOT, o.is_float = true, o.sub = 4; break;
    case 61: o.kind = K_DOT3R, o.is_float = true; break;
    case 126: o.kind = K_INDEX; break;
    case 63: o.kind = K_REDUCE4, o.is_float = true; break;
    case 232: case 236: case 237: case 238: case 248: case 249: case 250: case 251: case 252: case 253: case 254:
    case 255:
      o.kind = K_SFUSTEP, o.is_float = true, o.sub = int(op);
      break;
    case 64: o.kind = K_IADD; break;
    case 65: o.kind = K_IADD2; break;
    case 70: o.kind = K_ISUB; break;
    case 88: o.kind = K_IMUL; break;
    case 72: i2(FOLD_SSATADD); break;
    case 73: i2(FOLD_USATADD), o.is_unsigned = true; break;
    case 78: i2(FOLD_SSATSUB); break;
    case 79: i2(FOLD_USATSUB), o.is_unsigned = true; break;
    case 96: i2(FOLD_SMIN); break;
    case 97: i2(FOLD_UMIN), o.is_unsigned = true; break;
    case 98: i2(FOLD_SMAX); break;
    case 99: i2(FOLD_UMAX), o.is_unsigned = true; break;
    case 100: i2(FOLD_SAVG); break;
    case 101: i2(FOLD_UAVG), o.is_unsigned = true; break;
    case 102: i2(FOLD_SAVGR); break;
    case 103: i2(FOLD_UAVGR), o.is_unsigned = true; break;
    case 104: i2(FOLD_ASHR); break;
    case 105: i2(FOLD_LSHR), o.is_unsigned = true; break;
    case 110: i2(FOLD_SHL); break;
    case 120: i2(FOLD_CLZ); break;
    case 121: i2(FOLD_CLS); break;
    case 122: i2(FOLD_POPCNT); break;
    case 124: i2(FOLD_SABSDIFF); break;
    case 125: i2(FOLD_UABSDIFF), o.is_unsigned = true; break;
    case 112: case 113: case 114: case 115: case 116: case 117: case 118: case 119:
      o.kind = K_LOGIC, o.sub = int(op - 112);
      break;
    case 128: case 129: case 130: case 131: case 132:
      o.kind = K_FCMP, o.is_float = true, o.sub = int(op);
      break;
    case 160: case 161: case 162: case 163: case 164: case 165:
      o.kind = K_ICMP, o.sub = int(op), o.is_unsigned = op == 162 || op == 163;
      break;
    case 152: case 153: case 154: case 155: case 156: case 157: case 158: case 159:
      // rte, rtz, rtn, rtp per group of four
      o.kind = K_F2I, o.is_float = true, o.sub = int(op), o.is_unsigned = op >= 156;
      break;
    case 184: case 185: case 186: case 187: case 188: case 189: case 190: case 191:
      o.kind = K_I2F, o.sub = int(op), o.is_unsigned = op >= 188;
      break;
    case 136: case 137: case 138: case 139: case 140:
    case 144: case 145: case 146: case 147: case 148:
      // every lane (136-140) or any lane (144-148) of a float compare
      o.kind = K_REDUCE, o.is_float = true, o.sub = int(op);
      break;
    case 168: case 169: case 170: case 171: case 172: case 173:
    case 176: case 177: case 178: case 179: case 180: case 181:
      o.kind = K_REDUCE, o.sub = int(op), o.is_unsigned = op == 170 || op == 171 || op == 178 || op == 179;
      break;
    case 192: case 193: o.kind = K_MUX; break;
    case 196: case 197: o.kind = K_MUX, o.is_float = true; break;
    case 239: o.kind = K_SFU, o.is_float = true, o.sub = VLUT_CBRT; break;
    case 242: o.kind = K_SFU, o.is_float = true, o.sub = VLUT_RSQ; break;
    case 243: o.kind = K_SFU, o.is_float = true, o.sub = VLUT_SQRT_FAST; break;
    case 244: o.kind = K_SFU, o.is_float = true, o.sub = VLUT_EXP2; break;
    case 245: o.kind = K_SFU, o.is_float = true, o.sub = VLUT_LOG2; break;
    case 246: o.kind = K_SFU, o.is_float = true, o.sub = VLUT_SINPI; break;
    case 247: o.kind = K_SFU, o.is_float = true, o.sub = VLUT_COSPI; break;
    default: break;
  }
  return o;
}

// Rounding mode of a conversion opcode: groups of four in the order
// nearest even, toward zero, toward minus infinity, toward plus infinity.
unsigned conversion_mode(int op) {
  static const unsigned kModes[4] = {3, 2, 1, 0};
  return kModes[(op - 152) & 3];
}

uint64_t size_mask(uint32_t size) { return size >= 3 ? ~0ull : (1ull << (8u << size)) - 1; }

uint64_t sign_extend(uint64_t v, uint32_t bits) {
  if (bits >= 64) return v;
  uint64_t m = 1ull << (bits - 1);
  v &= (1ull << bits) - 1;
  return (v ^ m) - m;
}

// A float of size 1 or 2 widened to size 2.
uint64_t float_widen(uint64_t v, uint32_t from, uint32_t to) {
  if (from == to) return v;
  if (from == 1) v = f16_to_f32(uint16_t(v));
  return to == 3 ? f32_to_f64(uint32_t(v)) : v;
}

// Narrowing rounds to nearest even: the unit fields have no rounding.
uint64_t float_narrow(uint64_t v, uint32_t from, uint32_t to) {
  if (from == to) return v;
  if (from == 3) return to == 2 ? f64_to_f32(v, 3) : f64_to_f16(v, 3);
  if (from == 2 && to == 1) return f32_to_f16(uint32_t(v), 3);
  return v;
}

uint64_t float_modify(uint64_t v, uint32_t size, uint32_t modifier) {
  uint64_t sign = 1ull << ((8u << size) - 1);
  if (modifier & 1) v &= ~sign;
  if (modifier & 2) v ^= sign;
  return v;
}

// An integer source of `from` bytes class read at `to` by the modifier:
// 0 sign-extend, 1 zero-extend, 2 replicate, 3 shift into the high half.
uint64_t int_widen(uint64_t v, uint32_t from, uint32_t to, uint32_t modifier) {
  if (from == to) return v & size_mask(to);
  uint32_t bits = 8u << from;
  v &= size_mask(from);
  switch (modifier & 3) {
    case 0: return sign_extend(v, bits) & size_mask(to);
    case 1: return v;
    case 2: return (v | (v << bits)) & size_mask(to);
    default: return (v << bits) & size_mask(to);
  }
}

struct machine {
  reg128 r[26];
  // The per-word temporaries: 32, 33 (load/store operands, and texture
  // operands on the cores with feature 3), 34, 35 (texture operands on the
  // others), then 38, 39 (texture results, read back by arithmetic).
  reg128 temp[6];
  reg128 constants;
  // per-word forwarding results by unit, and whether the unit forwarded
  reg128 forward[5];
  bool forwarded[5] = {};
  uint32_t forward_size[5] = {};
  uint32_t forward_at[5] = {};
  uint32_t colour_size = 2;  // size class of the last write to register 0
  uint64_t pc = 0;           // the program counter a load/store word reads
};

struct sim_fail {
  std::string why;
};

bool source_register(machine &m, uint32_t code, reg128 *out, std::string *why) {
  if (code <= 25) {
    *out = m.r[code];
    return true;
  }
  if (code == 26) {
    *out = m.constants;
    return true;
  }
  if (code == 28 || code == 29) {
    *out = m.temp[4 + code - 28];
    return true;
  }
  if (code == 31) {  // the call's sub-instruction source: nothing to read outside calls
    *out = reg128();
    return true;
  }
  *why = "source code " + std::to_string(code);
  return false;
}

// The lanes of a vector source at the op size: `lane[i]` for i below the
// lane count of the size.
bool vector_source(machine &m, const decoded_unit &u, uint32_t k, const op_info &o, uint32_t op_size,
                   uint64_t lane[8], std::string *why) {
  const decoded_vector_source &src = u.sources[k];
  uint32_t code = k == 0 ? u.regs.source0 : u.regs.source1;
  uint32_t lanes = 16u >> op_size;
  if (k == 1 && u.regs.inline_flag) {
    uint32_t c = u.inline_bits_0_7 | (u.inline_bits_8_10 << 8) | (u.regs.source1 << 11);
    uint64_t v = o.is_float ? float_widen(c, 1, op_size) : int_widen(c, 1, op_size, 0);
    for (uint32_t i = 0; i < lanes; ++i) lane[i] = v;
    return true;
  }
  reg128 r;
  if (!source_register(m, code, &r, why)) return false;
  uint32_t sw[4];
  for (uint32_t i = 0; i < 4; ++i) sw[i] = (src.swizzle >> (2 * i)) & 3;
  if (op_size == 2) {
    if (src.mode == 0) {
      for (uint32_t i = 0; i < 4; ++i) lane[i] = r.get(4 * sw[i], 4);
    } else if (src.mode == 4 || src.mode == 5) {
      for (uint32_t i = 0; i < 4; ++i) {
        uint64_t h = r.get(2 * (sw[i] + (src.mode == 5 ? 4 : 0)), 2);
        lane[i] = o.is_float ? float_widen(h, 1, 2) : int_widen(h, 1, 2, src.modifier);
      }
    } else {
      *why = "32-bit source mode " + std::to_string(src.mode);
      return false;
    }
  } else if (op_size == 1 && src.mode >= 4) {
    // An 8-bit operand: the low or high eight bytes (bit 0), lanes 0-3
    // from their upper four (bit 1), lanes 4-7 from the other four.
    if (o.is_float) {
      *why = "an 8-bit float source";
      return false;
    }
    uint32_t base = (src.mode & 1) ? 8 : 0, upper = (src.mode & 2) ? 4 : 0;
    for (uint32_t i = 0; i < 8; ++i) {
      uint32_t at = base + (i < 4 ? upper : (upper ^ 4)) + sw[i & 3];
      lane[i] = int_widen(r.get(at, 1), 0, 1, src.modifier);
    }
    return true;
  } else if (op_size == 1) {
    for (uint32_t i = 0; i < 8; ++i) {
      uint32_t pos = sw[i & 3] + (i < 4 ? ((src.mode & 2) ? 4 : 0) : ((src.mode & 1) ? 0 : 4));
      lane[i] = r.get(2 * pos, 2);
    }
  } else {
    *why = "vector op size " + std::to_string(op_size);
    return false;
  }
  if (o.is_float)
    for (uint32_t i = 0; i < lanes; ++i) lane[i] = float_modify(lane[i], op_size, src.modifier);
  return true;
}

// One scalar source: its value at `op_size`.
bool scalar_source(machine &m, const decoded_unit &u, uint32_t k, const op_info &o, uint32_t op_size, uint64_t *value,
                   uint32_t *own_size, std::string *why) {
  uint32_t field = u.scalar_sources[k];
  if (k == 1 && u.regs.inline_flag) {
    uint32_t c = u.inline_bits_0_4 & 31;
    c |= ((field >> 3) & 7) << 5;
    c |= ((field >> 2) & 1) << 8;
    c |= (field & 3) << 9;
    c |= u.regs.source1 << 11;
    *value = o.is_float ? float_widen(c, 1, op_size) : int_widen(c, 1, op_size, 0);
    *own_size = op_size;
    return true;
  }
  reg128 r;
  if (!source_register(m, k == 0 ? u.regs.source0 : u.regs.source1, &r, why)) return false;
  uint32_t size = (field & 4) ? 2 : 1, half = (field >> 3) & 7, modifier = field & 3;
  uint64_t v = r.get(2 * half, 1u << size);
  *own_size = size;
  if (o.is_float) {
    v = float_modify(v, size, modifier);
    if (size < op_size) v = float_widen(v, size, op_size);
  } else if (size < op_size) {
    v = int_widen(v, size, op_size, modifier);
  }
  *value = v;
  return true;
}

// One lane of an integer operation of `bits` bits, written here from the
// operations' definitions rather than taken from the compiler's constant
// folder, which the model checks: lanes are two's-complement patterns, read
// signed or unsigned as the operation says, the result reduced to the lane.
uint64_t int_lane(int op, uint32_t bits, uint64_t a, uint64_t b) {
  uint64_t m = bits >= 64 ? ~0ull : (1ull << bits) - 1;
  a &= m, b &= m;
  __int128 sa = int64_t(sign_extend(a, bits)), sb = int64_t(sign_extend(b, bits));
  __int128 ua = a, ub = b;
  __int128 smax = (__int128(1) << (bits - 1)) - 1, smin = -(__int128(1) << (bits - 1));
  // floor of a halved sum: an arithmetic shift of the exact 128-bit sum
  auto halve = [](__int128 v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  __int128 r = 0;
  switch (op) {
    case FOLD_SABSDIFF: r = sb < sa ? sa - sb : sb - sa; break;
    case FOLD_UABSDIFF: r = ub < ua ? ua - ub : ub - ua; break;
    case FOLD_SAVG: r = halve(sa + sb); break;
    case FOLD_SAVGR: r = halve(sa + sb + 1); break;
    case FOLD_UAVG: r = (ua + ub) / 2; break;
    case FOLD_UAVGR: r = (ua + ub + 1) / 2; break;
    case FOLD_SMAX: r = sa < sb ? sb : sa; break;
    case FOLD_SMIN: r = sa < sb ? sa : sb; break;
    case FOLD_UMAX: r = ua < ub ? ub : ua; break;
    case FOLD_UMIN: r = ua < ub ? ua : ub; break;
    case FOLD_SSATADD: r = std::min(smax, std::max(smin, sa + sb)); break;
    case FOLD_SSATSUB: r = std::min(smax, std::max(smin, sa - sb)); break;
    case FOLD_USATADD: r = ua + ub > __int128(m) ? __int128(m) : ua + ub; break;
    case FOLD_USATSUB: r = ub < ua ? ua - ub : 0; break;
    case FOLD_ASHR: r = sa >> (b & (bits - 1)); break;
    case FOLD_LSHR: r = ua >> (b & (bits - 1)); break;
    case FOLD_SHL: r = __int128(a << (b & (bits - 1))); break;
    case FOLD_CLZ:
    case FOLD_CLS: {
      // Leading bits equal to the top bit (CLS) or leading zeros (CLZ).
      uint64_t top = (a >> (bits - 1)) & 1, want = op == FOLD_CLS ? top : 0;
      uint32_t n = 0;
      while (n < bits && ((a >> (bits - 1 - n)) & 1) == want) ++n;
      r = n;
      break;
    }
    case FOLD_POPCNT: {
      uint32_t n = 0;
      for (uint32_t i = 0; i < bits; ++i) n += (a >> i) & 1;
      r = n;
      break;
    }
    default: r = 0; break;
  }
  return uint64_t(r) & m;
}

// An IEEE float lane of class 1, 2 or 3 as a double (exact for all three).
double float_value(uint64_t v, uint32_t size) {
  if (size == 3) {
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  if (size == 2) {
    uint32_t w = uint32_t(v);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
  uint32_t sign = (v >> 15) & 1, e = (v >> 10) & 31, f = v & 1023;
  double d = e == 31 ? (f ? std::nan("") : HUGE_VAL) : e == 0 ? std::ldexp(double(f), -24) : std::ldexp(double(f | 1024), int(e) - 25);
  return sign ? -d : d;
}

// A float compare of the compare opcodes 128-132 (equal, not equal or
// unordered, less, less or equal, ordered): all ones of the lane when it
// holds; a NaN is unordered, and the zeros are equal.
uint64_t float_compare(int op, uint32_t size, uint64_t a, uint64_t b) {
  double x = float_value(a, size), y = float_value(b, size);
  bool ordered = !std::isnan(x) && !std::isnan(y), t = false;
  switch (op) {
    case 128: t = ordered && x == y; break;
    case 129: t = !(ordered && x == y); break;
    case 130: t = ordered && x < y; break;
    case 131: t = ordered && x <= y; break;
    default: t = ordered; break;
  }
  return t ? size_mask(size) : 0;
}

// Float lanes through the bit-exact float library (checked against MPFR):
// addition and multiplication rounded to nearest even, the library's NaN.
uint64_t float_add(uint32_t size, uint64_t a, uint64_t b) {
  return size == 1   ? f16_add(uint16_t(a), uint16_t(b), 3, 0)
         : size == 2 ? f32_add(uint32_t(a), uint32_t(b), 3, 0)
                     : f64_add(a, b, 3, 0);
}
uint64_t float_mul(uint32_t size, uint64_t a, uint64_t b) {
  return size == 1   ? f16_mul(uint16_t(a), uint16_t(b), 3, 0)
         : size == 2 ? f32_mul(uint32_t(a), uint32_t(b), 3, 0)
                     : f64_mul(a, b, 3, 0);
}

bool float_is_nan(uint64_t v, uint32_t size) { return std::isnan(float_value(v, size)); }

// One lane of the float two-source operations other than the reciprocal:
// sums, products (FMULN: a zero wins over an infinity or a NaN), and the
// minimum and maximum forms, which return one operand's pattern unchanged.
bool float_lane(int op, uint32_t size, uint64_t a, uint64_t b, uint64_t *out) {
  uint64_t sign = 1ull << ((8u << size) - 1), mag = sign - 1;
  a &= size_mask(size), b &= size_mask(size);
  bool na = float_is_nan(a, size), nb = float_is_nan(b, size);
  auto lt = [&](uint64_t x, uint64_t y) { return float_value(x, size) < float_value(y, size); };
  switch (op) {
    case FOLD_FADD: *out = float_add(size, a, b); return true;
    case FOLD_FMUL: *out = float_mul(size, a, b); return true;
    case FOLD_FMULN: {
      bool za = (a & mag) == 0, zb = (b & mag) == 0;
      bool ia = std::isinf(float_value(a, size)), ib = std::isinf(float_value(b, size));
      *out = na && zb ? b : za && nb ? a : (za && ib) || (ia && zb) ? (a ^ b) & sign : float_mul(size, a, b);
      return true;
    }
    case FOLD_FMAX: case FOLD_FMIN: case FOLD_FABSMAX: case FOLD_FABSMIN:
    case FOLD_FMAX_NAN: case FOLD_FMIN_NAN: case FOLD_FABSMAX_NAN: case FOLD_FABSMIN_NAN: {
      bool keep_nan = op == FOLD_FMAX_NAN || op == FOLD_FMIN_NAN || op == FOLD_FABSMAX_NAN || op == FOLD_FABSMIN_NAN;
      if (na || nb) {
        *out = na ? (keep_nan ? a : b) : (keep_nan ? b : a);
        return true;
      }
      switch (op) {
        case FOLD_FMAX: case FOLD_FMAX_NAN: *out = lt(a, b) ? b : a; break;
        case FOLD_FMIN: case FOLD_FMIN_NAN: *out = lt(a, b) ? a : b; break;
        case FOLD_FABSMAX: case FOLD_FABSMAX_NAN: *out = lt(b & mag, a & mag) ? a : b; break;
        default: *out = lt(a & mag, b & mag) ? a : b; break;
      }
      return true;
    }
    default: return false;
  }
}

// The dot product of opcodes 60 and 62 as the compiler's folding defines
// it: from +0, each lane's rounded product added in lane order, each sum
// rounded to nearest even.
uint64_t float_dot(uint32_t size, uint32_t lanes, const uint64_t *a, const uint64_t *b) {
  uint64_t s = 0;
  for (uint32_t i = 0; i < lanes; ++i) s = float_add(size, s, float_mul(size, a[i], b[i]));
  return s;
}

// One lane of an operation at `size` (1 or 2); false with the reason when
// the model has no meaning for it.
bool evaluate(const op_info &o, uint32_t op, uint32_t size, uint64_t a, uint64_t b, uint64_t c, uint64_t *out,
              std::string *why) {
  uint64_t m = size_mask(size);
  uint32_t bits = 8u << size;
  switch (o.kind) {
    case K_FLOAT2:
      if (o.sub == FOLD_FRCP) {
        // The special-function unit's reciprocal: one table step; the unit
        // has no 16-bit form.
        if (size == 1) {
          *why = "opcode " + std::to_string(op) + " at size 1";
          return false;
        }
        *out = size == 2 ? sim_sfu::rcp(uint32_t(a)) : sim_sfu::rcp64(a);
        return true;
      }
      if (!float_lane(o.sub, size, a, b, out)) {
        *why = "opcode " + std::to_string(op) + " at size " + std::to_string(size);
        return false;
      }
      return true;
    case K_INT2: *out = int_lane(o.sub, bits, a, b); return true;
    case K_FMOVE:
    case K_IMOVE: *out = b & m; return true;
    case K_IADD: *out = (a + b) & m; return true;
    case K_IADD2: *out = (2 * a + b) & m; return true;
    case K_ISUB: *out = (a - b) & m; return true;
    case K_IMUL: *out = (a * b) & m; return true;
    case K_LOGIC: {
      // AND, OR, NAND, NOR, ANDN, ORN, XOR, XNOR
      static const int kLogic[8] = {0, 1, 2, 3, 4, 5, 6, 7};
      uint64_t r = 0;
      switch (kLogic[o.sub]) {
        case 0: r = a & b; break;
        case 1: r = a | b; break;
        case 2: r = ~(a & b); break;
        case 3: r = ~(a | b); break;
        case 4: r = a & ~b; break;
        case 5: r = a | ~b; break;
        case 6: r = a ^ b; break;
        default: r = ~(a ^ b); break;
      }
      *out = r & m;
      return true;
    }
    case K_ROUND:
      *out = size == 1   ? f16_round_to_int(uint16_t(a), o.sub)
             : size == 2 ? f32_round_to_int(uint32_t(a), o.sub)
                         : f64_round_to_int(a, o.sub);
      return true;
    case K_FCMP: *out = float_compare(o.sub, size, a, b); return true;
    case K_FMA:
      // a, b: the two factors; c: the addend.
      *out = size == 1   ? f16_fma(uint16_t(a), uint16_t(b), uint16_t(c), o.sub, 0, 0)
             : size == 2 ? f32_fma(uint32_t(a), uint32_t(b), uint32_t(c), o.sub, 0, 0)
                         : f64_fma(a, b, c, o.sub, 0, 0);
      return true;
    case K_ICMP: {
      int64_t sa = int64_t(sign_extend(a, bits)), sb = int64_t(sign_extend(b, bits));
      uint64_t ua = a & m, ub = b & m;
      bool t = false;
      switch (o.sub) {
        case 160: t = ua == ub; break;
        case 161: t = ua != ub; break;
        case 162: t = ua < ub; break;
        case 163: t = ua <= ub; break;
        case 164: t = sa < sb; break;
        default: t = sa <= sb; break;
      }
      *out = t ? m : 0;
      return true;
    }
    case K_MUX: *out = ((c & a) | (~c & b)) & m; return true;
    case K_SFU: {
      if (size != 2) {
        *why = "special function " + std::to_string(op) + " at size " + std::to_string(size);
        return false;
      }
      switch (o.sub) {
        case VLUT_RCP: *out = sim_sfu::rcp(uint32_t(a)); return true;
        case VLUT_RSQ: *out = sim_sfu::rsqrt(uint32_t(a)); return true;
        case VLUT_SQRT_FAST: *out = sim_sfu::sqrt(uint32_t(a)); return true;
        case VLUT_EXP2: *out = sim_sfu::exp2(uint32_t(a)); return true;
        case VLUT_LOG2: *out = sim_sfu::log2(uint32_t(a)); return true;
        case VLUT_CBRT: *out = sim_sfu::cbrt(uint32_t(a)); return true;
        default: break;
      }
      // Sine and cosine of pi x: the compiler's emulation of the unit.
      uint32_t x[4] = {uint32_t(a), 0, 0, 0}, y[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
      if (vlut_eval(o.sub, x, y, r, 3) != VLUT_OK) {
        *why = "special function " + std::to_string(op) + " refused";
        return false;
      }
      *out = r[0];
      return true;
    }
    default: *why = "opcode " + std::to_string(op); return false;
  }
}

// Conversions take the source size from the operand and give the
// destination size.
bool convert(const op_info &o, uint32_t from, uint32_t to, uint64_t a, uint64_t *out, std::string *why) {
  unsigned mode = conversion_mode(o.sub);
  if (o.kind == K_F2I) {
    if (to != 2 && to != 1) return *why = "conversion size", false;
    if (from == 1 && to == 1) {
      *out = o.is_unsigned ? f16_to_u16(uint16_t(a), mode) : f16_to_i16(uint16_t(a), mode);
      return true;
    }
    uint64_t x = from == 1 ? f16_to_f32(uint16_t(a)) : a;
    uint32_t v = o.is_unsigned ? f32_to_u32(uint32_t(x), mode) : f32_to_i32(uint32_t(x), mode);
    if (to == 1) {
      // Saturated again at the narrower width.
      int64_t sv = int32_t(v);
      v = o.is_unsigned ? (v > 0xffff ? 0xffff : v) : uint32_t(sv < -32768 ? -32768 : sv > 32767 ? 32767 : sv) & 0xffff;
    }
    *out = v;
    return true;
  }
  uint64_t x = from == 1 ? (o.is_unsigned ? a & 0xffff : sign_extend(a, 16) & 0xffffffff) : a;
  uint32_t f = o.is_unsigned ? u32_to_f32(uint32_t(x), mode) : i32_to_f32(uint32_t(x), mode);
  *out = to == 2 ? f : f32_to_f16(f, mode);
  return true;
}

uint64_t float_clamp(uint64_t v, uint32_t size, uint32_t omod) {
  if (!omod) return v;
  uint64_t zero = 0, one = size == 1 ? 0x3c00 : size == 2 ? 0x3f800000 : 0x3ff0000000000000ull,
           minus = size == 1 ? 0xbc00 : size == 2 ? 0xbf800000 : 0xbff0000000000000ull;
  auto lo = [&](uint64_t x, uint64_t l) -> uint64_t {
    return size == 1 ? f16_max(uint16_t(x), uint16_t(l)) : size == 2 ? f32_max(uint32_t(x), uint32_t(l)) : f64_max(x, l);
  };
  auto hi = [&](uint64_t x, uint64_t h) -> uint64_t {
    return size == 1 ? f16_min(uint16_t(x), uint16_t(h)) : size == 2 ? f32_min(uint32_t(x), uint32_t(h)) : f64_min(x, h);
  };
  switch (omod) {
    case 1: return lo(v, zero);
    case 2: return hi(lo(v, minus), one);
    default: return hi(lo(v, zero), one);
  }
}

// A result of `from` bytes class narrowed to `to` by the output modifier.
uint64_t narrow(const op_info &o, uint64_t v, uint32_t from, uint32_t to, uint32_t omod) {
  if (from == to) return v;
  if (o.dest_float()) return float_narrow(v, from, to);
  uint32_t bits = 8u << from, nb = 8u << to;
  int64_t s = int64_t(sign_extend(v, bits));
  uint64_t u = v & size_mask(from);
  switch (omod) {
    case 0: {
      int64_t lo = -(int64_t(1) << (nb - 1)), hi = (int64_t(1) << (nb - 1)) - 1;
      return uint64_t(s < lo ? lo : s > hi ? hi : s) & size_mask(to);
    }
    case 1: return (u > size_mask(to) ? size_mask(to) : u);
    case 2: return u & size_mask(to);
    default: return (u >> (bits - nb)) & size_mask(to);
  }
}

void write_dest(machine &m, uint32_t unit, uint32_t code, bool scalar_forward, const reg128 &value,
                const bool byte_written[16], uint32_t size) {
  reg128 *d = nullptr;
  if (scalar_forward || code == 31) {
    return;
  } else if (code <= 25) {
    d = &m.r[code];
    if (code == 0) m.colour_size = size;
  } else if (code >= 26 && code <= 29) {
    d = &m.temp[code - 26];
  } else {
    return;
  }
  for (uint32_t i = 0; i < 16; ++i)
    if (byte_written[i]) d->b[i] = value.b[i];
}

// The sub-instruction result a dual-unit instruction reads as its third
// operand (V0 for the vector forms, S0 for the scalar ones).
bool third_operand(machine &m, uint32_t partner, uint32_t lanes, uint32_t size, uint64_t lane[8], std::string *why) {
  if (!m.forwarded[partner]) {
    *why = "a dual-unit instruction without its partner";
    return false;
  }
  if (lanes == 1) {
    // A scalar partner: its one result, wherever it went.
    lane[0] = m.forward[partner].get(m.forward_at[partner], 1u << size);
    return true;
  }
  for (uint32_t i = 0; i < lanes; ++i) lane[i] = m.forward[partner].get(i << size, 1u << size);
  return true;
}

struct pending_write {
  uint32_t unit, code;
  bool scalar_forward;
  reg128 value;
  bool bytes[16];
  uint32_t size;
};

// The truth of a reduction over `lanes` lane pairs.
bool reduce(const op_info &o, uint32_t size, uint32_t lanes, const uint64_t *a, const uint64_t *b, uint64_t *out,
            std::string *why) {
  bool any = o.is_float ? o.sub >= 144 : o.sub >= 176;
  uint32_t base = o.is_float ? (any ? 144 : 136) : (any ? 176 : 168);
  op_info lane_op;
  lane_op.is_float = o.is_float;
  if (o.is_float) {
    static const int kFloat[5] = {128, 129, 130, 131, 132};  // eq, ne, lt, le, ord
    lane_op.kind = K_FCMP, lane_op.sub = kFloat[o.sub - base];
  } else {
    static const int kInt[6] = {160, 161, 162, 163, 164, 165};  // eq, ne, ult, ule, slt, sle
    lane_op.kind = K_ICMP, lane_op.sub = kInt[o.sub - base];
  }
  bool result = !any;
  for (uint32_t i = 0; i < lanes; ++i) {
    uint64_t t = 0;
    if (!evaluate(lane_op, lane_op.sub, size, a[i], b[i], 0, &t, why)) return false;
    result = any ? (result || t) : (result && t);
  }
  *out = result ? size_mask(size) : 0;
  return true;
}

// An 8-bit vector instruction: its sources are addressed as 16-bit lanes,
// each holding two of its byte lanes; integer operations only.
bool run_vector8(machine &m, const decoded_unit &u, const op_info &o, uint32_t unit, pending_write *w,
                 std::string *why) {
  if (o.is_float || o.kind == K_MUX || o.kind == K_REDUCE || u.dest_mode != 2) {
    *why = "8-bit vector opcode " + std::to_string(u.opcode_low);
    return false;
  }
  bool unary_b = o.kind == K_IMOVE;
  bool needs_b = !(o.kind == K_INT2 && (o.sub == FOLD_CLZ || o.sub == FOLD_CLS || o.sub == FOLD_POPCNT));
  uint64_t halves[2][8] = {};
  if (!unary_b && !vector_source(m, u, 0, o, 1, halves[0], why)) return false;
  if ((unary_b || needs_b) && !vector_source(m, u, 1, o, 1, halves[1], why)) return false;
  w->unit = unit;
  w->code = u.regs.dest;
  w->scalar_forward = false;
  w->size = 0;
  std::memset(w->bytes, 0, sizeof w->bytes);
  for (uint32_t j = 0; j < 16; ++j) {
    uint64_t a = (halves[0][j >> 1] >> (8 * (j & 1))) & 0xff, b = (halves[1][j >> 1] >> (8 * (j & 1))) & 0xff, r = 0;
    if (!evaluate(o, u.opcode_low, 0, a, b, 0, &r, why)) return false;
    w->value.b[j] = uint8_t(r);
  }
  for (uint32_t h = 0; h < 8; ++h)
    if (u.write_mask & (1u << h)) w->bytes[2 * h] = w->bytes[2 * h + 1] = true;
  return true;
}

// One source of a 64-bit vector instruction, two lanes. A 64-bit operand
// (mode 0) names a pair of 32-bit positions per lane; an operand one class
// narrower (mode 4 or 5: the low or high eight bytes) names a pair of
// 16-bit positions per lane there, widened as floats or by its modifier.
bool source64(machine &m, const decoded_unit &u, uint32_t k, const op_info &o, uint64_t lane[2], std::string *why) {
  if (k == 1 && u.regs.inline_flag) {
    uint32_t c = u.inline_bits_0_7 | (u.inline_bits_8_10 << 8) | (u.regs.source1 << 11);
    lane[0] = lane[1] = o.is_float ? float_widen(c, 1, 3) : sign_extend(c, 16);
    return true;
  }
  const decoded_vector_source &src = u.sources[k];
  reg128 r;
  if (!source_register(m, k == 0 ? u.regs.source0 : u.regs.source1, &r, why)) return false;
  uint32_t sw[4];
  for (uint32_t i = 0; i < 4; ++i) sw[i] = (src.swizzle >> (2 * i)) & 3;
  if (src.mode == 0) {
    for (uint32_t j = 0; j < 2; ++j) lane[j] = r.get(4 * sw[2 * j], 4) | (r.get(4 * sw[2 * j + 1], 4) << 32);
  } else if (src.mode == 4 || src.mode == 5) {
    uint32_t base = src.mode == 5 ? 8 : 0;
    for (uint32_t j = 0; j < 2; ++j) {
      uint64_t v = r.get(base + 2 * sw[2 * j], 2) | (r.get(base + 2 * sw[2 * j + 1], 2) << 16);
      lane[j] = o.is_float ? float_widen(v, 2, 3) : int_widen(v, 2, 3, src.modifier);
    }
  } else {
    *why = "64-bit source mode " + std::to_string(src.mode);
    return false;
  }
  if (o.is_float)
    for (uint32_t j = 0; j < 2; ++j) lane[j] = float_modify(lane[j], 3, src.modifier);
  return true;
}

// A 64-bit vector instruction: two lanes of doubles or 64-bit integers,
// written whole or narrowed to 32 bits into one half of the destination.
bool run_vector64(machine &m, const decoded_unit &u, const op_info &o, uint32_t unit, pending_write *w,
                  std::string *why) {
  bool supported = o.kind == K_IMOVE || o.kind == K_FMOVE || o.kind == K_IADD || o.kind == K_IADD2 || o.kind == K_ISUB ||
                   o.kind == K_IMUL || o.kind == K_LOGIC || o.kind == K_INT2 || o.kind == K_FLOAT2 ||
                   o.kind == K_FMA || o.kind == K_ROUND || o.kind == K_FCMP || o.kind == K_ICMP ||
                   o.kind == K_F2I || o.kind == K_I2F;
  if (!supported) {
    *why = "64-bit vector opcode " + std::to_string(u.opcode_low);
    return false;
  }
  bool unary_b = o.kind == K_FMOVE || o.kind == K_IMOVE;
  bool needs_b = !(o.kind == K_ROUND || o.kind == K_F2I || o.kind == K_I2F ||
                   (o.kind == K_FLOAT2 && o.sub == FOLD_FRCP) ||
                   (o.kind == K_INT2 && (o.sub == FOLD_CLZ || o.sub == FOLD_CLS || o.sub == FOLD_POPCNT)));
  uint64_t a[2] = {}, b[2] = {}, r[2] = {};
  if (!unary_b && !source64(m, u, 0, o, a, why)) return false;
  if ((unary_b || needs_b) && !source64(m, u, 1, o, b, why)) return false;
  // The 64-bit multiplies and the special functions read lane 0 of each
  // source: one result, in every lane written.
  uint32_t op = u.opcode_low;
  if ((op >= 20 && op <= 24) || op == 88 || (op >= 239 && op <= 247)) a[1] = a[0], b[1] = b[0];
  for (uint32_t j = 0; j < 2; ++j) {
    if (o.kind == K_I2F) {
      unsigned mode = conversion_mode(o.sub);
      r[j] = o.is_unsigned ? u64_to_f64(a[j], mode) : i64_to_f64(a[j], mode);
    } else if (o.kind == K_F2I) {
      unsigned mode = conversion_mode(o.sub);
      r[j] = o.is_unsigned ? f64_to_u64(a[j], mode) : f64_to_i64(a[j], mode);
    } else if (o.kind == K_FMA) {
      r[j] = f64_fma(a[0], a[1], b[0], o.sub, 0, 0);
    } else if (!evaluate(o, u.opcode_low, 3, a[j], b[j], 0, &r[j], why)) {
      return false;
    }
    if (o.dest_float()) r[j] = float_clamp(r[j], 3, u.out_modifier);
  }
  w->unit = unit;
  w->code = u.regs.dest;
  w->scalar_forward = false;
  std::memset(w->bytes, 0, sizeof w->bytes);
  if (u.dest_mode == 2) {
    w->size = 3;
    for (uint32_t j = 0; j < 2; ++j) w->value.put(8 * j, 8, r[j]);
    for (uint32_t h = 0; h < 8; ++h)
      if (u.write_mask & (1u << h)) w->bytes[2 * h] = w->bytes[2 * h + 1] = true;
  } else {
    // Narrowed to 32 bits in the low (mode 0) or high (mode 1) eight
    // bytes, the mask one bit per byte there.
    w->size = 2;
    uint32_t base = u.dest_mode == 1 ? 8 : 0;
    for (uint32_t j = 0; j < 2; ++j) w->value.put(base + 4 * j, 4, narrow(o, r[j], 3, 2, u.out_modifier));
    for (uint32_t k = 0; k < 8; ++k)
      if (u.write_mask & (1u << k)) w->bytes[base + k] = true;
  }
  return true;
}

bool run_vector(machine &m, const decoded_unit &u, uint32_t unit, pending_write *w, std::string *why) {
  op_info o = describe(u.opcode_low);
  if (o.kind == K_NONE) {
    *why = "vector opcode (low byte) " + std::to_string(u.opcode_low);
    return false;
  }
  if (u.op_size == 3) return run_vector64(m, u, o, unit, w, why);
  if (u.op_size == 0) return run_vector8(m, u, o, unit, w, why);
  uint32_t size = u.op_size, lanes = 16u >> size;
  if (size != 1 && size != 2) {
    *why = "vector op size " + std::to_string(size);
    return false;
  }
  uint64_t a[8] = {}, b[8] = {}, c[8] = {}, r[8] = {};
  bool unary_b = o.kind == K_FMOVE || o.kind == K_IMOVE;
  if (!unary_b && !vector_source(m, u, 0, o, size, a, why)) return false;
  bool needs_b = !(o.kind == K_ROUND || o.kind == K_SFU || o.kind == K_F2I || o.kind == K_I2F || o.kind == K_DOT3R ||
                   o.kind == K_REDUCE4 || (o.kind == K_SFUSTEP && o.sub >= 250 && o.sub <= 251) ||
                   (o.kind == K_FLOAT2 && o.sub == FOLD_FRCP) ||
                   (o.kind == K_INT2 && (o.sub == FOLD_CLZ || o.sub == FOLD_CLS || o.sub == FOLD_POPCNT)));
  if (needs_b && !vector_source(m, u, 1, o, size, b, why)) return false;
  // The selector: the V0 partner's lanes, or the S0 partner's one value
  // for every lane (the forms whose low bit is set).
  if (o.kind == K_MUX) {
    bool scalar = u.opcode_low & 1;
    if (!third_operand(m, scalar ? 1 : 0, scalar ? 1 : lanes, size, c, why)) return false;
    if (scalar)
      for (uint32_t i = 1; i < lanes; ++i) c[i] = c[0];
  }
  if (o.kind == K_F2I || o.kind == K_I2F) {
    // At the operation's size; a narrower destination takes the result
    // through the output modifier below.
    for (uint32_t i = 0; i < lanes; ++i)
      if (!convert(o, size, size, a[i], &r[i], why)) return false;
  } else if (o.kind == K_REDUCE) {
    // 16-bit reductions fold each half of the register on its own: lanes
    // 0-3 give lanes 0-3, lanes 4-7 give lanes 4-7; 32-bit ones fold all
    // four lanes.
    uint32_t group = size == 1 ? 4 : lanes;
    for (uint32_t g = 0; g < lanes; g += group) {
      uint64_t t = 0;
      if (!reduce(o, size, group, a + g, b + g, &t, why)) return false;
      for (uint32_t i = g; i < g + group; ++i) r[i] = t;
    }
  } else if (o.kind == K_INDEX) {
    // The first source is read whole (every lane of the register at the
    // operation's size), the index at the element width, modulo the lane
    // count.
    uint64_t d = a[b[0] & (lanes - 1)];
    for (uint32_t i = 0; i < lanes; ++i) r[i] = d;
  } else if (o.kind == K_SFUSTEP) {
    // On 32-bit words only, as the unit takes them.
    const sfu_step_info *step = nullptr;
    for (const sfu_step_info &e : kSfuSteps)
      if (int(e.op) == o.sub) step = &e;
    if (size != 2 || !step) {
      *why = "special function step " + std::to_string(u.opcode_low) + " at size " + std::to_string(size);
      return false;
    }
    uint32_t x[4] = {}, y[4] = {}, res[4] = {};
    for (uint32_t i = 0; i < step->reads_a; ++i) x[i] = uint32_t(a[i]);
    for (uint32_t i = 0; i < step->reads_b; ++i) y[i] = uint32_t(b[i]);
    // The model's own steps; the arctangent, power and sine/cosine steps
    // (and the arctangent's finishing codes) through the compiler's
    // emulation of the unit.
    if (!sim_sfu::step(step->code, x, y, res) && vlut_eval(step->code, x, y, res, 3) != VLUT_OK) {
      *why = "special function step " + std::to_string(u.opcode_low) + " refused";
      return false;
    }
    for (uint32_t i = 0; i < 4; ++i) r[i] = res[i];
  } else if (o.kind == K_REDUCE4 || o.kind == K_DOT3R) {
    // Four result lanes; at 16 bits the upper four have no meaning here
    // (for opcode 61 they are the paired form's, a different opcode).
    if (size == 1 && u.dest_mode == 2 && (u.write_mask & 0xf0)) {
      *why = "opcode " + std::to_string(u.opcode_low) + " writing 16-bit lanes 4-7";
      return false;
    }
    if (o.kind == K_REDUCE4 && size == 1) {
      uint16_t in[4] = {uint16_t(a[0]), uint16_t(a[1]), uint16_t(a[2]), uint16_t(a[3])}, res[4];
      f16_reduce4(in, res);
      for (uint32_t i = 0; i < 4; ++i) r[i] = r[i + 4] = res[i];
    } else if (o.kind == K_REDUCE4) {
      uint32_t in[4] = {uint32_t(a[0]), uint32_t(a[1]), uint32_t(a[2]), uint32_t(a[3])}, res[4];
      f32_reduce4(in, res);
      for (uint32_t i = 0; i < 4; ++i) r[i] = res[i];
    } else if (size == 1) {
      uint16_t in[3] = {uint16_t(a[0]), uint16_t(a[1]), uint16_t(a[2])}, res[4];
      f16_dot3r(in, res);
      for (uint32_t i = 0; i < 4; ++i) r[i] = r[i + 4] = res[i];
    } else {
      uint32_t in[3] = {uint32_t(a[0]), uint32_t(a[1]), uint32_t(a[2])}, res[4];
      f32_dot3r(in, res);
      for (uint32_t i = 0; i < 4; ++i) r[i] = res[i];
    }
  } else if (o.kind == K_DOT) {
    // At 16 bits each 64-bit half is a product of its own: lanes 4-7 take
    // the dot of lanes 4 on, as the back end places one in either half.
    uint64_t d = float_dot(size, uint32_t(o.sub), a, b);
    uint64_t upper = lanes == 8 ? float_dot(size, uint32_t(o.sub), a + 4, b + 4) : d;
    for (uint32_t i = 0; i < lanes; ++i) r[i] = i < 4 ? d : upper;
  } else if (o.kind == K_FMA) {
    uint64_t d = 0;
    if (!evaluate(o, u.opcode_low, size, a[0], a[1], b[0], &d, why)) return false;
    for (uint32_t i = 0; i < lanes; ++i) r[i] = d;
  } else {
    for (uint32_t i = 0; i < lanes; ++i)
      if (!evaluate(o, u.opcode_low, size, a[i], b[i], c[i], &r[i], why)) return false;
  }
  w->unit = unit;
  w->code = u.regs.dest;
  w->scalar_forward = false;
  std::memset(w->bytes, 0, sizeof w->bytes);
  uint32_t width = 1u << size;
  if (u.dest_mode == 2) {
    for (uint32_t i = 0; i < lanes; ++i) {
      uint64_t v = o.dest_float() ? float_clamp(r[i], size, u.out_modifier) : r[i];
      w->value.put(i * width, width, v);
    }
    for (uint32_t h = 0; h < 8; ++h)
      if (u.write_mask & (1u << h)) w->bytes[2 * h] = w->bytes[2 * h + 1] = true;
    w->size = size;
  } else {
    uint32_t nw = width / 2, base = u.dest_mode == 1 ? 8 : 0;
    for (uint32_t i = 0; i < lanes; ++i) {
      uint64_t v = o.dest_float() ? float_clamp(r[i], size, u.out_modifier) : r[i];
      w->value.put(base + i * nw, nw, narrow(o, v, size, size - 1, u.out_modifier));
    }
    for (uint32_t k = 0; k < 8; ++k)
      if (u.write_mask & (1u << k)) w->bytes[base + k] = true;
    w->size = size - 1;
  }
  return true;
}

bool run_scalar(machine &m, const decoded_unit &u, uint32_t unit, pending_write *w, std::string *why) {
  op_info o = describe(u.opcode_low);
  if (o.kind == K_NONE || o.kind == K_DOT || o.kind == K_DOT3R || o.kind == K_REDUCE4 || o.kind == K_SFUSTEP) {
    *why = "scalar opcode (low byte) " + std::to_string(u.opcode_low);
    return false;
  }
  uint32_t dsize = u.dest_is_32 ? 2 : 1;
  uint64_t a = 0, b = 0, c = 0, r = 0;
  uint32_t asize = 0, bsize = 0;
  bool unary_b = o.kind == K_FMOVE || o.kind == K_IMOVE;
  bool unary_a = o.kind == K_ROUND || o.kind == K_SFU || o.kind == K_F2I || o.kind == K_I2F ||
                 (o.kind == K_FLOAT2 && o.sub == FOLD_FRCP) ||
                 (o.kind == K_INT2 && (o.sub == FOLD_CLZ || o.sub == FOLD_CLS || o.sub == FOLD_POPCNT));
  // The operation's size: the widest of its register sources and its
  // destination, except that conversions and moves work at the source's.
  uint32_t size = dsize;
  uint32_t f0 = u.scalar_sources[0], f1 = u.scalar_sources[1];
  bool b_inline = u.regs.inline_flag != 0;
  if (!unary_b && (f0 & 4)) size = 2;
  if (!unary_a && !b_inline && (f1 & 4)) size = 2;
  if (o.kind == K_F2I || o.kind == K_I2F) size = (f0 & 4) ? 2 : 1;
  if (unary_b) size = b_inline ? dsize : ((f1 & 4) ? 2 : 1);
  // The field has no operation size. Keeping the high half of an integer
  // result is a narrowing from 32 bits whatever the sources' sizes: the
  // 16-bit sources widen by their modifiers (a sign-extended 16-bit value
  // keeps 0 or -1 there).
  if (!o.is_float && !o.dest_float() && dsize == 1 && u.out_modifier == 3) size = 2;
  if (!unary_b && !scalar_source(m, u, 0, o, o.kind == K_F2I || o.kind == K_I2F ? size : size, &a, &asize, why))
    return false;
  if (!unary_a && !scalar_source(m, u, 1, o, size, &b, &bsize, why)) return false;
  if (o.kind == K_MUX) {
    uint64_t lane[8];
    if (!third_operand(m, 1, 1, size, lane, why)) return false;
    c = lane[0];
  }
  uint32_t rsize = size;
  if (o.kind == K_REDUCE) {
    // In a scalar unit: the two 16-bit halves of 32-bit operands.
    uint64_t x[2] = {a & 0xffff, a >> 16}, y[2] = {b & 0xffff, b >> 16};
    uint64_t t = 0;
    if (!reduce(o, 1, size == 2 ? 2 : 1, x, y, &t, why)) return false;
    r = t ? size_mask(dsize) : 0;
    rsize = dsize;
  } else if (o.kind == K_F2I || o.kind == K_I2F) {
    if (!convert(o, size, dsize, a, &r, why)) return false;
    rsize = dsize;
  } else if (!evaluate(o, u.opcode_low, size, a, b, c, &r, why)) {
    return false;
  }
  if (o.dest_float()) r = float_clamp(r, rsize, u.out_modifier);
  if (unary_b && o.kind == K_FMOVE && rsize != dsize) r = rsize < dsize ? float_widen(r, rsize, dsize) : float_narrow(r, rsize, dsize);
  // A widening move extends its source as the source's modifier says; a
  // narrowing one keeps the low half unless its modifier picks another
  // narrowing (the high half, or a saturation).
  else if (unary_b && rsize != dsize)
    r = rsize < dsize ? int_widen(r, rsize, dsize, b_inline ? 0 : f1 & 3)
                      : u.out_modifier ? narrow(o, r, rsize, dsize, u.out_modifier) : r & size_mask(dsize);
  else if (rsize > dsize) r = narrow(o, r, rsize, dsize, u.out_modifier);
  else if (rsize < dsize) r = o.dest_float() ? float_widen(r, rsize, dsize) : int_widen(r, rsize, dsize, o.is_unsigned);
  w->unit = unit;
  w->code = u.regs.dest;
  w->scalar_forward = u.regs.dest == 31 && u.component == 6;
  std::memset(w->bytes, 0, sizeof w->bytes);
  uint32_t at = w->scalar_forward ? 0 : 2 * u.component;
  w->value.put(at, 1u << dsize, r);
  for (uint32_t i = 0; i < (1u << dsize); ++i) w->bytes[at + i] = at + i < 16;
  w->size = dsize;
  return true;
}


// One invocation's state outside the register file.
struct invocation {
  const sim_program *program;
  ir_module *module;
  vornoc_sim_values::sim_memory memory;
  // Inputs and outputs by slot of 16 bytes, with the element size class
  // their bytes are held at.
  std::map<uint64_t, std::pair<uint32_t, std::vector<uint8_t>>> inputs[2], outputs;
  // Uniform buffers by number: 0 the default uniforms, then the blocks.
  std::map<uint64_t, std::vector<uint8_t>> uniforms;
  // Storage buffers by the high word of the addresses the model gives them.
  std::map<uint64_t, std::vector<uint8_t> *> buffers;
  // Those of them the values sized (the storage blocks): an access past
  // their end is refused, where the model's own memories grow.
  std::set<uint64_t> sized;
  std::vector<uint8_t> shared, stack, spill, code;
  std::vector<std::vector<uint8_t>> counters;  // atomic counter buffers by binding
  // The images of VALUES by unit; each one's texels are also a buffer, at
  // the address image_address gives, for image atomics and for the code
  // that addresses texels itself.
  std::map<uint64_t, vornoc_values::image_values> images;
  std::vector<std::pair<reg128, uint32_t>> colours;  // by writeout, with the element size
  // The depth the last writeout carried (register 1, bytes 0-3).
  bool has_depth = false;
  uint32_t depth = 0;
  bool discarded = false;  // a discard was taken: the fragment has no outputs
  std::map<uint64_t, vornoc_values::texture_image> textures;  // by unit
};

const uint64_t kSharedBase = 0x100000ull << 32, kStackBase = 0x100001ull << 32;
// The spill slots lie below their base: it starts far into its memory.
const uint64_t kSpillBase = (0x100002ull << 32) + 0x10000;

uint64_t bits_of(uint64_t raw, uint32_t at, uint32_t width) { return (raw >> at) & ((1ull << width) - 1); }

// The 32-bit value an address operand names (code of 5 bits: lane in bits
// 0-1, address register in bits 2-4); 0 for the unused code.
bool address_value(machine &m, uint32_t code, uint64_t *value, std::string *why, bool wide = false) {
  if (code == 30) {
    *value = 0;
    return true;
  }
  uint32_t reg = code >> 2, lane = code & 3;
  if (reg == 0 || reg == 1) {
    *value = m.temp[reg].get(4 * lane, wide ? 8 : 4);
    return true;
  }
  // The bases of the invocation's own memory (lane 0) and of the work
  // group's shared memory (lane 2, the second 64-bit lane).
  if (reg == 3 && (lane == 0 || lane == 2)) {
    *value = lane == 0 ? kStackBase : kSharedBase;
    return true;
  }
  // The program counter, for the constant data behind the code, and the
  // spill base, the second 32-bit lane of its register pair.
  if (reg == 2 && (lane == 0 || lane == 2)) {
    *value = lane == 0 ? m.pc : kSpillBase;
    return true;
  }
  // The work-item ids of the one invocation the model runs, and zero.
  if (reg >= 4) {
    *value = 0;
    return true;
  }
  *why = "address register " + std::to_string(reg);
  return false;
}

// A float element of `from` class converted to `to`.
uint64_t element_convert(uint64_t v, uint32_t from, uint32_t to) {
  if (from == to) return v;
  if (from == 1 && to == 2) return f16_to_f32(uint16_t(v));
  if (from == 2 && to == 1) return f32_to_f16(uint32_t(v), 3);
  return v;
}

void write_words(machine &m, uint32_t dest, uint32_t mask, const uint32_t words[4]) {
  reg128 *d = dest <= 25 ? &m.r[dest] : (dest >= 26 && dest <= 29) ? &m.temp[dest - 26] : nullptr;
  if (!d) return;
  for (uint32_t i = 0; i < 4; ++i)
    if (mask & (1u << i)) d->put(4 * i, 4, words[i]);
}

// The address of a slot whose operand 0 is a base and operand 1 an index
// (64-bit, or a 32-bit index extended by the code) scaled by the scale of
// the address, plus an 18-bit offset.
bool indexed_address(machine &m, uint64_t raw, uint64_t *address, std::string *why) {
  uint64_t first = 0, second = 0;
  uint32_t ext = uint32_t(bits_of(raw, 31, 2));
  if (!address_value(m, uint32_t(bits_of(raw, 25, 5)), &first, why, bits_of(raw, 30, 1))) return false;
  if (!address_value(m, uint32_t(bits_of(raw, 33, 5)), &second, why, ext == 1)) return false;
  if (ext == 3) second = uint64_t(int64_t(int32_t(uint32_t(second))));
  *address = first + (second << bits_of(raw, 38, 4)) + sign_extend(bits_of(raw, 42, 18), 18);
  return true;
}

bool buffer_of(invocation &inv, uint64_t address, std::vector<uint8_t> **bytes, std::string *why) {
  auto found = inv.buffers.find(address >> 32);
  if (found == inv.buffers.end()) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%llx", (unsigned long long)address);
    *why = std::string("a memory access at ") + text + ", which no buffer holds";
    return false;
  }
  *bytes = found->second;
  return true;
}

// Whether `size` bytes at `address` lie in the buffer that holds it; a
// buffer the model owns grows to hold a store.
bool within(invocation &inv, uint64_t address, uint64_t size, bool store, const char *what, std::string *why) {
  std::vector<uint8_t> &bytes = *inv.buffers[address >> 32];
  uint64_t at = address & 0xffffffffu;
  if (at + size <= bytes.size()) return true;
  if (!inv.sized.count(address >> 32)) {
    if (store) bytes.resize(at + size, 0);
    return true;
  }
  char text[64];
  std::snprintf(text, sizeof text, "0x%llx", (unsigned long long)address);
  *why = std::string(what) + " at " + text + ", past the " + std::to_string(bytes.size()) +
         " bytes of storage buffer " + std::to_string((address >> 32) - 1);
  return false;
}

// The read-modify-write operations: the old value of the 32-bit or 64-bit
// location goes to the destination, the new one to memory. The model runs
// one invocation at a time, so nothing comes between the read and the write.
bool run_atomic(machine &m, invocation &inv, uint64_t raw, std::string *why) {
  uint32_t byte = uint32_t(bits_of(raw, 0, 8));
  bool wide = byte & 1;
  uint32_t op = byte & 0xFE;
  bool swap = op == 0x64;
  if (op > 0x64 || (op & 3)) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    *why = std::string("atomic opcode byte ") + text + ", which no operation selects";
    return false;
  }
  uint32_t dest = uint32_t(bits_of(raw, 8, 5)), mask = uint32_t(bits_of(raw, 13, 4));
  // One value: one word, or an aligned pair of words for 64 bits.
  if (wide ? (mask != 0 && mask != 3 && mask != 12) : (mask & (mask - 1)) != 0) {
    *why = "an atomic result in words " + std::to_string(mask) + " of its register";
    return false;
  }
  uint64_t address = 0, data = 0, compare = 0;
  if (swap) {
    // Operand 0 the whole address, operand 1 the compared value, no index.
    if (!address_value(m, uint32_t(bits_of(raw, 25, 5)), &address, why, bits_of(raw, 30, 1))) return false;
    address += sign_extend(bits_of(raw, 42, 18), 18);
    if (!address_value(m, uint32_t(bits_of(raw, 33, 5)), &compare, why, wide)) return false;
  } else if (!indexed_address(m, raw, &address, why)) {
    return false;
  }
  if (!address_value(m, uint32_t(bits_of(raw, 17, 5)), &data, why, wide)) return false;
  std::vector<uint8_t> *held = nullptr;
  if (!buffer_of(inv, address, &held, why)) return false;
  std::vector<uint8_t> &bytes = *held;
  uint64_t at = address & 0xffffffffu;
  uint32_t width = wide ? 8 : 4, bits = 8 * width;
  uint64_t mask_bits = wide ? ~0ull : 0xffffffffull;
  if (!within(inv, address, width, true, "an atomic", why)) return false;
  uint64_t old = 0;
  for (uint32_t k = 0; k < width; ++k) old |= uint64_t(at + k < bytes.size() ? bytes[at + k] : 0) << (8 * k);
  data &= mask_bits;
  compare &= mask_bits;
  int64_t sold = int64_t(sign_extend(old, bits)), sdata = int64_t(sign_extend(data, bits));
  uint64_t value = 0;
  switch (op) {
    case 0x40: value = old + data; break;
    case 0x44: value = old & data; break;
    case 0x48: value = old | data; break;
    case 0x4C: value = old ^ data; break;
    case 0x50: value = sold < sdata ? old : data; break;
    case 0x54: value = old < data ? old : data; break;
    case 0x58: value = sold > sdata ? old : data; break;
    case 0x5C: value = old > data ? old : data; break;
    case 0x60: value = data; break;
    case 0x64: value = old == compare ? data : old; break;
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "0x%02x", byte);
      *why = std::string("atomic opcode byte ") + text + ", which no operation selects";
      return false;
    }
  }
  for (uint32_t k = 0; k < width; ++k) bytes[at + k] = uint8_t(value >> (8 * k));
  uint32_t words[4];
  for (uint32_t i = 0; i < 4; ++i) words[i] = uint32_t(wide && (i & 1) ? old >> 32 : old);
  write_words(m, dest, mask, words);
  return true;
}

const uint64_t kImageBase = 0x100020ull << 32;
uint64_t image_address(uint64_t unit) { return kImageBase + (unit << 32); }

// The image unit and the texel coordinates of a texel access (operand 0 the
// unit, a register or the offset; operand 1 the packed coordinates), and
// the image bound there, null for none.
bool image_operands(machine &m, invocation &inv, uint64_t raw, vornoc_values::image_values **image, int64_t *x,
                    int64_t *y, std::string *why) {
  uint64_t unit = 0, coordinates = 0;
  if (!address_value(m, uint32_t(bits_of(raw, 33, 5)), &unit, why) ||
      !address_value(m, uint32_t(bits_of(raw, 25, 5)), &coordinates, why, bits_of(raw, 30, 1)))
    return false;
  unit = (unit + bits_of(raw, 51, 9)) & 0xffff;
  auto found = inv.images.find(unit);
  *image = found == inv.images.end() ? nullptr : &found->second;
  vornoc_values::unpack_image_coordinates(coordinates, x, y);
  return true;
}

// Texel loads (bytes 0xB4, 0xB6, 0xB7: float, unsigned, signed) and texel
// stores (0xD8, 0xD9 for 16-bit floats, 0xDA, 0xDB) of the image unit, on
// the images of VALUES: a load outside the image or on an unbound unit gives
// {0, 0, 0, 1} in its kind, a store there writes nothing. The 16-bit float
// load (0xB5) is refused.
bool run_image_slot(machine &m, invocation &inv, uint32_t byte, uint64_t raw, std::string *why) {
  vornoc_values::image_values *image = nullptr;
  int64_t x = 0, y = 0;
  if (!image_operands(m, inv, raw, &image, &x, &y, why)) return false;
  if (byte == 0xB5) {
    *why = "a 16-bit texel load";
    return false;
  }
  uint32_t sw[4];
  for (uint32_t i = 0; i < 4; ++i) sw[i] = uint32_t(bits_of(raw, 17 + 2 * i, 2));
  if (byte >= 0xD8) {
    uint32_t bank = uint32_t(bits_of(raw, 8, 3));
    if (bank > 1 && bank != 7) {
      *why = "a texel store of a value outside the temporaries";
      return false;
    }
    // The data by the swizzle's words; 16-bit floats two to a word, widened.
    uint32_t data[4] = {};
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t word = bank == 7 ? 0 : uint32_t(m.temp[bank].get(4 * sw[byte == 0xD9 ? i / 2 : i], 4));
      data[i] = byte == 0xD9 ? f16_to_f32(uint16_t(word >> (16 * (i % 2)))) : word;
    }
    vornoc_values::image_store(image, image ? &image->texels : nullptr, x, y, data);
    return true;
  }
  uint32_t dest = uint32_t(bits_of(raw, 8, 5)), mask = uint32_t(bits_of(raw, 13, 4));
  uint32_t texel[4], words[4];
  vornoc_values::image_load(image, image ? &image->texels : nullptr, x, y, byte == 0xB4, texel);
  for (uint32_t i = 0; i < 4; ++i) words[i] = texel[sw[i]];
  write_words(m, dest, mask, words);
  return true;
}

// The texel address of an image atomic (byte 0x0D): the 64-bit address, its
// low word at swizzle 0, its high word at 1. Outside the image or on an
// unbound unit the atomic has no defined result: refused.
bool run_texel_address(machine &m, invocation &inv, uint64_t raw, std::string *why) {
  vornoc_values::image_values *image = nullptr;
  int64_t x = 0, y = 0;
  uint64_t byte = 0;
  if (!image_operands(m, inv, raw, &image, &x, &y, why)) return false;
  if (!image || !image->at(x, y, &byte)) {
    *why = "an image atomic outside the image or on an unbound unit, which has no defined result";
    return false;
  }
  uint64_t address = 0;
  for (const auto &[unit, held] : inv.images)
    if (&held == image) address = image_address(unit) + byte;
  uint32_t dest = uint32_t(bits_of(raw, 8, 5)), mask = uint32_t(bits_of(raw, 13, 4)), words[4] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t sw = uint32_t(bits_of(raw, 17 + 2 * i, 2));
    if (!(mask & (1u << i))) continue;
    if (sw > 1) {
      *why = "a texel address read into word " + std::to_string(i) + " from word " + std::to_string(sw);
      return false;
    }
    words[i] = uint32_t(sw ? address >> 32 : address);
  }
  write_words(m, dest, mask, words);
  return true;
}

// Loads of the special space (bytes 0x9C, 0x9E, 0x9F: float, unsigned,
// signed 32-bit words): the word numbered by the 9-bit offset, then on by
// the swizzle, from the one-pixel single-sample draw. With an address
// register, or at a number below 96 (the tile buffer), they are refused.
bool run_special_slot(machine &m, uint32_t byte, uint64_t raw, std::string *why) {
  if (bits_of(raw, 33, 5) != 30) {
    *why = "a special-space load with an address register";
    return false;
  }
  uint64_t first = bits_of(raw, 51, 9);
  if (first < 96) {
    *why = "a tile buffer read";
    return false;
  }
  uint32_t dest = uint32_t(bits_of(raw, 8, 5)), mask = uint32_t(bits_of(raw, 13, 4)), words[4] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(mask & (1u << i))) continue;
    uint64_t number = first + bits_of(raw, 17 + 2 * i, 2);
    bool found = false;
    for (const auto &word : vornoc_values::kDrawSpecialWords)
      if (word[0] == number) words[i] = uint32_t(word[1]), found = true;
    if (!found) {
      *why = "a load of special word " + std::to_string(number);
      return false;
    }
  }
  (void)byte;
  write_words(m, dest, mask, words);
  return true;
}

// The coordinate transforms of the load/store unit (bytes 0x0E cube map,
// 0x12 and 0x13 projective divides by the third and the fourth lane): the
// source a temporary by its swizzle (bits 17-24, register code at 27-29),
// bit 30 set for 32-bit lanes.
bool run_coordinate_slot(machine &m, uint32_t byte, uint32_t dest, uint32_t mask, const uint32_t sw[4], uint64_t raw,
                         std::string *why) {
  uint32_t reg = uint32_t(bits_of(raw, 27, 3));
  bool wide = bits_of(raw, 30, 1);
  if (reg > 1) {
    *why = "a coordinate transform of address register " + std::to_string(reg);
    return false;
  }
  // The swizzle names 32-bit words either way: 16-bit lanes 2k and 2k + 1
  // are the halves of the word lane k names.
  const reg128 &src = m.temp[reg];
  auto bits16 = [&](uint32_t i) { return uint32_t(src.get(4 * sw[i / 2] + 2 * (i % 2), 2)); };
  auto lane = [&](uint32_t i) { return wide ? float_value(src.get(4 * sw[i], 4), 2) : float_value(bits16(i), 1); };
  uint32_t words[4] = {};
  if (byte != 0x0E) {
    // Every lane divided by lane 2 or 3.
    double divisor = lane(byte == 0x12 ? 2 : 3);
    for (uint32_t i = 0; i < (wide ? 4u : 8u); ++i) {
      float q = float(lane(i) / divisor);
      uint32_t b = 0;
      std::memcpy(&b, &q, 4);
      if (wide)
        words[i] = b;
      else
        words[i / 2] |= uint32_t(f32_to_f16(b, 3)) << (16 * (i % 2));
    }
    write_words(m, dest, mask, words);
    return true;
  }
  // The major axis by magnitudes compared as integers, x before y before
  // z; the face 2 x axis + sign; the face coordinates (sc, tc) by the face;
  // each (c / major + 1) / 2 fixed at 27 fraction bits, the second word
  // with the face plus one in its top three bits.
  uint32_t bits[3];
  for (uint32_t i = 0; i < 3; ++i) {
    uint64_t b = wide ? src.get(4 * sw[i], 4) : f16_to_f32(uint16_t(bits16(i)));
    bits[i] = uint32_t(b);
    if ((bits[i] & 0x7f800000u) == 0x7f800000u) {
      *why = "a cube-map transform of a direction that is not finite";
      return false;
    }
  }
  uint32_t mag[3] = {bits[0] & 0x7fffffffu, bits[1] & 0x7fffffffu, bits[2] & 0x7fffffffu};
  uint32_t axis = mag[0] > mag[2] && mag[0] > mag[1] ? 0 : mag[1] > mag[2] ? 1 : 2;
  if (!mag[axis]) {
    *why = "a cube-map transform of the zero direction";
    return false;
  }
  uint32_t face = 2 * axis + (bits[axis] >> 31);
  auto value = [&](uint32_t i) { return float_value(bits[i], 2); };
  double major = float_value(mag[axis], 2);
  double sc = face == 0 ? -value(2) : face == 1 ? value(2) : face == 5 ? -value(0) : value(0);
  double tc = face == 2 ? value(2) : face == 3 ? -value(2) : -value(1);
  auto fixed = [&](double c) {
    double u = (c / major + 1) / 2;
    return uint32_t(std::nearbyint(std::ldexp(u < 0 ? 0 : u > 1 ? 1 : u, 27)));
  };
  words[0] = fixed(sc);
  words[1] = fixed(tc) | (face + 1) << 29;
  if (mask & 12) {
    *why = "a cube-map transform into more than two words";
    return false;
  }
  write_words(m, dest, mask, words);
  return true;
}

bool run_ls_slot(machine &m, invocation &inv, uint64_t raw, std::string *why) {
  uint32_t byte = uint32_t(bits_of(raw, 0, 8));
  if (byte == 3) return true;
  uint32_t dest = uint32_t(bits_of(raw, 8, 5)), mask = uint32_t(bits_of(raw, 13, 4));
  uint32_t sw[4];
  for (uint32_t i = 0; i < 4; ++i) sw[i] = uint32_t(bits_of(raw, 17 + 2 * i, 2));
  uint32_t base = byte & 0xFE;
  if (base == 0x94 || base == 0x98 || byte == 0x9A || byte == 0x9B || byte == 0x96 || byte == 0x97) {
    // Attribute and varying loads: the slot is the offset of operand 0.
    // Operand 1 moves where a varying is interpolated (the sample or the
    // offset of interpolateAt*): the draw gives every vertex the same
    // inputs, so the value is the same wherever it is taken.
    uint64_t where = 0;
    if (bits_of(raw, 33, 5) != 30) {
      *why = "an input load with an address register";
      return false;
    }
    if (!address_value(m, uint32_t(bits_of(raw, 25, 5)), &where, why)) return false;
    uint32_t space = uint32_t(bits_of(raw, 32, 1));
    uint64_t slot = bits_of(raw, 51, 9);
    auto found = inv.inputs[space].find(slot);
    if (found == inv.inputs[space].end()) {
      *why = "a load of input slot " + std::to_string(slot) + " that no variable holds";
      return false;
    }
    uint32_t held = found->second.first;
    const std::vector<uint8_t> &bytes = found->second.second;
    bool is_float = base == 0x94 || base == 0x98;
    // A load of the attribute space names no width (opcode 404 has no size
    // bit): it gives the input at the width the input is stored at.
    uint32_t size = is_float && space == 0 ? held : is_float && (byte & 1) ? 1 : 2;
    uint32_t elements[8] = {};
    uint32_t eb = 1u << held;
    for (uint32_t e = 0; e < 8; ++e) {
      uint64_t v = 0;
      for (uint32_t k = 0; k < eb && e * eb + k < bytes.size(); ++k) v |= uint64_t(bytes[e * eb + k]) << (8 * k);
      elements[e] = uint32_t(is_float ? element_convert(v, held, size) : v);
    }
    uint32_t words[4] = {};
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t w = sw[i];
      words[i] = size == 2 ? elements[w] : (elements[2 * w] & 0xffff) | (elements[2 * w + 1] << 16);
    }
    write_words(m, dest, mask, words);
    return true;
  }
  // A read of an address register (temporaries, work-item ids) into a
  // register, by 32-bit words; on the cores that cannot, the same read is
  // an integer decode with the format 644744.
  if (byte == 0x10 || (byte == 0x06 && bits_of(raw, 38, 22) == 644744 && bits_of(raw, 33, 5) == 0)) {
    uint32_t reg = uint32_t(bits_of(raw, 27, 3));
    uint32_t words[4] = {};
    for (uint32_t i = 0; i < 4; ++i) {
      uint64_t v = 0;
      if (!address_value(m, (reg << 2) | sw[i], &v, why)) return false;
      words[i] = uint32_t(v);
    }
    write_words(m, dest, mask, words);
    return true;
  }
  if ((byte & 0xF8) == 0xD0 && (byte & 7) >= 4) {
    // Stores of outputs: the value from a temporary bank, by its swizzle,
    // or the zero source (code 7).
    uint32_t bank = uint32_t(bits_of(raw, 8, 3));
    // An explicit-index store (bit 30) names its element with operand 1:
    // the invocation the model runs is element 0, whose outputs are the
    // ones seen; a store to another element is not.
    bool explicit_index = bits_of(raw, 30, 1) != 0;
    if ((bank > 1 && bank != 7) || (!explicit_index && bits_of(raw, 25, 5) != 30) || bits_of(raw, 33, 5) != 30) {
      *why = "a store with address registers";
      return false;
    }
    if (explicit_index) {
      uint64_t element = 0;
      if (!address_value(m, uint32_t(bits_of(raw, 25, 5)), &element, why)) return false;
      if (uint32_t(element) != 0) return true;
    }
    if (!bits_of(raw, 32, 1)) {
      *why = "a store to the attribute space";
      return false;
    }
    uint64_t slot = bits_of(raw, 51, 9);
    auto &out = inv.outputs[slot];
    out.first = byte == 0xD5 ? 1 : 2;
    out.second.assign(16, 0);
    for (uint32_t i = 0; i < 4; ++i) {
      uint64_t w = bank == 7 ? 0 : m.temp[bank].get(4 * sw[i], 4);
      for (uint32_t k = 0; k < 4; ++k) out.second[4 * i + k] = uint8_t(w >> (8 * k));
    }
    return true;
  }
  if (byte == 0x0E || byte == 0x12 || byte == 0x13) return run_coordinate_slot(m, byte, dest, mask, sw, raw, why);
  if (byte >= 0x40 && byte <= 0x67) return run_atomic(m, inv, raw, why);
  if (byte == 0x0C) {
    // An address computed into a register: the 64-bit address, its low
    // word at swizzle 0, its high word at 1.
    uint64_t address = 0;
    if (!indexed_address(m, raw, &address, why)) return false;
    uint32_t words[4] = {};
    for (uint32_t i = 0; i < 4; ++i) {
      if (!(mask & (1u << i))) continue;
      if (sw[i] > 1) {
        *why = "an address read into word " + std::to_string(i) + " from word " + std::to_string(sw[i]);
        return false;
      }
      words[i] = uint32_t(sw[i] ? address >> 32 : address);
    }
    write_words(m, dest, mask, words);
    return true;
  }
  bool store = byte == 0xC0 || byte == 0xC4 || byte == 0xC8 || byte == 0xCC || byte == 0xD0;
  bool load = byte == 0x81 || byte == 0x83 || byte == 0x84 || byte == 0x85 || byte == 0x87 || byte == 0x88 ||
              byte == 0x8C || byte == 0x90;
  if (store || load) {
    // Buffer memory.
    uint64_t address = 0;
    std::vector<uint8_t> *held = nullptr;
    if (!indexed_address(m, raw, &address, why) || !buffer_of(inv, address, &held, why)) return false;
    std::vector<uint8_t> &bytes = *held;
    uint64_t at = address & 0xffffffffu;
    if (store) {
      uint32_t bank = uint32_t(bits_of(raw, 8, 3)), count = byte == 0xC0 ? 1 : byte == 0xC4 ? 2 : byte == 0xC8 ? 4 : byte == 0xCC ? 8 : 16;
      // The value: a temporary bank, or the zero source (code 7).
      if (bank > 1 && bank != 7) {
        *why = "a store of a value outside the temporaries";
        return false;
      }
      // The mask names the quarters of the span that are written: a store
      // of three lanes spans 16 bytes and leaves the last four alone.
      uint32_t quarter = count < 4 ? 1 : count / 4;
      uint32_t last = 0;
      for (uint32_t i = 0; i < count; ++i)
        if (mask & (1u << (i / quarter))) last = i + 1;
      if (last && !within(inv, address, last, true, "a store", why)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        if (!(mask & (1u << (i / quarter)))) continue;
        uint64_t word = bank == 7 ? 0 : m.temp[bank].get(4 * sw[i / 4], 4);
        bytes[at + i] = uint8_t(word >> (8 * (i % 4)));
      }
      return true;
    }
    if (byte == 0x84) {
      // A 16-bit load, each value zero-extended to the 32-bit word the
      // mask names, the swizzle counting 16-bit positions.
      for (uint32_t i = 0; i < 4; ++i)
        if ((mask & (1u << i)) && !within(inv, address + 2 * sw[i], 2, false, "a load", why)) return false;
      uint32_t words[4] = {};
      for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t k = 0; k < 2; ++k) {
          uint64_t b = at + 2 * sw[i] + k;
          words[i] |= uint32_t(b < bytes.size() ? bytes[b] : 0) << (8 * k);
        }
      write_words(m, dest, mask, words);
      return true;
    }
    if (byte < 0x88) {
      *why = "a load of an 8-bit or 16-bit span";
      return false;
    }
    for (uint32_t i = 0; i < 4; ++i)
      if ((mask & (1u << i)) && !within(inv, address + 4 * sw[i], 4, false, "a load", why)) return false;
    uint32_t words[4] = {};
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 4; ++k) {
        uint64_t b = at + 4 * sw[i] + k;
        words[i] |= uint32_t(b < bytes.size() ? bytes[b] : 0) << (8 * k);
      }
    write_words(m, dest, mask, words);
    return true;
  }
  if ((byte >= 0xB4 && byte <= 0xB7) || (byte >= 0xD8 && byte <= 0xDB)) return run_image_slot(m, inv, byte, raw, why);
  if (byte == 0x0D) return run_texel_address(m, inv, raw, why);
  if (byte == 0x9C || byte == 0x9E || byte == 0x9F) return run_special_slot(m, byte, raw, why);
  if (byte >= 0xA1 && byte <= 0xB0) {
    // Uniform loads: buffer and byte offset, plus an index register.
    uint32_t span = byte == 0xA5 ? 2 : byte == 0xA8 ? 4 : byte == 0xAC ? 8 : byte == 0xB0 ? 16 : 0;
    if (!span) {
      *why = "a uniform load of a 16-bit or 8-bit span";
      return false;
    }
    uint64_t buffer = 0;
    if (bits_of(raw, 42, 1)) {
      if (!address_value(m, uint32_t(bits_of(raw, 25, 5)), &buffer, why)) return false;
    } else {
      buffer = bits_of(raw, 25, 8);
    }
    uint64_t index = 0;
    if (!address_value(m, uint32_t(bits_of(raw, 33, 5)), &index, why)) return false;
    uint32_t scale = uint32_t(bits_of(raw, 38, 4));
    uint64_t at = bits_of(raw, 44, 16) + (index << scale);
    const std::vector<uint8_t> &bytes = inv.uniforms[buffer];
    auto byte_at = [&](uint64_t b) { return uint32_t(b < bytes.size() ? bytes[b] : 0); };
    // The mask and the swizzle name 32-bit words whatever the span: a
    // 16-bit load into the upper half of a register still reads word
    // sw[i] into word i.
    uint32_t words[4] = {};
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 4; ++k) words[i] |= byte_at(at + 4 * sw[i] + k) << (8 * k);
    write_words(m, dest, mask, words);
    return true;
  }
  char text[32];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  *why = std::string("load/store opcode byte ") + text;
  return false;
}

// The value a unit's result gives as a branch condition input: its first
// lane only, so a vector whose lane 0 is the tested component (a .x of a
// bvec) is not decided by its other lanes.
bool unit_truth(const reg128 &value, const bool bytes[16], uint32_t size) {
  uint32_t at = 0;
  while (at < 16 && !bytes[at]) ++at;
  for (uint32_t i = at; i < at + (1u << size) && i < 16; ++i)
    if (bytes[i] && value.b[i]) return true;
  return false;
}

// Texture words. A field of `n` bits at bit `at` of the word's 128 bits.
uint32_t tex_bits(const uint32_t words[4], uint32_t at, uint32_t n) {
  uint64_t v = 0;
  for (uint32_t k = 0; k < n; ++k) v |= uint64_t((words[(at + k) / 32] >> ((at + k) % 32)) & 1) << k;
  return uint32_t(v);
}

// Hardware feature 3 (the cores K310, K510 and K540): texture operands are
// read from temporaries 32 and 33 rather than 34 and 35, and the texture
// result goes straight to work register 0 or 1 rather than to 38 or 39.
bool tex_feature3(const invocation &inv) {
  uint32_t core = ir_target_hw_id(inv.module->target) >> 16;
  return core == 0x7 || core == 0xa || core == 0xb;
}

// One element of a register operand of a texture word: 32-bit at component
// `lane`, 16-bit at 16-bit lane `lane` of the temporary the select names.
uint64_t tex_element(const machine &m, const invocation &inv, uint32_t select, bool wide, uint32_t lane) {
  const reg128 &r = m.temp[(tex_feature3(inv) ? 0 : 2) + (select & 1)];
  return wide ? r.get(4 * (lane & 3), 4) : r.get(2 * (lane & 7), 2);
}

// An index field (16 bits): the unit itself, or where a register holds it.
bool tex_index(const machine &m, const invocation &inv, const uint32_t words[4], uint32_t at, bool used,
               uint64_t *unit, std::string *why) {
  uint32_t f = tex_bits(words, at, 16);
  if (!used) {
    *unit = f;
    return true;
  }
  // 32-bit, select, the upper-half bit, the component, modifiers at bits
  // 11-12 (which an index has no use for).
  if ((f >> 11) & 3) {
    *why = "a texture word whose unit is a modified register operand";
    return false;
  }
  bool wide = f & 1;
  uint32_t component = (f >> 3) & 3;
  *unit = tex_element(m, inv, (f >> 1) & 1, wide, wide ? component : component + 4 * ((f >> 2) & 1));
  return true;
}

// The texel nearest filtering picks on an axis of `side` texels at the
// normalised coordinate u moved by `offset` texels, clamped to the edges.
uint32_t tex_nearest(double u, uint32_t side, int32_t offset) {
  double texel = std::floor(u * side) + offset;
  if (texel < 0) return 0;
  return texel >= side ? side - 1 : uint32_t(texel);
}

// A texture word: sampling (op code 1), sampling at an explicit level (2)
// and texel fetches (4), plain (kind code 1) or compared (5), of 2D (sampler
// code 2, arrays too), 3D (3) and cube (0) textures of one level, nearest-
// filtered; a gradient descriptor (op code 9) is opaque, as on one level
// filtered nearest both ways no level of detail changes the texel. Any
// other operation or field value is refused.
bool run_texture_word(machine &m, invocation &inv, const decoded_word &w, std::string *why) {
  const std::vector<uint32_t> &stream = inv.program->words;
  if (w.first_word + 4 > stream.size()) {
    *why = "a texture word past the stream";
    return false;
  }
  const uint32_t *words = &stream[w.first_word];
  uint32_t op = tex_bits(words, 8, 4), kind = tex_bits(words, 12, 4), dimension = tex_bits(words, 18, 2);
  // Destination: not 16-bit, result code, register, upper lanes, mask,
  // modifiers, four 2-bit sources.
  uint32_t dest = tex_bits(words, 37, 19);
  bool dest_wide = dest & 1;
  uint32_t result = (dest >> 1) & 3, reg = (dest >> 3) & 1, upper_lanes = (dest >> 4) & 1, mask = (dest >> 5) & 15;
  reg128 &target = tex_feature3(inv) ? m.r[reg] : m.temp[4 + reg];
  if (op == 9) {
    for (uint32_t k = 0; k < 4; ++k)
      if (mask & (1u << k)) target.put(dest_wide ? 4 * k : 2 * (k + 4 * upper_lanes), dest_wide ? 4 : 2, 0);
    return true;
  }
  if (op != 1 && op != 2 && op != 4) {
    *why = "texture op code " + std::to_string(op) + " (only sampling and texel fetches run)";
    return false;
  }
  // Kind codes: 1 plain, 5 compared, 6 a compared gather, 8-11 the gathers
  // of the red, green, blue and alpha components.
  bool gather = kind == 6 || (kind >= 8 && kind <= 11), compared = kind == 5 || kind == 6;
  if ((kind != 1 && !compared && !gather) || dimension == 1 || (kind != 1 && op == 4)) {
    *why = "a texture word of kind code " + std::to_string(kind) + " and sampler code " + std::to_string(dimension) +
           " (only plain, compared and gathered reads of 2D, 3D and cube textures run)";
    return false;
  }
  bool used0 = tex_bits(words, 20, 1), used1 = tex_bits(words, 21, 1), used4 = tex_bits(words, 23, 1);
  uint64_t unit = 0, sampler = 0;
  if (!tex_index(m, inv, words, 112, used0, &unit, why) || !tex_index(m, inv, words, 96, used1, &sampler, why))
    return false;
  auto bound = inv.textures.find(unit);
  if (sampler != unit || bound == inv.textures.end()) {
    *why = "a texture word on unit " + std::to_string(unit) + " with no texture line bound there";
    return false;
  }
  const vornoc_values::texture_image &image = bound->second;
  static const uint32_t kSamplerCodes[4] = {2, 3, 2, 0};  // by the texture's kind
  if (dimension != kSamplerCodes[image.kind] || compared != image.depth_format) {
    *why = "a texture word of kind code " + std::to_string(kind) + " and sampler code " + std::to_string(dimension) +
           " reading texture " + image.name + " of another kind";
    return false;
  }
  // A gather's four texels come in an order of the core's: the model runs
  // it where they are one texel (one a slice, clamped to the edges); a
  // cube's footprint crosses faces.
  if (gather && (image.kind == 3 || image.width != 1 || image.height != 1)) {
    *why = "a gather on a cube or on a texture of more than one texel a slice, whose texels' order is the core's";
    return false;
  }
  // Offsets: three signed 4-bit constants, or 32-bit, select, upper half
  // and three 2-bit lanes of a register. A 2D read (arrays too) takes two.
  int32_t offset[3] = {};
  uint32_t of = tex_bits(words, 68, 12);
  for (uint32_t k = 0; k < 3; ++k) {
    if (!used4) {
      offset[k] = int32_t((of >> (4 * k)) & 15) - (((of >> (4 * k)) & 8) ? 16 : 0);
      continue;
    }
    bool ow = of & 1;
    uint32_t pos = (of >> (3 + 2 * k)) & 3;
    uint64_t v = tex_element(m, inv, (of >> 1) & 1, ow, ow ? pos : pos + 4 * ((of >> 2) & 1));
    offset[k] = ow ? int32_t(uint32_t(v)) : int32_t(int16_t(uint16_t(v)));
  }
  if (image.kind != 1) offset[2] = 0;
  if (image.kind == 3 && (offset[0] || offset[1])) {
    *why = "a texel offset on a cube texture";
    return false;
  }
  // Coordinates: 32-bit, select, upper half, four 2-bit positions, two
  // modifier bits.
  uint32_t coord = tex_bits(words, 24, 13);
  bool wide = coord & 1;
  uint32_t select = (coord >> 1) & 1, upper = (coord >> 2) & 1;
  if ((coord >> 11) & 3) {
    *why = "texture coordinates with modifiers";
    return false;
  }
  uint64_t c[4];
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t pos = (coord >> (3 + 2 * k)) & 3;
    c[k] = tex_element(m, inv, select, wide, wide ? pos : pos + 4 * upper);
  }
  auto as_float = [&](uint32_t k) { return wide ? float_value(c[k], 2) : float_value(c[k], 1); };
  auto as_int = [&](uint32_t k) { return wide ? int64_t(int32_t(uint32_t(c[k]))) : int64_t(int16_t(uint16_t(c[k]))); };
  uint32_t i = 0, j = 0, slice = 0;
  if (op == 4) {
    // The level: a constant (bits 80-95), or 32-bit, select, upper lanes
    // and a 2-bit lane of a register.
    uint32_t f = tex_bits(words, 80, 16);
    int64_t level = 0;
    if (tex_bits(words, 22, 1)) {
      bool lw = f & 1;
      uint64_t v = tex_element(m, inv, (f >> 1) & 1, lw, lw ? (f >> 3) & 3 : ((f >> 3) & 3) + 4 * ((f >> 2) & 1));
      level = lw ? int64_t(int32_t(uint32_t(v))) : int64_t(int16_t(uint16_t(v)));
    } else {
      level = f;
    }
    // Lane 2 the slice of a 3D texture, lane 3 the layer of an array.
    int64_t x = as_int(0) + offset[0], y = as_int(1) + offset[1];
    int64_t z = image.kind == 1 ? as_int(2) + offset[2] : image.kind == 2 ? as_int(3) : 0;
    if (image.kind == 3 || level != 0 || x < 0 || y < 0 || z < 0 || x >= int64_t(image.width) ||
        y >= int64_t(image.height) || z >= int64_t(image.depth)) {
      *why = "a texel fetch of (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
             ") at level field " + std::to_string(level) + ", outside texture " + image.name;
      return false;
    }
    i = uint32_t(x), j = uint32_t(y), slice = uint32_t(z);
  } else if (image.kind == 3) {
    // Cube: two 32-bit words, each a face coordinate fixed at 27 fraction
    // bits (1.0 is 1 << 27) under four bits, the second's top three the
    // face plus one. The transform's rounding of the coordinate is the
    // core's: a coordinate within it of a texel edge, yet not on the edge,
    // has no texel the model can name.
    if (!wide) {
      *why = "cube coordinates of 16 bits";
      return false;
    }
    uint32_t face_plus_one = uint32_t(c[1] >> 29);
    if (face_plus_one < 1 || face_plus_one > 6) {
      *why = "cube coordinates whose face field names no face";
      return false;
    }
    uint32_t at[2];
    for (uint32_t k = 0; k < 2; ++k) {
      uint64_t fixed = c[k] & 0x0fffffffu;
      if (fixed > (1u << 27)) {
        *why = "a cube face coordinate past 1";
        return false;
      }
      uint64_t texels = fixed * image.width, within = texels & ((1u << 27) - 1);
      if (within && (within <= image.width || (1u << 27) - within <= image.width)) {
        *why = "a cube face coordinate within the transform's rounding of a texel edge";
        return false;
      }
      uint64_t texel = texels >> 27;
      at[k] = uint32_t(texel >= image.width ? image.width - 1 : texel);
    }
    i = at[0], j = at[1], slice = face_plus_one - 1;
  } else {
    // One level filtered nearest both ways: the bias or level of detail
    // picks nothing. The layer of an array is the nearest integer, clamped
    // to the layers.
    double s = as_float(0), t = as_float(1), r = image.kind == 1 ? as_float(2) : image.kind == 2 ? as_float(3) : 0;
    if (!std::isfinite(s) || !std::isfinite(t) || !std::isfinite(r)) {
      *why = "a texture coordinate that is not a finite number";
      return false;
    }
    i = tex_nearest(s, image.width, offset[0]);
    j = tex_nearest(t, image.height, offset[1]);
    if (image.kind == 1) slice = tex_nearest(r, image.depth, offset[2]);
    if (image.kind == 2) {
      double layer = std::floor(r + 0.5);
      if (r + 0.5 == layer && layer > 0 && layer < image.depth) {
        *why = "a layer coordinate halfway between two layers, whose rounding is the core's";
        return false;
      }
      slice = layer <= 0 ? 0 : layer >= image.depth ? image.depth - 1 : uint32_t(layer);
    }
  }
  static const uint32_t kResultCodes[4] = {0, 1, 3, 2};  // by the texture's scalar kind
  if (result != kResultCodes[image.scalar]) {
    *why = "a texture word of result code " + std::to_string(result) + " reading texture " + image.name +
           " of another kind";
    return false;
  }
  // The modifier bits: the destination clamp (1 to [0, +inf), 2 to
  // [-1, 1], 3 to [0, 1]) of a float result.
  uint32_t clamp = (dest >> 9) & 3;
  if (clamp && image.scalar != 1) {
    *why = "an integer texture result with a clamp";
    return false;
  }
  const uint32_t *texel = image.texel(i, j, slice);
  uint32_t four[4] = {};
  if (compared) {
    // The reference in lane 2 against the texel: 1.0 where it is at most
    // the texel (LEQUAL), else 0.0, in the first component (every one of a
    // gather's); what the others of a plain compared read hold is the
    // core's.
    double reference = image.kind == 3 ? float_value(c[2], 2) : as_float(2), d = float_value(texel[0], 2);
    if (std::isnan(reference)) {
      *why = "a depth comparison with a reference that is not a number";
      return false;
    }
    for (uint32_t k = 0; k < 4; ++k) four[k] = reference <= d ? 0x3f800000u : 0;
    for (uint32_t k = 0; k < 4 && !gather; ++k)
      if ((mask & (1u << k)) && ((dest >> (11 + 2 * k)) & 3) != 0) {
        *why = "a compared texture read into a component other than the first";
        return false;
      }
    texel = four;
  } else if (gather) {
    for (uint32_t k = 0; k < 4; ++k) four[k] = texel[kind - 8];
    texel = four;
  }
  for (uint32_t k = 0; k < 4; ++k) {
    if (!(mask & (1u << k))) continue;
    uint32_t v = texel[(dest >> (11 + 2 * k)) & 3];
    if (clamp) {
      double x = float_value(v, 2);
      if (std::isnan(x)) {
        *why = "a clamped texture result of a NaN texel";
        return false;
      }
      double low = clamp == 2 ? -1.0 : 0.0, high = clamp == 1 ? INFINITY : 1.0;
      float y = float(x < low ? low : x > high ? high : x);
      std::memcpy(&v, &y, 4);
    }
    if (dest_wide) {
      target.put(4 * k, 4, v);
      continue;
    }
    // A 16-bit result only where the texel is exact at 16 bits.
    uint64_t h = 0;
    bool exact = false;
    if (image.scalar == 1) {
      h = f32_to_f16(v, 3);
      exact = std::isnan(float_value(v, 2)) || float_value(h, 1) == float_value(v, 2);
    } else {
      h = v & 0xffff;
      exact = image.scalar == 2 ? int32_t(v) >= -32768 && int32_t(v) <= 32767 : v <= 0xffff;
    }
    if (!exact) {
      *why = "a 16-bit texture result of a texel not exact at 16 bits";
      return false;
    }
    target.put(2 * (k + 4 * upper_lanes), 2, h);
  }
  return true;
}

// Binds the texture lines by the container's samplers: each on its unit,
// whose record in the stage's hidden texture-size uniform gives the size
// less one (three 16-bit words: width, height, then depth or layers) and
// the level-of-detail range of its one level (two floats, 0 and 0).
bool bind_textures(invocation &inv, ir_module *module, const std::vector<vornoc_values::setting> &values,
                   const sim_samplers *samplers, std::string *why) {
  ir_symbol *sizes = nullptr;
  for (ir_symbol *s = module->symbols[IR_SPACE_UNIFORM]; s; s = s->next)
    if (s->name && std::strncmp(s->name, "gl_vorn_TextureSizes", 20) == 0) sizes = s;
  for (const vornoc_values::setting &v : values) {
    if (v.kind != "texture") continue;
    if (!samplers) {
      *why = "texture lines without the container's samplers";
      return false;
    }
    auto found = samplers->find(v.name);
    // A sampler the code does not read has no unit (address 0xffffffff).
    if (found == samplers->end() || found->second.unit == 0xffffffffu) {
      std::fprintf(stderr, "vornoc-sim: note: line %d: no sampler %s in the container\n", v.line, v.name.c_str());
      continue;
    }
    vornoc_values::texture_image image(v);
    std::string mismatch = vornoc_values::texture_mismatch(image, found->second.kind);
    if (!mismatch.empty()) {
      *why = "texture " + v.name + ": " + mismatch;
      return false;
    }
    uint64_t unit = found->second.unit;
    if (unit > 0xffff) {
      *why = "texture " + v.name + ": sampler unit " + std::to_string(unit) + " past the 16-bit index field";
      return false;
    }
    inv.textures.erase(unit);
    inv.textures.emplace(unit, image);
    if (!sizes) continue;
    std::vector<uint8_t> &bytes = inv.memory.objects[sizes];
    if (bytes.size() < 16 * unit + 16) bytes.resize(16 * unit + 16, 0);
    uint16_t less_one[3] = {uint16_t(v.width - 1), uint16_t(v.height - 1),
                            uint16_t(image.kind == 1 || image.kind == 2 ? v.depth - 1 : 0)};
    std::memcpy(bytes.data() + 16 * unit, less_one, 6);
    std::memset(bytes.data() + 16 * unit + 8, 0, 8);
  }
  return true;
}

// What a discard or kill field asks by its two arguments: 0 for both zero
// (the fragment is dropped when the branch is taken), 1 for a kill node's
// first argument all ones and second zero (the samples whose lanes are
// false are dropped), -1 with the reason for any other.
int kill_kind(const decoded_branch &b, std::string *why) {
  uint64_t raw = b.raw, first = 0, second = 0, ones = 0;
  if (b.compact) {
    first = bits_of(raw, 3, 4), second = bits_of(raw, 9, 4), ones = 0xF;
  } else if (bits_of(raw, 3, 2) == 0) {
    first = bits_of(raw, 9, 8), second = bits_of(raw, 17, 8), ones = 0xFF;
  } else if (bits_of(raw, 3, 2) == 1) {
    first = bits_of(raw, 9, 16), second = 0, ones = 0xFFFF;
  } else {
    *why = "a kill whose first argument the field does not hold";
    return -1;
  }
  if (first == 0 && second == 0) return 0;
  if (bits_of(raw, 7, 2) == 2 && first == ones && second == 0) return 1;
  *why = "a kill with arguments " + std::to_string(first) + " and " + std::to_string(second);
  return -1;
}

// Runs the words from the first; false with the reason when the model
// cannot go on.
bool run_words(machine &m, invocation &inv, std::string *why) {
  const std::vector<decoded_word> &code = inv.program->code;
  std::map<uint64_t, size_t> by_quad;
  for (size_t i = 0; i < code.size(); ++i) by_quad[code[i].first_word / 4] = i;
  size_t pc = 0;
  // VORNOC_SIM_TRACE set: every unit's result to stderr.
  static const bool trace = std::getenv("VORNOC_SIM_TRACE") != nullptr;
  for (uint64_t steps = 0; pc < code.size(); ++steps) {
    if (steps > 2000000) {
      *why = "more than 2000000 words run";
      return false;
    }
    const decoded_word &w = code[pc];
    size_t next = pc + 1;
    if (w.kind == 2) {
      // The program counter: the next word's address with its tag in the
      // low bits.
      m.pc = kCodeBase + 4 * w.first_word + 16 + w.next_tag;
      for (uint32_t s = 0; s < 2; ++s)
        if (!run_ls_slot(m, inv, w.ls_slots[s], why)) return false;
    } else if (w.kind == 4) {
      // Tag 4 is the barrier, nothing to wait for with one invocation.
      if (w.tag != 4 && !run_texture_word(m, inv, w, why)) return false;
    } else {
      for (uint32_t j = 0; j < 8; ++j) m.constants.put(2 * j, 2, w.last_quad_halves[j]);
      for (uint32_t u = 0; u < 5; ++u) m.forwarded[u] = false;
      pending_write results[5];
      bool has[5] = {};
      // The first half (V0, S0) reads the registers as the word found them;
      // the second half (V1, S1, LUT) sees what the first half wrote.
      static const uint32_t kStages[2][3] = {{0, 1, 5}, {2, 3, 4}};
      for (const auto &stage : kStages) {
        pending_write pw[3];
        uint32_t count = 0;
        for (uint32_t u : stage) {
          if (u > 4 || !w.units[u].present) continue;
          const decoded_unit &x = w.units[u];
          bool ok = x.vector ? run_vector(m, x, u, &pw[count], why) : run_scalar(m, x, u, &pw[count], why);
          if (!ok) return false;
          // A dual-unit partner's result is what the other half reads.
          // Every unit's result is what a dual-unit partner or the
          // branch reads of it, whether or not it also went to a register.
          m.forwarded[u] = true;
          m.forward[u] = pw[count].value;
          m.forward_size[u] = pw[count].size;
          m.forward_at[u] = 0;
          while (m.forward_at[u] < 15 && !pw[count].bytes[m.forward_at[u]]) ++m.forward_at[u];
          results[u] = pw[count];
          has[u] = true;
          if (trace) {
            static const char *const kNames[] = {"V0", "S0", "V1", "S1", "LUT"};
            std::fprintf(stderr, "@%llu %s -> code %u:", (unsigned long long)w.first_word, kNames[u], pw[count].code);
            for (uint32_t i = 0; i < 16; ++i)
              std::fprintf(stderr, pw[count].bytes[i] ? " %02x" : " ..", pw[count].value.b[i]);
            std::fprintf(stderr, "\n");
          }
          ++count;
        }
        for (uint32_t k = 0; k < count; ++k)
          write_dest(m, pw[k].unit, pw[k].code, pw[k].scalar_forward, pw[k].value, pw[k].bytes, pw[k].size);
      }
      if (w.branch.present) {
        const decoded_branch &b = w.branch;
        // Op 1 is the unconditional jump: the field holds no truth table,
        // its offset runs over those bits.
        uint32_t truth = b.op == 1 ? 0xFFFF : b.compact ? (b.truth & 3) * 0x5555 : b.truth;
        // Condition inputs by unit: S1, S0, V0, V1.
        static const uint32_t kInputs[4] = {3, 1, 0, 2};
        uint32_t index = 0;
        for (uint32_t i = 0; i < 4; ++i)
          if (has[kInputs[i]] && unit_truth(results[kInputs[i]].value, results[kInputs[i]].bytes, results[kInputs[i]].size)) index |= 1u << i;
        bool taken = (truth >> index) & 1;
        if (b.op == 7) {
          // A writeout: the colour in register 0 goes to the next output.
          // Its branch is the retry of a writeout the tile refused, which
          // the model never does.
          (void)taken;
          inv.colours.push_back({m.r[0], m.colour_size});
          if (inv.program->writes_depth) {
            inv.has_depth = true;
            inv.depth = uint32_t(m.r[1].get(0, 4));
          }
          if (w.next_tag == 1) return true;
        } else if (b.op == 1 || b.op == 2) {
          if (taken) {
            if (b.op == 2 && b.target_tag == 1) return true;  // exit
            uint64_t target = (w.first_word / 4) + w.quads + int64_t(b.offset);
            auto found = by_quad.find(target);
            if (found == by_quad.end()) {
              *why = "a branch to quad " + std::to_string(target) + ", no word starts there";
              return false;
            }
            next = found->second;
          }
        } else if (b.op == 4) {
          int kill = kill_kind(b, why);
          if (kill < 0) return false;
          if (kill == 1) {
            // The kill of a sample mask write: V1's lanes are the samples
            // kept; without them the lanes were constants, all true. The
            // draw covers sample 0 only, so its lane decides.
            if (!has[2] && (b.truth & 3) != 3) {
              *why = "a sample kill without its lanes";
              return false;
            }
            if (has[2] && !unit_truth(results[2].value, results[2].bytes, results[2].size)) {
              inv.discarded = true;
              return true;
            }
          } else if (taken) {
            // A discard: taken, it ends the fragment without outputs.
            inv.discarded = true;
            return true;
          }
        } else {
          *why = "branch op " + std::to_string(b.op);
          return false;
        }
      }
    }
    // A word whose next tag is 1 ends the thread unless it branched.
    if (next == pc + 1 && w.next_tag == 1) return true;
    pc = next;
  }
  return true;
}

void print_lanes(const std::string &name, const qtk2_tpge &g, const uint8_t *bytes, uint32_t size, std::string *out) {
  vornoc_values::shape s{g.scalar_type, 1, g.vector_size};
  *out += "output " + name + " " + vornoc_values::type_name(s);
  uint32_t width = 1u << size;
  for (uint32_t i = 0; i < g.vector_size; ++i) {
    uint64_t bits = 0;
    for (uint32_t k = 0; k < width; ++k) bits |= uint64_t(bytes[i * width + k]) << (8 * k);
    char text[64];
    if (g.scalar_type == 1)
      std::snprintf(text, sizeof text, " %.9g",
                    size == 1 ? ir_half_bits_to_double(uint16_t(bits)) : ir_float_bits_to_double(uint32_t(bits)));
    else if (g.scalar_type == 4)
      std::snprintf(text, sizeof text, " %s", bits ? "true" : "false");
    else if (g.scalar_type == 3)
      std::snprintf(text, sizeof text, " %u", uint32_t(bits));
    else
      std::snprintf(text, sizeof text, " %d", size == 1 ? int32_t(int16_t(bits)) : int32_t(uint32_t(bits)));
    *out += text;
  }
  *out += "\n";
}

// The members of a storage buffer below `t` at byte `at`, named as
// vornoc-run names them.
bool print_buffer(const std::string &name, const qtk2_type &t, uint64_t at, uint32_t rule,
                  const std::vector<uint8_t> &bytes, std::string *out, std::string *why) {
  using namespace vornoc_sim_values;
  auto leaf = [&](const std::string &leaf_name, const qtk2_type &leaf_type, uint64_t leaf_at) {
    if (leaf_type.tpma) {
      // A matrix on one line, column by column, each element at the
      // layout rule's column (or row) stride.
      const qtk2_tpma &mx = *leaf_type.tpma;
      uint32_t width = scalar_bytes(mx.column.scalar_size), rows = mx.column.vector_size;
      if (width != 2 && width != 4) {
        *why = leaf_name + ": a matrix of " + std::to_string(width) + "-byte elements";
        return false;
      }
      uint64_t major = rule ? std_measure(leaf_type, rule).stride : mx.major_stride;
      std::vector<uint8_t> lanes(width * rows * mx.nof_columns, 0);
      for (uint32_t c = 0; c < mx.nof_columns; ++c)
        for (uint32_t r = 0; r < rows; ++r) {
          uint64_t where = leaf_at + (mx.is_row_major ? uint64_t(r) * major + c * width : uint64_t(c) * major + r * width);
          for (uint32_t k = 0; k < width && where + k < bytes.size(); ++k)
            lanes[(c * rows + r) * width + k] = bytes[where + k];
        }
      qtk2_tpge all = mx.column;
      all.vector_size = rows * mx.nof_columns;
      std::string line;
      print_lanes(leaf_name, all, lanes.data(), width == 2 ? 1 : 2, &line);
      // The type is the matrix's, not the flattened vector's.
      size_t name_end = std::string("output ").size() + leaf_name.size() + 1;
      size_t type_end = line.find(' ', name_end);
      *out += line.substr(0, name_end) + type_name(shape{1, mx.nof_columns, rows}) + line.substr(type_end);
      return true;
    }
    if (!leaf_type.tpge) {
      *why = leaf_name + ": a storage buffer member of a kind not printed";
      return false;
    }
    uint32_t width = scalar_bytes(leaf_type.tpge->scalar_size);
    std::vector<uint8_t> lanes(width * leaf_type.tpge->vector_size, 0);
    for (size_t i = 0; i < lanes.size() && leaf_at + i < bytes.size(); ++i) lanes[i] = bytes[leaf_at + i];
    if (width != 2 && width != 4) {
      *why = leaf_name + ": a member of " + std::to_string(width) + "-byte elements";
      return false;
    }
    print_lanes(leaf_name, *leaf_type.tpge, lanes.data(), width == 2 ? 1 : 2, out);
    return true;
  };
  return walk_buffer(name, t, at, rule, leaf, why);
}

// A vertex output of type `t` from slot `slot` on.
bool print_slotted(const invocation &inv, const std::string &name, const qtk2_type &t, uint64_t slot, std::string *out,
                   std::string *why) {
  using namespace vornoc_sim_values;
  auto stored = [&](uint64_t at) -> const std::pair<uint32_t, std::vector<uint8_t>> * {
    auto found = inv.outputs.find(at);
    if (found == inv.outputs.end()) {
      *why = "output " + name + " not stored";
      return nullptr;
    }
    return &found->second;
  };
  if (t.tpge) {
    const auto *held = stored(slot);
    if (!held) return false;
    print_lanes(name, *t.tpge, held->second.data(), held->first, out);
    return true;
  }
  if (t.tpma) {
    // On one line, column by column.
    const qtk2_tpma &mx = *t.tpma;
    uint32_t rows = mx.column.vector_size;
    std::vector<uint8_t> lanes;
    uint32_t size = 2;
    for (uint32_t c = 0; c < mx.nof_columns; ++c) {
      const auto *held = stored(slot + uint64_t(c) * mx.major_stride);
      if (!held) return false;
      if (c > 0 && held->first != size) {
        *why = "output " + name + ": columns of different widths";
        return false;
      }
      size = held->first;
      lanes.insert(lanes.end(), held->second.begin(), held->second.begin() + (rows << size));
    }
    qtk2_tpge all = mx.column;
    all.vector_size = rows * mx.nof_columns;
    std::string line;
    print_lanes(name, all, lanes.data(), size, &line);
    size_t name_end = std::string("output ").size() + name.size() + 1;
    *out += line.substr(0, name_end) + type_name(shape{1, mx.nof_columns, rows}) + line.substr(line.find(' ', name_end));
    return true;
  }
  if (t.tpar) {
    uint64_t stride = element_stride(t.tpar->element);
    for (uint32_t k = 0; k < t.tpar->array_size; ++k)
      if (!print_slotted(inv, name + "[" + std::to_string(k) + "]", t.tpar->element, slot + k * stride, out, why))
        return false;
    return true;
  }
  *why = "output " + name + ": a structure or block output, not printed";
  return false;
}

// Atomic counter buffers: a zeroed buffer per binding, its address in the
// stage's table of 8-byte addresses; a buffer grows to hold what the
// counters touch.
const uint64_t kCounterBase = 0x100010ull << 32;

void place_counter_buffers(ir_module *module, invocation *inv) {
  for (ir_symbol *s = module->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
    if (!s->name || std::strcmp(s->name, "gl_vorn_AtomicCounters") != 0) continue;
    std::vector<uint8_t> &entries = inv->memory.objects[s];
    if (entries.size() < 64) entries.resize(64, 0);
    inv->counters.resize(8);
    for (uint64_t b = 0; b < 8; ++b) {
      uint64_t pointer = kCounterBase + (b << 32);
      inv->buffers[pointer >> 32] = &inv->counters[b];
      std::memcpy(entries.data() + 8 * b, &pointer, 8);
    }
  }
}

}  // namespace

int sim_run_invocation(const std::vector<sim_program> &programs, ir_module *module,
                       const std::vector<vornoc_values::setting> &values, std::string *out, std::string *why,
                       const sim_samplers *samplers) {
  using namespace vornoc_sim_values;
  invocation inv;
  inv.module = module;
  uint32_t stage = module->target->stage;
  if (stage != IR_STAGE_FRAGMENT && stage != IR_STAGE_VERTEX && stage != IR_STAGE_COMPUTE) {
    *why = "only vertex, fragment and compute shaders run";
    return 3;
  }
  for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
    for (ir_symbol *s = module->symbols[space]; s; s = s->next)
      inv.memory.objects[s].assign((s->size + 15) / 16 * 16 + 16, 0);
  // Storage buffers: the address of binding b is (b + 1) << 32, found by
  // the code in the stage's table of 16 bytes per binding.
  ir_symbol *table = nullptr;
  std::vector<ir_symbol *> blocks;
  int64_t next_binding = 0;
  for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
    for (ir_symbol *s = module->symbols[space]; s; s = s->next) {
      if (s->address_space == IR_SPACE_UNIFORM && s->name && std::strncmp(s->name, "gl_vorn_SSBO", 12) == 0) table = s;
      if (s->type && s->type->tpib && s->type->tpib->kind == 1) {
        blocks.push_back(s);
        next_binding = std::max<int64_t>(next_binding, s->address + 1);
      }
    }
  inv.buffers[kSharedBase >> 32] = &inv.shared;
  inv.buffers[kStackBase >> 32] = &inv.stack;
  inv.buffers[kSpillBase >> 32] = &inv.spill;
  inv.buffers[kCodeBase >> 32] = &inv.code;
  for (ir_symbol *s : blocks) {
    uint64_t binding = uint64_t(s->address >= 0 ? s->address : next_binding++);
    inv.buffers[binding + 1] = &inv.memory.objects[s];
    inv.sized.insert(binding + 1);
    if (table) {
      std::vector<uint8_t> &descriptors = inv.memory.objects[table];
      if (descriptors.size() < 16 * (binding + 1)) descriptors.resize(16 * (binding + 1), 0);
      uint64_t pointer = (binding + 1) << 32;
      std::memcpy(descriptors.data() + 16 * binding, &pointer, 8);
    }
  }
  place_counter_buffers(module, &inv);
  vornoc_values::place_draw_uniforms(module, &inv.memory.objects);
  for (const vornoc_values::setting &s : values) {
    if (s.kind != "image") continue;
    uint64_t unit = std::strtoull(s.name.c_str(), nullptr, 10);
    if (!vornoc_values::read_image(s, &inv.images[unit], why)) return 3;
    inv.buffers[image_address(unit) >> 32] = &inv.images[unit].texels;
    inv.sized.insert(image_address(unit) >> 32);
  }
  vornoc_values::place_image_records(module, &inv.memory.objects, inv.images, image_address);
  sim_placer place(module, "vornoc-sim");
  for (const vornoc_values::setting &s : values)
    if (s.kind != "texture" && s.kind != "image" && !place.apply(s, &inv.memory, why)) return 3;
  if (!bind_textures(inv, module, values, samplers, why)) return 3;
  machine start;
  machine &m = start;
  // Uniforms: the default block at its symbols' addresses in buffer 0, the
  // uniform registers filled from the pieces the code generator mapped.
  for (ir_symbol *s = module->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
    const std::vector<uint8_t> &bytes = inv.memory.objects[s];
    if (s->address >= 0) {
      uint64_t buffer = s->alignment == 0x10000 ? uint64_t(s->address) >> 16 : 0;
      uint64_t at = s->alignment == 0x10000 ? uint64_t(s->address) & 0xffff : uint64_t(s->address);
      // The symbol's own bytes only: its object's padding would cover the
      // uniform placed after it.
      size_t size = std::min<size_t>(bytes.size(), size_t(s->size));
      std::vector<uint8_t> &image = inv.uniforms[buffer];
      if (image.size() < at + size) image.resize(at + size, 0);
      std::memcpy(image.data() + at, bytes.data(), size);
    }
    // An array of blocks: one buffer per element, numbered on from the
    // first.
    if (s->address >= 0 && s->alignment == 0x10000 && s->type && s->type->tpar && s->type->tpar->element.tpib)
      for (uint32_t k = 0; k < s->type->tpar->array_size; ++k) {
        auto found = inv.memory.uniform_buffers.find({s, k});
        inv.uniforms[(uint64_t(s->address) >> 16) + k] =
            found == inv.memory.uniform_buffers.end() ? std::vector<uint8_t>() : found->second;
      }
    for (rmu_mapping *map = (rmu_mapping *)s->rmu_mappings; map; map = map->next) {
      uint32_t eb = 1u << map->size_class;
      if (map->register_number < 0 || map->register_number > 23) {
        *why = "a uniform mapped to register " + std::to_string(map->register_number);
        return 3;
      }
      for (uint32_t lane = 0; lane < map->lanes && lane < 16; ++lane)
        for (uint32_t k = 0; k < eb; ++k) {
          uint64_t from = map->offset + lane * eb + k;
          uint32_t to = map->components[lane] * eb + k;
          if (to < 16) m.r[map->register_number].b[to] = from < bytes.size() ? bytes[from] : 0;
        }
    }
  }
  // Inputs by slot: the attribute space of a vertex shader, the varyings
  // of a fragment shader.
  for (uint32_t space = 0; space < 2; ++space)
    for (ir_symbol *s = module->symbols[space]; s; s = s->next) {
      if (s->address < 0 || !s->type) continue;
      bool input = stage == IR_STAGE_VERTEX ? space == 0 : space == 1;
      if (!input) continue;
      // Each matrix column and array element has a slot of its own, 16
      // bytes of the input's values.
      const qtk2_type *t = s->type;
      uint64_t slots = 1;
      if (t->tpar) {
        slots = t->tpar->array_size;
        t = &t->tpar->element;
      }
      const qtk2_tpge *vector = t->tpge ? t->tpge : t->tpma ? &t->tpma->column : nullptr;
      if (!vector) continue;
      if (t->tpma) slots *= t->tpma->nof_columns;
      // The core has 16 attribute slots; an input reaching past them found
      // no location, and would alias whatever the next one holds.
      if (stage == IR_STAGE_VERTEX && uint64_t(s->address) + slots > 16) {
        *why = std::string("vertex input ") + (s->name ? s->name : "?") + " has no attribute slot (address " +
               std::to_string(s->address) + ")";
        return 3;
      }
      const std::vector<uint8_t> &bytes = inv.memory.objects[s];
      for (uint64_t k = 0; k < slots; ++k) {
        auto &slot = inv.inputs[space][uint64_t(s->address) + k];
        // Floats at their description's width, integers 32 bits wide.
        slot.first = vector->scalar_size == 1 && vector->scalar_type == 1 ? 1 : 2;
        size_t from = std::min(bytes.size(), size_t(16 * k));
        slot.second.assign(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + 16));
      }
    }
  // Every entry point runs from the same start; a fragment shader's
  // writeouts go to its outputs in location order, from the entry's own
  // location when the code generator made one entry per output.
  std::map<uint32_t, std::pair<reg128, uint32_t>> colours;
  bool writes_depth = false;
  for (const sim_program &program : programs) {
    writes_depth = writes_depth || program.writes_depth;
    machine run = start;
    inv.program = &program;
    inv.code.assign(4 * program.words.size(), 0);
    for (size_t k = 0; k < program.words.size(); ++k)
      for (uint32_t b = 0; b < 4; ++b) inv.code[4 * k + b] = uint8_t(program.words[k] >> (8 * b));
    inv.colours.clear();
    if (!run_words(run, inv, why)) return 3;
    if (inv.discarded) {
      *out += "discarded\n";
      return 0;
    }
    for (size_t k = 0; k < inv.colours.size(); ++k) colours[uint32_t(program.location < 0 ? k : program.location + k)] = inv.colours[k];
  }
  if (stage == IR_STAGE_COMPUTE) {
    std::sort(blocks.begin(), blocks.end(), [](const ir_symbol *a, const ir_symbol *b) { return a->address < b->address; });
    for (ir_symbol *s : blocks) {
      const char *block = ir_meta_get_string(s->meta, "gles.is_named_name");
      if (!print_buffer(block ? block : "", *s->type, 0, block_rule(*s->type), inv.memory.objects[s], out, why))
        return 3;
    }
    for (const auto &[unit, image] : inv.images) vornoc_values::print_image(unit, image, image.texels, out);
    return 0;
  }
  if (stage == IR_STAGE_VERTEX) {
    // Every user output, as vornoc-run prints them: each vector, matrix
    // column and array element in a slot of its own; one the code did not
    // store makes the run fail rather than go missing.
    std::vector<ir_symbol *> outputs;
    for (ir_symbol *s = module->symbols[IR_SPACE_ATTRIBUTE_SECONDARY]; s; s = s->next)
      if (s->name && std::strncmp(s->name, "gl_", 3) != 0 && s->type) outputs.insert(outputs.begin(), s);
    for (ir_symbol *s : outputs) {
      const char *block = ir_meta_get_string(s->meta, "gles.is_named_name");
      if (s->address < 0 || !print_slotted(inv, block ? block : s->name, *s->type, uint64_t(s->address), out, why))
        return 3;
    }
    return 0;
  }
  const char *names = ir_meta_get_string(module->meta, "entry_point_output_syms");
  std::vector<std::string> slots;
  for (std::string rest = names ? names : ""; !rest.empty();) {
    size_t cut = rest.find('$');
    slots.push_back(rest.substr(0, cut));
    rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
  }
  // The code does not name the output a writeout writes: the model takes
  // the writeouts in the order of the outputs' locations.
  for (uint32_t slot = 0; slot < slots.size(); ++slot) {
    if (slots[slot] == "." || slots[slot].empty()) continue;
    ir_symbol *sym = nullptr;
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS && !sym; ++space)
      for (ir_symbol *s = module->symbols[space]; s; s = s->next)
        if (s->name && slots[slot] == s->name && space != IR_SPACE_UNIFORM) sym = s;
    if (!sym || !sym->type || !sym->type->tpge || !colours.count(slot)) {
      *why = "output " + slots[slot] + " not written or without a type";
      return 3;
    }
    print_lanes(slots[slot], *sym->type->tpge, colours[slot].first.b, colours[slot].second, out);
  }
  // The depth after the colours, as vornoc-run prints it; a shader that
  // writes it must have carried it out through a writeout.
  if (writes_depth) {
    if (!inv.has_depth) {
      *why = "gl_FragDepth written but no writeout carried it";
      return 3;
    }
    char text[64];
    std::snprintf(text, sizeof text, "output gl_FragDepth float %.9g\n", ir_float_bits_to_double(inv.depth));
    *out += text;
  }
  return 0;
}
