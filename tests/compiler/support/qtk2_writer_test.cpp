/*
 * Builds small trees of QTK2 structures, writes them to a growing memory stream and compares the
 * result with byte sequences spelled out by hand. A block is a four-byte tag, a 32-bit payload
 * size and the payload; the size leaves out the block's own eight header bytes but counts the full
 * headers of blocks nested inside it. The trees hold pointers to locals of the test, so those
 * locals must live until the write returns. The fixture opens one stream through a harness that
 * also records errors, allocation requests and released buffers. Table-driven tests open a new
 * stream for each row, so the output of one row cannot mix with that of another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Qtk2Support.h"
#include "TestHeap.h"

using vornoc_test::Bytes;
using vornoc_test::Qtk2Harness;
using vornoc_test::streamBytes;
using vornoc_test::TestRoot;

namespace {

// googletest constructs a new fixture for each test, so stream contents, recorded errors and
// failure settings never carry over from one test to the next.
class Qtk2Writer : public ::testing::Test, protected TestRoot {
protected:
    Qtk2Harness h;
    qtk2_stream s;
    // Opening the stream already allocates its first buffer and can therefore fail. A fatal
    // failure here makes googletest skip the test body, so the tests may use s without checking it
    // again.
    void SetUp() override { ASSERT_EQ(QTK2_OK, h.initWriter(&s)); }

    // Returned by value, so each test owns a copy whose address it can store in a type. The values
    // match tpgeBlock(1, 1, 2, 1, 4): the sixth one, zero here, is the word that tpgeBlock leaves
    // as four zero bytes.
    static qtk2_tpge floatHighp()
    {
        return qtk2_tpge{1, 1, 2, 1, 4, 0};
    }
};

// Expected bytes of a whole TPGE block, 20 in all: 8 of header, four one-byte fields, the 32-bit
// stride and a last word left zero. A test whose structure has a nonzero last field must patch
// that word afterwards, at the fourth byte from the end when this block comes last.
Bytes tpgeBlock(uint32_t type, uint32_t vec, uint32_t size, uint32_t prec, uint32_t stride)
{
    return Bytes().hdr("TPGE", 12).u8(type).u8(vec).u8(size).u8(prec).u32(stride).zeros(4);
}

// A string payload is the text, one terminating zero and zeros up to a multiple of 4. Length 3
// fills 4 bytes exactly, length 4 needs 8 because the terminator starts a new word, and the empty
// string still takes 4.
TEST_F(Qtk2Writer, StringsCarryTerminatorAndPadding)
{
    qtk2_string three = {3, "abc"};
    qtk2_string four = {4, "abcd"};
    qtk2_string empty = {0, ""};
    ASSERT_EQ(QTK2_OK, qtk2_write_string(&s, &three));
    ASSERT_EQ(QTK2_OK, qtk2_write_string(&s, &four));
    ASSERT_EQ(QTK2_OK, qtk2_write_string(&s, &empty));
    Bytes expected;
    expected.hdr("STRI", 4).text("abc").zeros(1);
    expected.hdr("STRI", 8).text("abcd").zeros(4);
    expected.hdr("STRI", 4).zeros(4);
    EXPECT_EQ(expected.b, streamBytes(s));
}

// Raw data has no terminator, so a length that is already a multiple of 4 gets nothing added: 12
// bytes stay 12, while 10 bytes get two zeros. In both cases the header holds the padded size, so
// the true length of 10 is not in the output.
TEST_F(Qtk2Writer, RawBytesArePaddedWithoutTerminator)
{
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    qtk2_bytes ten = {10, data};
    qtk2_bytes twelve = {12, data};
    ASSERT_EQ(QTK2_OK, qtk2_write_psir(&s, &ten));
    ASSERT_EQ(QTK2_OK, qtk2_write_psir(&s, &twelve));
    Bytes expected;
    expected.hdr("PSIR", 12);
    for (int i = 1; i <= 10; ++i)
        expected.u8(i);
    expected.zeros(2).hdr("PSIR", 12);
    for (int i = 1; i <= 12; ++i)
        expected.u8(i);
    EXPECT_EQ(expected.b, streamBytes(s));
}

// Compares each kind of type in two ways: the result of qtk2_type_size and the bytes from
// qtk2_write_type. The size is the payload of the block inside TYPE, without that block's header.
// For the float it is 12, while the TYPE header says 20, which is 12 plus the 8 bytes of the TPGE
// header.
TEST_F(Qtk2Writer, TypeDescriptionGoldens)
{
    qtk2_tpge f = floatHighp();
    qtk2_tpge v4 = {1, 4, 2, 1, 16, 0};
    // The last field is 9 so that a nonzero value is seen to reach the output; the expected bytes
    // of the rows that use this column are patched to match.
    qtk2_tpge v3 = {1, 3, 2, 2, 12, 9};
    qtk2_tpar arr = {3, {}};
    arr.element.tpge = &v4;
    qtk2_tpma m3 = {3, 0, 16, v3};
    qtk2_string inst = {4, "inst"};
    qtk2_member members[2] = {};
    members[0].name = {1, "a"};
    members[0].offset = 0;
    members[0].flags = 0;
    members[0].location = 0xFFFF;
    members[0].type.tpge = &f;
    members[1].name = {5, "bcdef"};
    members[1].offset = 16;
    members[1].flags = 4;
    members[1].location = 2;
    members[1].semantics = 64;
    members[1].type.tpma = &m3;
    qtk2_tpib block = {5, 1, 64, 2, members, nullptr};
    // A shallow copy: both blocks share the members array and differ in the instance name alone.
    // The named row therefore grows by just one STRI block, 8 bytes of header and 8 of padded
    // text.
    qtk2_tpib named = block;
    named.instance_name = &inst;

    struct Row {
        const char *name;
        qtk2_type type;
        uint32_t size;
        Bytes bytes;
    };
    // Payload of 52: the name block takes 12, offset 4, flags, a zero byte and location 4,
    // semantics 4, and the TYPE block 28. With its header the member adds 60 to the enclosing
    // block.
    Bytes memberA = Bytes().hdr("TPSE", 52).hdr("STRI", 4).text("a").zeros(3).u32(0).u8(0).u8(0).u16(0xFFFF).u32(0)
                        .hdr("TYPE", 20).add(tpgeBlock(1, 1, 2, 1, 4));
    // Payload of 72: the five-letter name takes 16 with its header, the fixed fields 12 and the
    // TYPE block 44. With its header the member adds 80, so the block row expects 12 + 60 + 80 =
    // 152.
    Bytes memberB = Bytes().hdr("TPSE", 72).hdr("STRI", 8).text("bcdef").zeros(3).u32(16).u8(4).u8(0).u16(2).u32(64)
                        .hdr("TYPE", 36).hdr("TPMA", 28).u8(3).u8(0).u8(0).u8(0).u32(16).add(tpgeBlock(1, 3, 2, 2, 12));
    memberB.b[memberB.b.size() - 4] = 9; // aux_qualifier of the column
    Row rows[] = {
        {"float", {}, 12, Bytes().hdr("TYPE", 20).add(tpgeBlock(1, 1, 2, 1, 4))},
        {"vec4_array", {}, 32,
         Bytes().hdr("TYPE", 40).hdr("TPAR", 32).u32(3).hdr("TYPE", 20).add(tpgeBlock(1, 4, 2, 1, 16))},
        {"mat3", {}, 28, Bytes().hdr("TYPE", 36).add(Bytes().hdr("TPMA", 28).u8(3).u8(0).u8(0).u8(0).u32(16))
                            .add(tpgeBlock(1, 3, 2, 2, 12))},
        {"block", {}, 12 + 60 + 80,
         Bytes().hdr("TYPE", 160).hdr("TPIB", 152).u8(5).u8(1).u16(0).u32(64).u32(2).add(memberA).add(memberB)},
        {"named_block", {}, 12 + 60 + 80 + 16,
         Bytes().hdr("TYPE", 176).hdr("TPIB", 168).u8(5).u8(1).u16(0).u32(64).u32(2).add(memberA).add(memberB)
             .hdr("STRI", 8).text("inst").zeros(4)},
    };
    // The types start out empty and get one pointer each here, by index, so the order of these
    // lines must follow the order of the rows above.
    rows[0].type.tpge = &f;
    rows[1].type.tpar = &arr;
    rows[2].type.tpma = &m3;
    // The matrix ends with its column description, so the fourth byte from the end is the low byte
    // of the column's last field, 9 in v3.
    rows[2].bytes.b[rows[2].bytes.b.size() - 4] = 9;
    rows[3].type.tpib = &block;
    rows[4].type.tpib = &named;
    for (Row &r : rows) {
        SCOPED_TRACE(r.name);
        qtk2_stream t;
        ASSERT_EQ(QTK2_OK, h.initWriter(&t));
        EXPECT_EQ(r.size, qtk2_type_size(&r.type));
        ASSERT_EQ(QTK2_OK, qtk2_write_type(&t, &r.type));
        EXPECT_EQ(r.bytes.b, streamBytes(t));
    }
}

// Writes an empty table and then a table with one symbol to the same stream, which also shows that
// a second write appends. The empty one is just a zero count, and its null array is accepted.
TEST_F(Qtk2Writer, SymbolGolden)
{
    qtk2_tpge f = floatHighp();
    qtk2_relo relo = {3, 16, 1};
    qtk2_relo *relos[] = {&relo};
    uint32_t init[] = {0x3F800000};
    qtk2_sini sini = {1, init};
    qtk2_symb sym = {};
    sym.name = {1, "u"};
    sym.flags = 4;
    sym.address = 0;
    sym.binding = 0xFFFF;
    sym.location = 0xFFFF;
    sym.type.tpge = &f;
    sym.relo_count = 1;
    sym.relos = relos;
    sym.sini = &sini;
    qtk2_symb *syms[] = {&sym};
    qtk2_ssym table = {1, syms};
    qtk2_ssym empty = {0, nullptr};
    ASSERT_EQ(QTK2_OK, qtk2_write_ssym(&s, &empty));
    ASSERT_EQ(QTK2_OK, qtk2_write_ssym(&s, &table));
    // The size of the symbol's payload: name 12, flags with padding 4, two words 8, binding and
    // location 4, TYPE 28, two words 8, RELO 20 and SINI 16. The table's own payload is 112, since
    // it adds the count of 4 and the SYMB header of 8.
    EXPECT_EQ(100u, qtk2_symbols_size(&table));
    Bytes expected;
    expected.hdr("SSYM", 4).u32(0);
    expected.hdr("SSYM", 112).u32(1).hdr("SYMB", 100).hdr("STRI", 4).text("u").zeros(3).u8(4).zeros(3).u32(0)
        .u32(0).u16(0xFFFF).u16(0xFFFF).hdr("TYPE", 20).add(tpgeBlock(1, 1, 2, 1, 4)).u32(0).u32(1)
        .hdr("RELO", 12).u32(3).u32(16).u8(1).zeros(3).hdr("SINI", 8).u32(1).u32(0x3F800000);
    EXPECT_EQ(expected.b, streamBytes(s));
}

// A name too long for the room left in the stream's first buffer: it is
// written across the growth, and every enclosing size counts all of it.
TEST_F(Qtk2Writer, SizesOfBlocksAroundAGrowthAreThoseOfTheirPayloads)
{
    const std::string name(300, 'n');
    qtk2_tpge f = floatHighp();
    qtk2_relo relo = {3, 16, 1};
    qtk2_relo *relos[] = {&relo};
    uint32_t init[] = {0x3F800000};
    qtk2_sini sini = {1, init};
    qtk2_symb sym = {};
    sym.name = {(uint32_t)name.size(), name.c_str()};
    sym.flags = 4;
    sym.binding = 0xFFFF;
    sym.location = 0xFFFF;
    sym.type.tpge = &f;
    sym.relo_count = 1;
    sym.relos = relos;
    sym.sini = &sini;
    qtk2_symb *syms[] = {&sym};
    qtk2_ssym table = {1, syms};
    ASSERT_EQ(QTK2_OK, qtk2_write_ssym(&s, &table));
    // The whole table takes 420 bytes, 8 of header and 412 of payload, so the stream has to leave
    // its first 256-byte buffer. One growth to 1024 is enough.
    EXPECT_EQ(1024u, s.capacity);
    // The one-letter symbol of SymbolGolden is 100 bytes with a 4-byte
    // string payload; this name's payload is 300 + terminator, padded: 304.
    Bytes expected;
    // Only the name differs in length from the small symbol, so 100 - 4 + 304 gives 400 for SYMB,
    // and the same 300 extra bytes show up in SSYM. The four zeros after the text are the
    // terminator and three bytes of padding.
    expected.hdr("SSYM", 4 + 8 + 400).u32(1).hdr("SYMB", 400).hdr("STRI", 304).text(name.c_str()).zeros(4).u8(4)
        .zeros(3).u32(0).u32(0).u16(0xFFFF).u16(0xFFFF).hdr("TYPE", 20).add(tpgeBlock(1, 1, 2, 1, 4)).u32(0).u32(1)
        .hdr("RELO", 12).u32(3).u32(16).u8(1).zeros(3).hdr("SINI", 8).u32(1).u32(0x3F800000);
    EXPECT_EQ(expected.b, streamBytes(s));
}

// Sizes are found before the first byte of a write; a tree of more blocks
// than the writer plans ahead for is sized block by block instead. Both give
// the same bytes: here 100 symbols (500 blocks) and 300 (1500 blocks).
TEST_F(Qtk2Writer, LargeTablesHaveTheSizesOfSmallOnes)
{
    qtk2_tpge f = floatHighp();
    qtk2_relo relo = {3, 16, 1};
    qtk2_relo *relos[] = {&relo};
    uint32_t init[] = {0x3F800000};
    qtk2_sini sini = {1, init};
    qtk2_symb sym = {};
    sym.name = {1, "u"};
    sym.flags = 4;
    sym.binding = 0xFFFF;
    sym.location = 0xFFFF;
    sym.type.tpge = &f;
    sym.relo_count = 1;
    sym.relos = relos;
    sym.sini = &sini;
    for (uint32_t n : {100u, 300u}) {
        SCOPED_TRACE(n);
        Qtk2Harness harness;
        qtk2_stream out;
        ASSERT_EQ(QTK2_OK, harness.initWriter(&out));
        // Every entry points to the same symbol. The writer must write it out again for each entry
        // and not treat repeated pointers as one, so the expected bytes are one block repeated n
        // times.
        std::vector<qtk2_symb *> syms(n, &sym);
        qtk2_ssym table = {n, syms.data()};
        ASSERT_EQ(QTK2_OK, qtk2_write_ssym(&out, &table));
        Bytes expected;
        // A symbol takes 108 bytes with its header, so the payload is 4 + 100 * 108 = 10804 for
        // the first count and 32404 for the second.
        expected.hdr("SSYM", 4 + n * (8 + 100)).u32(n);
        for (uint32_t i = 0; i < n; ++i)
            expected.hdr("SYMB", 100).hdr("STRI", 4).text("u").zeros(3).u8(4).zeros(3).u32(0).u32(0).u16(0xFFFF)
                .u16(0xFFFF).hdr("TYPE", 20).add(tpgeBlock(1, 1, 2, 1, 4)).u32(0).u32(1).hdr("RELO", 12).u32(3)
                .u32(16).u8(1).zeros(3).hdr("SINI", 8).u32(1).u32(0x3F800000);
        EXPECT_EQ(expected.b, streamBytes(out));
    }
}

// The smallest complete vertex container: every size spelled out.
TEST_F(Qtk2Writer, MinimalVertexContainerGolden)
{
    qtk2_vehw vehw = {7, 2, 0};
    qtk2_vela vela = {2};
    qtk2_ssym e[6] = {};
    qtk2_ubuf ubuf = {0, nullptr};
    qtk2_fsha fsha = {240, 16, 4, 2, 0x00010005};
    const uint8_t code[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    qtk2_ebin ebin = {};
    ebin.fsha = &fsha;
    ebin.objc = {4, code};
    qtk2_ebin *ebins[] = {&ebin};
    // The first table comes before the buffers and the other five after them, which is also their
    // order in the output. The three null pointers at the end are optional blocks, and nothing at
    // all is written for them, not even an empty header.
    qtk2_cver cver = {&vela, &e[0], &ubuf, &e[1], &e[2], &e[3], &e[4], &e[5], 1, ebins, nullptr, nullptr, nullptr};
    qtk2_fmt0 fmt = {};
    fmt.vehw = &vehw;
    fmt.cver = &cver;
    qtk2_fmt0 *formats[] = {&fmt};
    qtk2_block root = {1, formats};

    // Two words, the FSHA block of 28 and the OBJC block of 12 make 48. In the stage block the
    // language, six tables and buffers take 96, the entry count 4 and the entry with its header
    // 56, which gives 156.
    EXPECT_EQ(48u, qtk2_ebin_size(&ebin));
    EXPECT_EQ(156u, qtk2_cver_size(&cver));
    ASSERT_EQ(QTK2_OK, qtk2_write(&s, &root));
    Bytes x;
    // The sizes add up from the inside: FMT0 holds VEHW with 20 bytes and CVER with 164, which is
    // 184; QTK2 holds the count and FMT0 with its header, 4 + 192 = 196. Another 8 for the
    // outermost header gives the 204 checked below.
    x.hdr("QTK2", 196).u32(1).hdr("FMT0", 184).hdr("VEHW", 12).u32(7).u32(2).u32(0);
    x.hdr("CVER", 156).hdr("VELA", 4).u32(2).hdr("SSYM", 4).u32(0).hdr("UBUF", 4).u32(0);
    for (int i = 0; i < 5; ++i)
        x.hdr("SSYM", 4).u32(0);
    x.u32(1).hdr("EBIN", 48).u32(0).u32(0).hdr("FSHA", 20).u32(240).u32(16).u32(4).u32(2).u32(0x00010005);
    x.hdr("OBJC", 4).u8(0xDE).u8(0xAD).u8(0xBE).u8(0xEF);
    EXPECT_EQ(x.b, streamBytes(s));
    EXPECT_EQ(204u, s.size);
    EXPECT_TRUE(h.errors.empty());
}

// A null root counts as success and leaves the stream empty: not even the outer header is written.
TEST_F(Qtk2Writer, NullRootWritesNothing)
{
    EXPECT_EQ(QTK2_OK, qtk2_write(&s, nullptr));
    EXPECT_EQ(0u, s.size);
}

// A full buffer is replaced by one four times as large when the next byte arrives, so byte 257
// leads to 1024 and byte 1025 to 4096. The old buffers must be handed back once each, in order,
// and their contents carried over.
TEST_F(Qtk2Writer, StreamGrowsFourfoldAndReleasesOldBuffers)
{
    EXPECT_EQ(256u, s.capacity);
    uint8_t *first = s.buffer;
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(QTK2_OK, qtk2_put_u8(&s, (uint8_t)i));
    EXPECT_EQ(1024u, s.capacity);
    uint8_t *second = s.buffer;
    for (int i = 257; i < 1025; ++i)
        ASSERT_EQ(QTK2_OK, qtk2_put_u8(&s, (uint8_t)i));
    EXPECT_EQ(4096u, s.capacity);
    EXPECT_EQ((std::vector<void *>{first, second}), h.released);
    // The cast wraps at 256 just as it did when the bytes were written, so a byte that was lost or
    // moved during either copy shows up as a mismatch.
    for (int i = 0; i < 1025; ++i)
        ASSERT_EQ((uint8_t)i, s.buffer[i]);

    // Makes the next allocation fail, counted from the requests made so far. Filling the rest of
    // the 4096 bytes needs no allocation, so the first failure must come from the word after them.
    h.failFrom = (int64_t)h.requests.size();
    for (int i = 1025; i < 4096; ++i)
        ASSERT_EQ(QTK2_OK, qtk2_put_u8(&s, 0));
    EXPECT_EQ(QTK2_OUT_OF_MEMORY, qtk2_put_u32(&s, 1));
    EXPECT_EQ("Could not expand memory buffer", h.lastError());
    // The refused word left no partial bytes behind.
    EXPECT_EQ(4096u, s.size);
}

// Words and half-words are little-endian wherever they fall: inside the
// buffer, ending on its last byte, or straddling the growth.
TEST_F(Qtk2Writer, WordsKeepTheirByteOrderAcrossTheGrowth)
{
    // The starts place the three values differently around the 256-byte limit. From 252 the first
    // word ends on the last byte; from 253 to 255 it is split; from 256 it begins with the growth.
    // From 251 the half-word is split, taking bytes 255 and 256, and from 248 the second word is,
    // as it begins at 254.
    for (uint32_t start : {0u, 248u, 251u, 252u, 253u, 254u, 255u, 256u}) {
        SCOPED_TRACE(start);
        qtk2_stream w = {};
        ASSERT_EQ(QTK2_OK, h.initWriter(&w));
        for (uint32_t i = 0; i < start; ++i)
            ASSERT_EQ(QTK2_OK, qtk2_put_u8(&w, 0xEE));
        // Together the three values give the bytes 1 to 10 in order when the lowest byte goes
        // first, so the expected data is a plain count after the filler.
        ASSERT_EQ(QTK2_OK, qtk2_put_u32(&w, 0x04030201u));
        ASSERT_EQ(QTK2_OK, qtk2_put_u16(&w, 0x0605));
        ASSERT_EQ(QTK2_OK, qtk2_put_u32(&w, 0x0A090807u));
        ASSERT_EQ(start + 10, w.size);
        ASSERT_EQ(start + 10, w.position);
        std::vector<uint8_t> expected(start, 0xEE);
        for (uint8_t b = 1; b <= 10; ++b)
            expected.push_back(b);
        EXPECT_EQ(expected, std::vector<uint8_t>(w.buffer, w.buffer + w.size));
    }
}

// A failure to get the first buffer is told by the return code alone. This differs from a failed
// growth, which also records a message.
TEST_F(Qtk2Writer, FailedFirstBufferReportsNothing)
{
    Qtk2Harness failing;
    failing.failFrom = 0;
    qtk2_stream t;
    EXPECT_EQ(QTK2_OUT_OF_MEMORY, failing.initWriter(&t));
    EXPECT_TRUE(failing.errors.empty());
}

// Values above a field's maximum stop the write before any byte of the
// value; the comparison is numeric, not by bits.
TEST_F(Qtk2Writer, MaximaAreCheckedBeforeWriting)
{
    struct Row {
        const char *name;
        uint32_t value;
        bool accepted;
        const char *message;
    };
    const Row vehw[] = {
        {"core_11", 11, true, ""},
        {"core_12", 12, false, "Trying to write a value larger than VEHW_core_MAX_VALUE_ALLOWED for 'core'"},
    };
    for (const Row &r : vehw) {
        SCOPED_TRACE(r.name);
        qtk2_stream t;
        Qtk2Harness hh;
        ASSERT_EQ(QTK2_OK, hh.initWriter(&t));
        qtk2_vehw v = {r.value, 0, 0};
        qtk2_fmt0 fmt = {};
        qtk2_cble cble = {};
        fmt.vehw = &v;
        fmt.cble = &cble;
        qtk2_fmt0 *formats[] = {&fmt};
        qtk2_block root = {1, formats};
        int32_t code = qtk2_write(&t, &root);
        EXPECT_EQ(r.accepted ? QTK2_OK : QTK2_BAD_DATA, code);
        EXPECT_EQ(r.message, hh.lastError());
        // A refused value leaves the headers that came before it in the stream: 8 + 4 for QTK2, 8
        // for FMT0 and 8 for VEHW, 28 in all. Callers must therefore go by the return code and not
        // by whether the stream holds data.
        if (!r.accepted)
            EXPECT_EQ(12u + 8 + 8, t.size) << "QTK2 header and count, FMT0 header, VEHW header";
    }

    // Each write puts the value into one field; an empty message: accepted.
    struct Small {
        const char *name;
        int32_t (*write)(qtk2_stream *, uint32_t);
        uint32_t value;
        const char *message;
    };
    // Puts the value into the last FSHA field and leaves the other four at zero, so that field
    // alone decides the outcome.
    int32_t (*const writeFsha)(qtk2_stream *, uint32_t) = [](qtk2_stream *t, uint32_t v) {
        qtk2_fsha f = {0, 0, 0, 0, v};
        qtk2_ebin ebin = {};
        ebin.fsha = &f;
        return qtk2_write_ebin(t, &ebin);
    };
    // BLDM is reached through a whole container here. The format has no VEHW and the stage has
    // nothing but this block, and the accepted row below shows that the writer takes such null
    // pointers without an error.
    int32_t (*const writeBldm)(qtk2_stream *, uint32_t) = [](qtk2_stream *t, uint32_t v) {
        qtk2_bldm b = {v};
        qtk2_cfra c = {};
        c.bldm = &b;
        qtk2_fmt0 f = {};
        f.cfra = &c;
        qtk2_fmt0 *fs[] = {&f};
        qtk2_block r = {1, fs};
        return qtk2_write(t, &r);
    };
    // The second row tells a numeric check from a mask. 0x800 is the one bit below the top that is
    // clear in the maximum 0x7FFFF7FF, so a mask would refuse it, but as a number it is smaller
    // and passes. 0x7FFFF800 is the maximum plus one and fails.
    const Small small[] = {
        {"fsha_max", writeFsha, 0x7FFFF7FF, ""},
        {"fsha_bit_11_alone", writeFsha, 0x800, ""},
        {"fsha_one_above", writeFsha, 0x7FFFF800,
         "Trying to write a value larger than FSHA_flags_MAX_VALUE_ALLOWED for 'flags'"},
        {"bldm_ok", writeBldm, 0x7FFF, ""},
        {"bldm_over", writeBldm, 0x8000, "Trying to write a value larger than BLDM_flags_MAX_VALUE_ALLOWED for 'flags'"},
        {"point_mode", [](qtk2_stream *t, uint32_t v) {
             qtk2_mtse m = {1, 1, 1, v, 3};
             return qtk2_write_mtse(t, &m);
         }, 2, "Trying to write a value larger than 1 for 'point_mode'"},
        {"is_row_major", [](qtk2_stream *t, uint32_t v) {
             qtk2_tpma m = {2, v, 8, {1, 2, 2, 1, 8, 0}};
             qtk2_type ty = {};
             ty.tpma = &m;
             return qtk2_write_type(t, &ty);
         }, 2, "Trying to write a value larger than 1 for 'is_row_major'"},
        {"scalar_type", [](qtk2_stream *t, uint32_t v) {
             qtk2_tpge g = {v, 1, 2, 1, 4, 0};
             return qtk2_write_tpge(t, &g);
         }, 5, "Trying to write a value larger than TPGE_scalar_type_MAX_VALUE_ALLOWED for 'scalar_type'"},
        {"member_flags", [](qtk2_stream *t, uint32_t v) {
             qtk2_tpge g = {1, 1, 2, 1, 4, 0};
             qtk2_member m = {};
             m.flags = v;
             m.type.tpge = &g;
             return qtk2_write_member(t, &m);
         }, 16, "Trying to write a value larger than symbol_flags_MAX_VALUE_ALLOWED for 'flags'"},
        {"relo_kind", [](qtk2_stream *t, uint32_t v) {
             qtk2_relo r = {v, 0, 0};
             return qtk2_write_relo(t, &r);
         }, 13, "Trying to write a value larger than RELO_kind_MAX_VALUE_ALLOWED for 'kind'"},
        {"vela_lang", [](qtk2_stream *t, uint32_t v) {
             qtk2_vela l = {v};
             return qtk2_write_vela(t, &l);
         }, 7, "Trying to write a value larger than VELA_lang_MAX_VALUE_ALLOWED for 'lang'"},
        {"uboi_flags", [](qtk2_stream *t, uint32_t v) {
             qtk2_uboi b = {16, v};
             qtk2_uboi *bs[] = {&b};
             qtk2_ubuf u = {1, bs};
             return qtk2_write_ubuf(t, &u);
         }, 4, "Trying to write a value larger than UBUF_flags_MAX_VALUE_ALLOWED for 'flags'"},
    };
    for (const Small &r : small) {
        SCOPED_TRACE(r.name);
        qtk2_stream t;
        Qtk2Harness hh;
        ASSERT_EQ(QTK2_OK, hh.initWriter(&t));
        // The message also decides the expected code: an empty one stands for success, any other
        // for bad data. A new accepted row must therefore keep its message empty.
        EXPECT_EQ(*r.message ? QTK2_BAD_DATA : QTK2_OK, r.write(&t, r.value));
        EXPECT_EQ(r.message, hh.lastError());
    }
}

// A union is a set of pointers of which exactly one may be set. Two set pointers and none at all
// give different messages, and the name in the message tells which union was at fault.
TEST_F(Qtk2Writer, UnionsMustHoldExactlyOneMember)
{
    qtk2_vehw vehw = {7, 2, 0};
    qtk2_cver cver = {};
    qtk2_cfra cfra = {};
    qtk2_fmt0 fmt = {};
    fmt.vehw = &vehw;
    fmt.cver = &cver;
    fmt.cfra = &cfra;
    qtk2_fmt0 *formats[] = {&fmt};
    qtk2_block root = {1, formats};
    EXPECT_EQ(QTK2_BAD_DATA, qtk2_write(&s, &root));
    EXPECT_EQ("Union 'block_fmt0' has more than one field set", h.lastError());
    // After the QTK2 header and count, nothing of FMT0 beyond its tag.
    ASSERT_EQ(16u, s.size);
    // Starts at offset 8 to pass over the QTK2 header, so the size stored in that header is not
    // part of this check.
    EXPECT_EQ((Bytes().u32(1).tag("FMT0").b), std::vector<uint8_t>(s.buffer + 8, s.buffer + 16));

    qtk2_tpge g = floatHighp();
    qtk2_tpsa sa = {3};
    struct Row {
        const char *name;
        qtk2_type type;
        const char *message;
        uint32_t bytes;
    };
    Row rows[] = {{"two", {}, "Union 'block_type' has more than one field set", 8},
                  {"none", {}, "Union 'block_type' has no set block", 8}};
    rows[0].type.tpge = &g;
    rows[0].type.tpsa = &sa;
    for (Row &r : rows) {
        SCOPED_TRACE(r.name);
        qtk2_stream t;
        Qtk2Harness hh;
        ASSERT_EQ(QTK2_OK, hh.initWriter(&t));
        EXPECT_EQ(QTK2_BAD_DATA, qtk2_write_type(&t, &r.type));
        EXPECT_EQ(r.message, hh.lastError());
        EXPECT_EQ(r.bytes, t.size) << "only the TYPE tag and size";
    }

    // The BFRE block is present but neither of its pointers is set. The error must come out
    // through the entry point that holds it, and name the inner union.
    qtk2_bfre bfre = {};
    qtk2_ebin ebin = {};
    qtk2_fsha fsha = {};
    ebin.fsha = &fsha;
    ebin.bfre = &bfre;
    qtk2_stream t;
    Qtk2Harness hh;
    ASSERT_EQ(QTK2_OK, hh.initWriter(&t));
    EXPECT_EQ(QTK2_BAD_DATA, qtk2_write_ebin(&t, &ebin));
    EXPECT_EQ("Union 'block_bfre' has no set block", hh.lastError());
}

} // namespace

namespace {

// Expected bytes of a whole STRI block. The payload size (n + 4) & ~3 rounds the length plus
// terminator up to a multiple of 4: 3 gives 4, 4 gives 8. The zeros that follow the text cover
// both the terminator and the padding.
Bytes stri(const char *text)
{
    uint32_t n = (uint32_t)strlen(text);
    return Bytes().hdr("STRI", (n + 4) & ~3u).text(text).zeros(((n + 4) & ~3u) - n);
}

// Expected bytes of n symbol tables without symbols, 12 bytes each: the header and a zero count.
Bytes emptyTables(int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.hdr("SSYM", 4).u32(0);
    return b;
}

// One format around the given stage block and what follows it in FMT0.
Bytes containerAround(const Bytes &fmt0Tail)
{
    // Must agree with the vehw value {5, 0, -1} that the test below puts into its formats. The
    // last field is signed there and is written as its two's complement word, all bits set.
    Bytes vehw = Bytes().hdr("VEHW", 12).u32(5).u32(0).u32((uint32_t)-1);
    // The two outer sizes are computed from the parts, so a caller has to spell out sizes only for
    // the stage block and what comes after it.
    Bytes fmt0 = Bytes().hdr("FMT0", (uint32_t)(vehw.b.size() + fmt0Tail.b.size())).add(vehw).add(fmt0Tail);
    return Bytes().hdr("QTK2", (uint32_t)(4 + fmt0.b.size())).u32(1).add(fmt0);
}

} // namespace

// Every block the minimal goldens leave out, each spelled out field by
// field: optional blocks of an entry point, the stage-specific blocks of
// every stage, the source blocks of a format and the remaining type members.
TEST_F(Qtk2Writer, RemainingBlockGoldens)
{
    qtk2_ssym none = {0, nullptr};
    qtk2_ubuf noBuffers = {0, nullptr};
    qtk2_vehw vehw = {5, 0, -1};

    // Entry point with every optional block.
    qtk2_fsha fsha = {1, 2, 3, 4, 5};
    qtk2_string entryName = {4, "main"};
    const uint8_t debug[3] = {9, 8, 7};
    qtk2_bytes dbug = {3, debug};
    qtk2_relo relo = {4, 8, 2};
    qtk2_relo *relos[] = {&relo};
    qtk2_grel grel = {1, relos};
    uint8_t rt[2] = {0, 1}, sizes[2] = {4, 4}, types[2] = {2, 3};
    uint32_t values[2] = {10, 20};
    // The three byte arrays have two entries each and are padded to 4 bytes one by one, not as a
    // group. That gives 4 + 4 + 3 * 4 + 2 * 4 = 28 for the payload.
    qtk2_spdf spdf = {1, 1, 100, 2, rt, sizes, types, values};
    qtk2_dsec dsec = {6, 7};
    qtk2_dsec *dsecs[] = {&dsec};
    qtk2_bfre bfre = {};
    bfre.spdf = &spdf;
    bfre.dsec_count = 1;
    bfre.dsecs = dsecs;
    qtk2_fd3d fd3d = {2, 1};
    qtk2_string refName = {1, "r"};
    qtk2_xptr ref = {{1, 2, 3, 4, 5}, {6, 7, 8, 9}, &refName};
    qtk2_xptr *refs[] = {&ref};
    qtk2_xptl list = {{1, "l"}, 3, 1, refs};
    qtk2_xptl *lists[] = {&list};
    qtk2_xpta xpta = {1, lists};
    const uint8_t code[2] = {0xAA, 0xBB};
    qtk2_ebin ebin = {};
    ebin.render_target = 5;
    ebin.fsha = &fsha;
    ebin.entry_name = &entryName;
    ebin.dbug = &dbug;
    ebin.grel = &grel;
    ebin.bfre = &bfre;
    ebin.fd3d = &fd3d;
    ebin.xpta = &xpta;
    ebin.objc = {2, code};
    // The tag SPDf ends in a small letter, unlike the other tags. The 268 bytes are two words 8,
    // FSHA 28, name 16, DBUG 12, GREL 32, BFRE 64, FD3D 12, XPTA 84 and OBJC 12.
    Bytes ebinBytes = Bytes().hdr("EBIN", 268).u32(5).u32(0).hdr("FSHA", 20).u32(1).u32(2).u32(3).u32(4).u32(5)
                          .add(stri("main")).hdr("DBUG", 4).u8(9).u8(8).u8(7).u8(0)
                          .hdr("GREL", 24).u32(1).hdr("RELO", 12).u32(4).u32(8).u8(2).zeros(3)
                          .hdr("BFRE", 56).hdr("SPDf", 28).u8(1).u8(1).u16(100).u32(2).u8(0).u8(1).zeros(2)
                          .u8(4).u8(4).zeros(2).u8(2).u8(3).zeros(2).u32(10).u32(20)
                          .u32(1).hdr("DSEC", 8).u32(6).u32(7)
                          .hdr("FD3D", 4).u8(2).u8(1).u16(0)
                          .hdr("XPTA", 76).u32(1).hdr("XPTL", 64).add(stri("l")).u32(3).u32(1)
                          .hdr("XPTR", 36).u32(1).u32(2).u32(3).u32(4).u32(5).u8(6).u8(7).u8(8).u8(9).add(stri("r"))
                          .hdr("OBJC", 4).u8(0xAA).u8(0xBB).zeros(2);

    // Compute stage: kernel, its parameters and work-group size, COMA, PSIR.
    qtk2_vela lang3 = {3};
    qtk2_kpar kpar = {{1, "p"}, {3, "int"}, 1};
    qtk2_kpar *kpars[] = {&kpar};
    qtk2_kwgs kwgs = {8, 4, 1};
    qtk2_kern kern = {{1, "k"}, 1, kpars, 64, 2, &kwgs};
    qtk2_coma coma = {&none, &none};
    const uint8_t pilot[1] = {0x55};
    qtk2_bytes psir = {1, pilot};
    qtk2_ccom ccom = {&lang3, &kern, &none, &noBuffers, &none, &none, &none, 0, nullptr, &coma, &psir};
    // The zero word after the tables is the entry count, written even with no entries. The kernel
    // payload is name 12, count 4, parameter 36, three fields with padding 8 and work-group size
    // 20, so 80; the whole stage comes to 208.
    Bytes ccomBytes = Bytes().hdr("CCOM", 208).hdr("VELA", 4).u32(3)
                          .hdr("KERN", 80).add(stri("k")).u32(1)
                          .hdr("KPAR", 28).add(stri("p")).add(stri("int")).u32(1)
                          .u32(64).u16(2).u16(0).hdr("KWGS", 12).u32(8).u32(4).u32(1)
                          .add(emptyTables(1)).hdr("UBUF", 4).u32(0).add(emptyTables(3)).u32(0)
                          .hdr("COMA", 24).add(emptyTables(2)).hdr("PSIR", 4).u8(0x55).zeros(3);

    // Fragment stage with its optional tail.
    qtk2_vela lang2 = {2};
    qtk2_tpge f = floatHighp();
    qtk2_outv outv = {{1, "o"}, {}, 0, 1};
    outv.type.tpge = &f;
    qtk2_outv *outvs[] = {&outv};
    qtk2_fotv fotv = {1, outvs};
    qtk2_lcal lcal = {16};
    qtk2_bldm bldm = {5};
    qtk2_achn achn = {{1, "a"}, {1, "b"}, 6, 1, 2, 3};
    qtk2_achn *achns[] = {&achn};
    qtk2_ainf ainf = {1, achns};
    // The null last pointer leaves out the raw block that the compute and vertex stages carry, so
    // the expected bytes end with AINF. The table between fotv and lcal is written even though it
    // is empty.
    qtk2_cfra cfra = {&lang2, &none, &noBuffers, &none, &none, &none, &none, 0, nullptr,
                      &fotv, &none, &lcal, &bldm, &ainf, nullptr};
    qtk2_fmt0 fragment = {};
    fragment.vehw = &vehw;
    fragment.cfra = &cfra;
    // The output count is a single byte followed by three zeros, whereas AINF starts with a full
    // word. The parts are 84 for the common blocks, 4 for the entry count, FOTV 64, a table 12,
    // LCAL 12, BLDM 12 and AINF 48, which makes 236.
    Bytes cfraBytes = Bytes().hdr("CFRA", 236).hdr("VELA", 4).u32(2).add(emptyTables(1)).hdr("UBUF", 4).u32(0)
                          .add(emptyTables(4)).u32(0)
                          .hdr("FOTV", 56).u8(1).u8(0).u16(0).hdr("OUTV", 44).add(stri("o"))
                          .hdr("TYPE", 20).add(tpgeBlock(1, 1, 2, 1, 4)).u16(0).u16(1)
                          .add(emptyTables(1)).hdr("LCAL", 4).u8(16).zeros(3).hdr("BLDM", 4).u32(5)
                          .hdr("AINF", 40).u32(1).hdr("ACHN", 28).add(stri("a")).add(stri("b")).u8(6).u8(1).u8(2).u8(3);

    // Tessellation control and geometry stages.
    qtk2_mtsc mtsc = {3, 128, 64, 4, 1};
    qtk2_mtse mtse = {2, 3, 2, 1, 3};
    qtk2_ctsc ctsc = {&lang3, &none, &noBuffers, &none, &none, &none, &none, &none, &none, 0, nullptr, &mtsc, &mtse};
    qtk2_fmt0 control = {};
    control.vehw = &vehw;
    control.ctsc = &ctsc;
    // Six tables follow the buffers here, against five in the vertex and geometry stages. MTSE has
    // five one-byte fields and is filled up with three zeros to 8 bytes.
    Bytes ctscBytes = Bytes().hdr("CTSC", 152).hdr("VELA", 4).u32(3).add(emptyTables(1)).hdr("UBUF", 4).u32(0)
                          .add(emptyTables(6)).u32(0)
                          .hdr("MTSC", 16).u32(3).u32(128).u32(64).u8(4).u8(1).u16(0)
                          .hdr("MTSE", 8).u8(2).u8(3).u8(2).u8(1).u8(3).u8(0).u16(0);
    uint32_t streamValues[2] = {0x11, 0x22};
    // The value 300 does not fit in a byte, so it shows that the second field is written as a
    // half-word: low byte 0x2C, then 0x01.
    qtk2_mgeo mgeo = {2, 300, 1, 6, 3, 1, 2, 3};
    qtk2_gsvc gsvc = {2, streamValues, 7, 8};
    qtk2_cgeo cgeo = {&lang3, &none, &noBuffers, &none, &none, &none, &none, &none, 0, nullptr, &mgeo, &gsvc};
    qtk2_fmt0 geometry = {};
    geometry.vehw = &vehw;
    geometry.cgeo = &cgeo;
    Bytes cgeoBytes = Bytes().hdr("CGEO", 148).hdr("VELA", 4).u32(3).add(emptyTables(1)).hdr("UBUF", 4).u32(0)
                          .add(emptyTables(5)).u32(0)
                          .hdr("MGEO", 12).u16(2).u16(300).u8(1).u8(6).u8(3).u8(1).u8(2).u8(3).u16(0)
                          .hdr("GSVC", 20).u16(2).u16(0).u32(0x11).u32(0x22).u32(7).u32(8);

    // Vertex stage tail, then the source blocks of the format.
    qtk2_gpos gpos = {1, {1, "p"}, {1, "q"}};
    qtk2_vmvw vmvw = {2};
    const uint8_t cpu[4] = {1, 2, 3, 4};
    qtk2_bytes vertexPilot = {4, cpu};
    qtk2_cver cver = {&lang2, &none, &noBuffers, &none, &none, &none, &none, &none, 0, nullptr,
                      &gpos, &vmvw, &vertexPilot};
    qtk2_string entry = {1, "e"};
    qtk2_ssrc ssrc = {2, {3, "src"}, &entry};
    const uint8_t d3d[5] = {1, 2, 3, 4, 5};
    qtk2_bytes d3ds = {5, d3d};
    qtk2_fmt0 vertex = {};
    vertex.vehw = &vehw;
    vertex.cver = &cver;
    vertex.ssrc = &ssrc;
    vertex.d3ds = &d3ds;
    // The size 160 ends with the PSIR block. SSRC and D3DS belong to the format and come after the
    // stage block, so they count toward FMT0 and not toward CVER.
    Bytes cverBytes = Bytes().hdr("CVER", 160).hdr("VELA", 4).u32(2).add(emptyTables(1)).hdr("UBUF", 4).u32(0)
                          .add(emptyTables(5)).u32(0)
                          .hdr("GPOS", 28).u8(1).u8(0).u16(0).add(stri("p")).add(stri("q"))
                          .hdr("VMVW", 4).u8(2).zeros(3).hdr("PSIR", 4).u8(1).u8(2).u8(3).u8(4)
                          .hdr("SSRC", 28).u32(2).add(stri("src")).add(stri("e"))
                          .hdr("D3DS", 8).u8(1).u8(2).u8(3).u8(4).u8(5).zeros(3);

    // Type members not in the type goldens: pointer, struct, sampler, atomic.
    qtk2_tpsa sampler = {7};
    qtk2_tppo pointer = {3, 2, {}};
    pointer.pointee.tpsa = &sampler;
    qtk2_tpac atomic = {12};
    qtk2_member member = {};
    member.name = {1, "m"};
    member.offset = 4;
    member.location = 0xFFFF;
    member.type.tpac = &atomic;
    qtk2_tpst structure = {32, 1, &member};
    qtk2_type pointerType = {}, structType = {};
    pointerType.tppo = &pointer;
    structType.tpst = &structure;
    // The pointer's payload is 4 bytes of fields plus a complete nested TYPE of 20, giving 24; the
    // outer TYPE adds the TPPO header and says 32.
    Bytes pointerBytes = Bytes().hdr("TYPE", 32).hdr("TPPO", 24).u8(3).u8(2).u16(0).hdr("TYPE", 12).hdr("TPSA", 4)
                             .u32(7);
    Bytes structBytes = Bytes().hdr("TYPE", 68).hdr("TPST", 60).u32(32).u32(1).hdr("TPSE", 44).add(stri("m")).u32(4)
                            .u8(0).u8(0).u16(0xFFFF).u32(0).hdr("TYPE", 12).hdr("TPAC", 4).u32(12);

    // The array and root exist only during the call, which is enough because the write has
    // finished by the time it returns.
    auto writeRoot = [](qtk2_stream *t, qtk2_fmt0 *format) {
        qtk2_fmt0 *formats[] = {format};
        qtk2_block root = {1, formats};
        return qtk2_write(t, &root);
    };
    struct Row {
        const char *name;
        std::function<int32_t(qtk2_stream *)> write;
        Bytes expected;
    };
    // The functions capture the structures above by reference, so the rows can be run only inside
    // this test. Rows without writeRoot write a single block, and their expected bytes have no
    // container around them.
    const Row rows[] = {
        {"ebin_optional_blocks", [&](qtk2_stream *t) { return qtk2_write_ebin(t, &ebin); }, ebinBytes},
        {"ccom", [&](qtk2_stream *t) { return qtk2_write_ccom(t, &ccom); }, ccomBytes},
        {"cfra", [&](qtk2_stream *t) { return writeRoot(t, &fragment); }, containerAround(cfraBytes)},
        {"ctsc", [&](qtk2_stream *t) { return writeRoot(t, &control); }, containerAround(ctscBytes)},
        {"cgeo", [&](qtk2_stream *t) { return writeRoot(t, &geometry); }, containerAround(cgeoBytes)},
        {"cver_ssrc_d3ds", [&](qtk2_stream *t) { return writeRoot(t, &vertex); }, containerAround(cverBytes)},
        {"pointer_type", [&](qtk2_stream *t) { return qtk2_write_type(t, &pointerType); }, pointerBytes},
        {"struct_type", [&](qtk2_stream *t) { return qtk2_write_type(t, &structType); }, structBytes},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        qtk2_stream t;
        Qtk2Harness hh;
        ASSERT_EQ(QTK2_OK, hh.initWriter(&t));
        ASSERT_EQ(QTK2_OK, r.write(&t)) << hh.lastError();
        EXPECT_EQ(r.expected.b, streamBytes(t));
    }
    // The size functions must give the same payload sizes as the headers checked above, again
    // without the block's own header. For the two types that is 24 and 60, the inner TPPO and TPST
    // payloads, and not the 32 and 68 stored in TYPE.
    EXPECT_EQ(268u, qtk2_ebin_size(&ebin));
    EXPECT_EQ(236u, qtk2_cfra_size(&cfra));
    EXPECT_EQ(152u, qtk2_ctsc_size(&ctsc));
    EXPECT_EQ(148u, qtk2_cgeo_size(&cgeo));
    EXPECT_EQ(160u, qtk2_cver_size(&cver));
    EXPECT_EQ(24u, qtk2_type_size(&pointerType));
    EXPECT_EQ(60u, qtk2_type_size(&structType));
}
