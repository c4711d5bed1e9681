/*
 * Unpacks an encoded stream of 32-bit words into decoded_word records and then checks the links
 * between them. decode_stream goes front to back and lets the low four bits of each word choose
 * its kind and its length in quads of 128 bits. For arithmetic words decode_arith moves a bit
 * cursor through fields whose places depend on which units are present, reading them through
 * stream_bits. check_stream_invariants runs on the finished list, because next tags and branch
 * targets can be judged only when the surrounding words are known.
 */
#include "stream_decoder.h"

// Gathers the field bit by bit, lowest first, so it may start at any bit and straddle 32-bit
// words. Bits past the end of the stream come back as zero and are not reported here.
uint64_t stream_bits(const std::vector<uint32_t> &words, uint64_t bit, uint32_t width)
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < width; ++i) {
        uint64_t b = bit + i;
        if (b / 32 >= words.size())
            break;
        value |= (uint64_t)((words[b / 32] >> (b % 32)) & 1) << i;
    }
    return value;
}

namespace {

// Flipping the sign bit and subtracting it extends the field: with width 7, 0x7F becomes 0x3F and
// less 0x40 gives -1, while 0x3F becomes 0x7F and stays 63. Bits above the width must already be
// clear.
int32_t sign_extend(uint64_t v, uint32_t width)
{
    uint64_t m = 1ull << (width - 1);
    return (int32_t)(int64_t)((v ^ m) - m);
}

decoded_register_word reg_word(uint64_t v)
{
    return {(uint32_t)(v & 31), (uint32_t)((v >> 5) & 31), (uint32_t)((v >> 10) & 31), (uint32_t)((v >> 15) & 1)};
}

// Needs first_word and quads set and the whole word inside the stream, since the header is indexed
// directly.
bool decode_arith(const std::vector<uint32_t> &w, decoded_word &d, std::string *error)
{
    uint64_t base = d.first_word * 32;
    uint32_t header = w[d.first_word];
    uint64_t pos = base + 32;
    static const bool vector_unit[5] = {true, false, true, false, true};
    // The register words of all present units come first, the unit bodies after them, hence two
    // passes over one cursor. With units 0 and 3 present, the registers sit at bits 32 and 48, the
    // vector body at 64 and the scalar body at 112, ending at 144, so the word needs two quads.
    for (uint32_t u = 0; u < 5; ++u) {
        uint32_t code = (header >> (16 + 2 * u)) & 3;
        if (code != 0 && code != 2) {
            *error = "unit code " + std::to_string(code);
            return false;
        }
        d.units[u].present = code == 2;
        d.units[u].vector = vector_unit[u];
        if (d.units[u].present) {
            d.units[u].regs = reg_word(stream_bits(w, pos, 16));
            pos += 16;
        }
    }
    for (uint32_t u = 0; u < 5; ++u) {
        decoded_unit &x = d.units[u];
        if (!x.present)
            continue;
        if (x.vector) {
            uint64_t f = stream_bits(w, pos, 48);
            pos += 48;
            x.opcode_low = f & 0xFF;
            x.op_size = (f >> 8) & 3;
            for (uint32_t k = 0; k < 2; ++k) {
                uint64_t s = (f >> (10 + 13 * k)) & 0x1FFF;
                x.sources[k] = {(uint32_t)(s & 3), (uint32_t)((s >> 2) & 7), (uint32_t)(s >> 5)};
            }
            // These two reuse bits 25 to 35, which the loop above also read as the mode and
            // swizzle of the second source; both readings are kept for the test to choose from.
            x.inline_bits_8_10 = (f >> 25) & 7;
            x.inline_bits_0_7 = (f >> 28) & 0xFF;
            x.dest_mode = (f >> 36) & 3;
            x.out_modifier = (f >> 38) & 3;
            x.write_mask = (f >> 40) & 0xFF;
        } else {
            uint64_t f = stream_bits(w, pos, 32);
            pos += 32;
            x.opcode_low = f & 0xFF;
            x.scalar_sources[0] = (f >> 8) & 63;
            x.scalar_sources[1] = (f >> 14) & 63;
            x.inline_bits_0_4 = (f >> 20) & 63;
            x.out_modifier = (f >> 26) & 3;
            x.dest_is_32 = (f >> 28) & 1;
            x.component = (f >> 29) & 7;
        }
    }
    uint32_t bcode = (header >> 26) & 3;
    if (bcode == 3) {
        *error = "branch code 3";
        return false;
    }
    decoded_branch &b = d.branch;
    b.present = bcode != 0;
    if (b.present) {
        b.compact = bcode == 1;
        b.field_bit = pos;
        b.raw = stream_bits(w, pos, b.compact ? 16 : 48);
        b.op = b.raw & 7;
        b.target_tag = (b.raw >> 3) & 15;
        if (b.compact) {
            b.truth = (b.raw >> 14) & 3;
            if (b.op == 1) {
                b.sub_kind = (b.raw >> 7) & 3;
                b.offset = sign_extend((b.raw >> 9) & 0x7F, 7);
            } else {
                b.offset = sign_extend((b.raw >> 7) & 0x7F, 7);
            }
        } else {
            b.sub_kind = (b.raw >> 7) & 3;
            b.offset = sign_extend((b.raw >> 9) & 0x7FFFFF, 23);
            b.truth = (uint32_t)(b.raw >> 32) & 0xFFFF;
        }
        pos += b.compact ? 16 : 48;
    }
    // Checked after the reads: an overrunning word has by then picked up bits of its neighbour or
    // zeros, and is turned into a failure here. Space left over is accepted.
    if (pos > base + 128ull * d.quads) {
        *error = "fields overrun the word's quads";
        return false;
    }
    uint64_t last = d.first_word + 4ull * (d.quads - 1);
    for (uint32_t j = 0; j < 8; ++j)
        d.last_quad_halves[j] = (uint16_t)stream_bits(w, last * 32 + 16 * j, 16);
    return true;
}

} // namespace

// Appends to `out` without clearing it; words decoded before an error stay in it.
bool decode_stream(const std::vector<uint32_t> &words, std::vector<decoded_word> *out, std::string *error)
{
    uint64_t i = 0;
    while (i < words.size()) {
        decoded_word d = {};
        d.first_word = i;
        d.tag = words[i] & 15;
        d.next_tag = (words[i] >> 4) & 15;
        if (d.tag >= 2 && d.tag <= 4) {
            d.kind = 4;
            d.quads = 1;
        } else if (d.tag == 5) {
            d.kind = 2;
            d.quads = 1;
        } else if (d.tag >= 8) {
            // The low two bits hold the length less one: tags 8 and 12 take one quad, 11 and 15
            // take four. Tags 0, 1, 6 and 7 match no case and are rejected.
            d.kind = 1;
            d.quads = (d.tag & 3) + 1;
        } else {
            *error = "word " + std::to_string(i) + ": tag " + std::to_string(d.tag);
            return false;
        }
        if (i + 4ull * d.quads > words.size()) {
            *error = "word " + std::to_string(i) + " runs past the stream";
            return false;
        }
        if (d.kind == 1 && !decode_arith(words, d, error))
            return false;
        if (d.kind == 2)
            for (uint32_t s = 0; s < 2; ++s) {
                // The slots start at bits 8 and 68, right after the two 4-bit tags, and end
                // exactly at bit 128.
                d.ls_slots[s] = stream_bits(words, i * 32 + 8 + 60 * s, 60);
                d.ls_opcode[s] = d.ls_slots[s] & 0xFF;
            }
        out->push_back(d);
        i += 4ull * d.quads;
    }
    return true;
}

std::string check_stream_invariants(const std::vector<decoded_word> &words, const std::vector<bool> &ends_block)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const decoded_word &w = words[i];
        uint32_t want;
        // A block end wins over the position, so a last word that ends its block wants 1 and not
        // 0. Words beyond the end of `ends_block` count as not ending one.
        if (i < ends_block.size() && ends_block[i])
            want = 1;
        else
            want = i + 1 < words.size() ? words[i + 1].tag : 0;
        if (w.next_tag != want)
            return "word " + std::to_string(i) + ": next tag " + std::to_string(w.next_tag) + ", want " +
                   std::to_string(want);
        if (w.kind == 1 && w.branch.present && (w.branch.op != 4)) {
            // Offsets count quads from the end of the branching word: at first_word 8 with two
            // quads, offset -4 gives 2 + 2 - 4 = quad 0.
            int64_t target = (int64_t)(w.first_word / 4) + w.quads + w.branch.offset;
            bool found = false;
            for (const decoded_word &t : words)
                if ((int64_t)(t.first_word / 4) == target) {
                    found = true;
                    // Bit 2 may be set in the branch's tag alone: target tag 13 accepts a word of
                    // tag 9 or 13, but target tag 9 does not accept 13.
                    if (t.tag != (w.branch.target_tag & ~4u) && t.tag != w.branch.target_tag)
                        return "word " + std::to_string(i) + ": branch tag " + std::to_string(w.branch.target_tag) +
                               " for a word of tag " + std::to_string(t.tag);
                }
            if (!found)
                return "word " + std::to_string(i) + ": branch to quad " + std::to_string(target) +
                       ", not a word start";
        }
    }
    return std::string();
}
