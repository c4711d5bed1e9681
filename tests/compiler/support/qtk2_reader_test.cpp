/*
 * Tests reading a container made of nested blocks, each with a tag, a payload size and a payload.
 * Valid input comes from a random tree generator or from hand-filled records passed through the
 * writer, and has to survive the trip back; damaged input is put together byte by byte and must be
 * refused with the right code and message. A harness stands behind each stream: it supplies
 * memory, can be told to fail from a given allocation on, and records messages and the largest
 * request. Table-driven suites cover the whole reader and single block readers, and the last tests
 * compare the shared block tables with a separate list of maxima.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Qtk2Support.h"
#include "TestHeap.h"

using vornoc_test::Bytes;
using vornoc_test::Qtk2Harness;
using vornoc_test::Qtk2Random;
using vornoc_test::streamBytes;
using vornoc_test::TestRoot;

namespace {

std::vector<uint8_t> writeAll(const qtk2_block *root)
{
    // The harness serves this one stream, so the bytes are returned as a vector of their own.
    // EXPECT is used since ASSERT can return only from a void function.
    Qtk2Harness h;
    qtk2_stream s;
    EXPECT_EQ(QTK2_OK, h.initWriter(&s));
    EXPECT_EQ(QTK2_OK, qtk2_write(&s, root));
    EXPECT_TRUE(h.errors.empty()) << h.lastError();
    return streamBytes(s);
}

// Written, read back and written again, a generated tree gives the same
// bytes: every field the writer emits is read into the record it came from.
TEST(Qtk2RoundTrip, GeneratedTreesReadBackToTheSameBytes)
{
    TestRoot r;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        mem_pool pool;
        ASSERT_EQ(1, pool_init(&pool, 0, &r.root));
        Qtk2Random gen(&pool, seed);
        qtk2_block *root = gen.root();
        std::vector<uint8_t> first = writeAll(root);
        // Padding keeps the whole container a multiple of four bytes long.
        ASSERT_EQ(0u, first.size() % 4);

        Qtk2Harness h;
        qtk2_stream in;
        h.initReader(&in, first);
        qtk2_block *back = nullptr;
        ASSERT_EQ(QTK2_OK, qtk2_read(&in, &back)) << h.lastError();
        EXPECT_TRUE(h.errors.empty());
        // The reader must end exactly at the end of the input; stopping early would mean that some
        // block was skipped or its size misjudged.
        EXPECT_EQ(first.size(), in.position);
        ASSERT_NE(nullptr, back);
        ASSERT_EQ(root->count, back->count);
        // Comparing the bytes of a second write covers the whole tree without a comparison for
        // each record type. It relies on the writer giving equal bytes for equal trees.
        EXPECT_EQ(first, writeAll(back));
        pool_release(&pool);
    }
}

TEST(Qtk2RoundTrip, StringsComeBackExactAndBytesPadded)
{
    qtk2_string name = {5, "hello"};
    qtk2_string link = {0, ""};
    const uint8_t code[5] = {1, 2, 3, 4, 5};
    qtk2_epta epta = {name, 7, link, 9};
    qtk2_epta *eptas[] = {&epta};
    qtk2_fsha fsha = {1, 2, 3, 4, 5};
    // Zeroing the record leaves the optional parts null. The writer leaves them out, and the
    // reader must give null again for entry_name and grel.
    qtk2_ebin ebin = {};
    ebin.render_target = 0xFFFFFFFF;
    ebin.epta_count = 1;
    ebin.eptas = eptas;
    ebin.fsha = &fsha;
    ebin.objc = {5, code};
    Qtk2Harness h;
    qtk2_stream s;
    ASSERT_EQ(QTK2_OK, h.initWriter(&s));
    ASSERT_EQ(QTK2_OK, qtk2_write_ebin(&s, &ebin));
    std::vector<uint8_t> bytes = streamBytes(s);

    qtk2_stream in;
    h.initReader(&in, bytes);
    uint32_t tag, size;
    // A block reader starts after the header, so the header is read first and its size is handed
    // on as the limit for the block.
    ASSERT_EQ(QTK2_OK, qtk2_read_header(&in, &tag, &size));
    EXPECT_EQ(qtk2_tag("EBIN"), tag);
    qtk2_ebin back;
    ASSERT_EQ(QTK2_OK, qtk2_read_ebin(&in, &back, size)) << h.lastError();
    EXPECT_EQ(0xFFFFFFFFu, back.render_target);
    ASSERT_EQ(1u, back.epta_count);
    EXPECT_EQ(5u, back.eptas[0]->name.length);
    EXPECT_STREQ("hello", back.eptas[0]->name.text);
    EXPECT_EQ(0u, back.eptas[0]->link_name.length);
    EXPECT_EQ(9u, back.eptas[0]->link_value);
    EXPECT_EQ(5u, back.fsha->flags);
    EXPECT_EQ(nullptr, back.entry_name);
    EXPECT_EQ(nullptr, back.grel);
    // A string ends at its terminator, so "hello" keeps length 5. Raw bytes have no such mark, so
    // 5 bytes come back as 8.
    ASSERT_EQ(8u, back.objc.length) << "raw bytes come back with their padding";
    EXPECT_EQ(0, memcmp(code, back.objc.data, 5));
    // The three padding bytes are joined with OR, so the result is zero only if each of them is.
    EXPECT_EQ(0, back.objc.data[5] | back.objc.data[6] | back.objc.data[7]);
}

TEST(Qtk2Reader, MinimumSizesOfBlocks)
{
    // A minimum counts the payload without the block's own 8-byte header, but with the headers of
    // required children. EBIN needs two words (8), an FSHA with its header (28) and the header of
    // an empty OBJC (8), which makes 44. FMT0 needs a VEHW (20) and a stage header (8), which
    // makes 28.
    const std::pair<const char *, uint32_t> minima[] = {
        {"QTK2", 4},  {"FMT0", 28}, {"VEHW", 12}, {"CVER", 100}, {"CFRA", 88}, {"CBLE", 88}, {"CCOM", 104},
        {"CTSC", 136}, {"CTSE", 128}, {"CGEO", 120}, {"VELA", 4},  {"SSYM", 4},  {"SYMB", 48}, {"RLOC", 12},
        {"RELO", 12}, {"SINI", 4},  {"UBUF", 4},  {"UBOI", 8},  {"EBIN", 44}, {"EPTA", 24}, {"FSHA", 20},
        {"GREL", 4},  {"BFRE", 12}, {"SPDc", 4},  {"SPDf", 8},  {"SPDv", 4},  {"DSEC", 8},  {"FD3D", 4},
        {"XPTA", 4},  {"XPTL", 16}, {"XPTR", 24}, {"KERN", 20}, {"KPAR", 20}, {"KWGS", 12}, {"COMA", 24},
        {"GPOS", 20}, {"VMVW", 4},  {"FOTV", 4},  {"OUTV", 28}, {"LCAL", 4},  {"BLDM", 4},  {"AINF", 4},
        {"ACHN", 20}, {"MTSC", 16}, {"MTSE", 8},  {"MGEO", 12}, {"GSVC", 12}, {"SSRC", 12}, {"TYPE", 8},
        {"TPGE", 12}, {"TPAR", 20}, {"TPST", 8},  {"TPIB", 12}, {"TPMA", 28}, {"TPPO", 20}, {"TPSA", 4},
        {"TPAC", 4},  {"TPSE", 36},
    };
    for (const auto &m : minima)
        EXPECT_EQ(m.second, qtk2_min_size(qtk2_tag(m.first))) << m.first;
    // A string block has no minimum of its own, and the lookup answers 0.
    EXPECT_EQ(0u, qtk2_min_size(qtk2_tag("STRI")));
}

struct BadCase {
    const char *name;
    Bytes input;
    int32_t code;
    const char *message; // "" for a failure without a message
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

Bytes root(const Bytes &payload)
{
    // The root's size always matches the payload, so a case built with this helper is wrong only
    // inside the root.
    return Bytes().hdr("QTK2", (uint32_t)payload.b.size()).add(payload);
}

Bytes tpge(uint32_t type, uint8_t last = 0)
{
    return Bytes().hdr("TPGE", 12).u8(type).u8(1).u8(2).u8(1).u32(4).u8(0).u8(0).u8(0).u8(last);
}

// A vertex FMT0 whose CVER carries the given payload after VELA.
Bytes fmt0With(const char *stage, const Bytes &stagePayload)
{
    // The first word, 7, is a valid core (the maximum is 11), so reading gets past VEHW and
    // reaches the stage under test.
    Bytes vehw = Bytes().hdr("VEHW", 12).u32(7).u32(2).u32(0);
    // Both sizes are taken from the real content, so the stage's tag or length is the one thing a
    // case gets wrong.
    Bytes s = Bytes().hdr(stage, (uint32_t)stagePayload.b.size()).add(stagePayload);
    return Bytes().hdr("FMT0", (uint32_t)(vehw.b.size() + s.b.size())).add(vehw).add(s);
}

class Qtk2ReaderRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(Qtk2ReaderRejects, WithCodeAndMessage)
{
    const BadCase &c = GetParam();
    Qtk2Harness h;
    qtk2_stream in;
    h.initReader(&in, c.input.b);
    qtk2_block *out = nullptr;
    EXPECT_EQ(c.code, qtk2_read(&in, &out));
    if (*c.message) {
        // An error found deep in the tree travels up through the enclosing readers, none of which
        // may report it again. The callback receives the same code that qtk2_read returns.
        ASSERT_EQ(1u, h.errors.size()) << "no message is repeated";
        EXPECT_EQ(c.message, h.errors[0].second);
        EXPECT_EQ((uint32_t)c.code, h.errors[0].first);
    } else {
        EXPECT_TRUE(h.errors.empty()) << h.lastError();
    }
    // No allocation is ever larger than the input could describe.
    EXPECT_LE(h.largestRequest(), std::max<size_t>(c.input.b.size() * 16, 64));
}

Bytes symbolTableClaiming(uint32_t symbSize)
{
    return Bytes().hdr("SSYM", 12).u32(1).hdr("SYMB", symbSize);
}

// How much of a header is present decides the report: no bytes give an unexpected tag, three bytes
// give a truncated stream, and a whole tag with half a size fails without a message. In
// core_above_max the CBLE of size 0 would be refused too, but the core in VEHW is checked first.
// In the last case FMT0 has 28 bytes, of which VEHW takes 20 and the stage header 8, so none are
// left for the 100 that CVER declares.
INSTANTIATE_TEST_SUITE_P(
    Cases, Qtk2ReaderRejects,
    ::testing::Values(
        BadCase{"empty", Bytes(), QTK2_BAD_DATA, "Unexpected block type (was expecting QTK2)"},
        BadCase{"three_bytes", Bytes().text("QTK"), QTK2_BAD_DATA, "Stream truncated"},
        BadCase{"six_bytes", Bytes().tag("QTK2").u16(4), QTK2_BAD_DATA, ""},
        BadCase{"wrong_tag", Bytes().hdr("QTK3", 4).u32(0), QTK2_BAD_DATA,
                "Unexpected block type (was expecting QTK2)"},
        BadCase{"root_too_small", Bytes().hdr("QTK2", 0), QTK2_BAD_DATA,
                "Reported size for block QTK2 is smaller than expected"},
        BadCase{"root_longer_than_input", Bytes().hdr("QTK2", 400).u32(0), QTK2_BAD_DATA,
                "Reported size for block QTK2 is larger than its enclosing data"},
        BadCase{"count_beyond_payload", root(Bytes().u32(0x40000000)), QTK2_BAD_DATA,
                "Unexpected block type (was expecting FMT0)"},
        BadCase{"unknown_stage", root(Bytes().u32(1).add(fmt0With("CXYZ", Bytes().zeros(100)))), QTK2_BAD_DATA,
                "Expected chunk not found"},
        BadCase{"stage_too_small", root(Bytes().u32(1).add(fmt0With("CVER", Bytes().zeros(96)))), QTK2_BAD_DATA,
                "Reported size for block CVER is smaller than expected"},
        BadCase{"core_above_max",
                root(Bytes().u32(1).hdr("FMT0", 28).hdr("VEHW", 12).u32(12).u32(0).u32(0).hdr("CBLE", 0)),
                QTK2_BAD_DATA, "Value read for 'core' larger than VEHW_core_MAX_VALUE_ALLOWED"},
        BadCase{"fmt0_child_overruns_parent",
                root(Bytes().u32(1).hdr("FMT0", 28).hdr("VEHW", 12).u32(7).u32(0).u32(0).hdr("CVER", 100)),
                QTK2_BAD_DATA, "Reported size for block CVER is larger than its enclosing data"}),
    [](const ::testing::TestParamInfo<BadCase> &info) { return info.param.name; });

TEST(Qtk2Reader, EmptyRootHasNoFormats)
{
    Qtk2Harness h;
    qtk2_stream in;
    // A count of zero is a valid root and gives a null formats pointer, so users of the tree have
    // to look at the count before the array.
    std::vector<uint8_t> bytes = root(Bytes().u32(0)).b;
    bytes.push_back(0xEE); // bytes after the root are not looked at
    h.initReader(&in, bytes);
    qtk2_block *out = nullptr;
    ASSERT_EQ(QTK2_OK, qtk2_read(&in, &out));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(0u, out->count);
    EXPECT_EQ(nullptr, out->formats);
}

// Block readers given a payload directly: the stream is positioned after
// the header and the size is the declared one.
struct PayloadCase {
    const char *name;
    const char *tag;
    Bytes payload;
    uint32_t size; // declared; ~0u: the payload's length
    int32_t code;
    const char *message;
};

void PrintTo(const PayloadCase &c, std::ostream *os)
{
    *os << c.name;
}

int32_t readPayload(const PayloadCase &c, qtk2_stream *in, uint32_t size)
{
    // The cases check codes and messages, not the records, so one shared piece of storage is
    // enough. Its members overlap, and the next call overwrites what the last one read.
    static thread_local union {
        qtk2_vela vela;
        qtk2_mtse mtse;
        qtk2_tpge tpge;
        qtk2_ssym ssym;
        qtk2_ubuf ubuf;
        qtk2_ebin ebin;
        qtk2_cfra cfra;
        qtk2_ccom ccom;
        qtk2_cgeo cgeo;
    } out;
    std::string tag = c.tag;
    if (tag == "VELA")
        return qtk2_read_vela(in, &out.vela, size);
    if (tag == "MTSE")
        return qtk2_read_mtse(in, &out.mtse, size);
    if (tag == "TPGE")
        return qtk2_read_tpge(in, &out.tpge, size);
    if (tag == "SSYM")
        return qtk2_read_symbols(in, &out.ssym, size);
    if (tag == "UBUF")
        return qtk2_read_ubuf(in, &out.ubuf, size);
    if (tag == "EBIN")
        return qtk2_read_ebin(in, &out.ebin, size);
    if (tag == "CGEO")
        return qtk2_read_cgeo(in, &out.cgeo, size);
    // A tag without a branch here fails the test by itself, and -1 is a code that no case expects.
    ADD_FAILURE() << "no reader for " << tag;
    return -1;
}

class Qtk2BlockReader : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(Qtk2BlockReader, ChecksFieldsAndFraming)
{
    const PayloadCase &c = GetParam();
    Qtk2Harness h;
    qtk2_stream in;
    h.initReader(&in, c.payload.b);
    // Cases with ~0u declare the true payload length. An explicit size is for a block that claims
    // something else: vela_shorter_than_minimum declares 2 while 4 bytes are there, and the
    // declared size decides.
    uint32_t size = c.size == ~0u ? (uint32_t)c.payload.b.size() : c.size;
    EXPECT_EQ(c.code, readPayload(c, &in, size));
    EXPECT_EQ(c.message, h.lastError());
    EXPECT_LE(h.largestRequest(), std::max<size_t>(c.payload.b.size() * 16, 64));
}

Bytes fsha()
{
    // With its header this takes 28 bytes, the part that EBIN requires before any optional block.
    return Bytes().hdr("FSHA", 20).u32(0).u32(0).u32(0).u32(0).u32(0);
}

Bytes spdf(uint32_t n, uint8_t pad)
{
    // The payload starts with 8 fixed bytes, the last four of which are the count n. Three byte
    // arrays follow, each rounded up to a multiple of four, and then n words. For n = 5 that is 8
    // + 3 * 8 + 20 = 52 bytes.
    Bytes b = Bytes().u8(0).u8(1).u16(100).u32(n);
    for (uint32_t i = 0; i < n; ++i)
        b.u8(i + 1);
    // The pad byte goes into the first padding position after the indices, so n must not be a
    // multiple of four, which would leave no padding. For n = 5 the row is five indices, pad and
    // two zeros.
    b.u8(pad).zeros(((n + 3) & ~3u) - n - 1);
    for (uint32_t i = 0; i < 2 * ((n + 3) & ~3u); ++i)
        b.u8(0);
    for (uint32_t i = 0; i < n; ++i)
        b.u32(i);
    return Bytes().hdr("SPDf", (uint32_t)b.b.size()).add(b);
}

Bytes ebinWithBfre(const Bytes &member)
{
    // The member is followed by one zero word, and BFRE's size covers both. The empty OBJC at the
    // end is required: without it the block would be refused for a reason other than the one under
    // test.
    Bytes bfre = Bytes().add(member).u32(0);
    return Bytes().u32(0).u32(0).add(fsha()).hdr("BFRE", (uint32_t)bfre.b.size()).add(bfre).hdr("OBJC", 0);
}

// A block may be longer than its known fields, and the rest is accepted, as
// vela_longer_than_fields shows. In sini_values_beyond_block the sizes add up, but SINI's 8 bytes
// hold the count and one value while the count says 2. Huge sizes and counts probe the arithmetic:
// rounding 0xFFFFFFFF up to a multiple of four in 32 bits wraps to 0, so a check made on the
// rounded count would let ebin_spdf_huge_count through.
INSTANTIATE_TEST_SUITE_P(
    Cases, Qtk2BlockReader,
    ::testing::Values(
        PayloadCase{"vela_ok", "VELA", Bytes().u32(4), ~0u, QTK2_OK, ""},
        PayloadCase{"vela_longer_than_fields", "VELA", Bytes().u32(4).u32(0xFFFFFFFF), ~0u, QTK2_OK, ""},
        PayloadCase{"vela_shorter_than_minimum", "VELA", Bytes().u32(4), 2, QTK2_BAD_DATA,
                    "Reported size for block VELA is smaller than expected"},
        PayloadCase{"vela_lang_above_max", "VELA", Bytes().u32(7), ~0u, QTK2_BAD_DATA,
                    "Value read for 'lang' larger than VELA_lang_MAX_VALUE_ALLOWED"},
        PayloadCase{"tpge_scalar_type", "TPGE", Bytes().u8(5).u8(1).u8(2).u8(1).u32(4).zeros(4), ~0u, QTK2_BAD_DATA,
                    "Value read for 'scalar_type' larger than TPGE_scalar_type_MAX_VALUE_ALLOWED"},
        PayloadCase{"tpge_reserved", "TPGE", Bytes().u8(1).u8(1).u8(2).u8(1).u32(4).u8(0).u8(0).u8(0).u8(1), ~0u,
                    QTK2_BAD_DATA, "Padding is not set to zero in field 'reserved'"},
        PayloadCase{"mtse_point_mode", "MTSE", Bytes().u8(1).u8(1).u8(1).u8(2).u8(3).zeros(3), ~0u, QTK2_BAD_DATA,
                    "Value read for 'point_mode' larger than 1"},
        PayloadCase{"mtse_reserved", "MTSE", Bytes().u8(1).u8(1).u8(1).u8(1).u8(3).u8(0).u16(0x100), ~0u,
                    QTK2_BAD_DATA, "Padding is not set to zero in field 'reserved'"},
        PayloadCase{"sini_values_beyond_block", "SSYM",
                    Bytes().u32(1).hdr("SYMB", 72).hdr("STRI", 4).zeros(4).zeros(16).hdr("TYPE", 12).hdr("TPSA", 4)
                        .u32(1).u32(0).u32(0).hdr("SINI", 8).u32(2).u32(5),
                    ~0u, QTK2_BAD_DATA, ""},
        PayloadCase{"ubuf_promises_more", "UBUF", Bytes().u32(3).hdr("UBOI", 8).u32(16).u32(1), ~0u, QTK2_BAD_DATA,
                    "Unexpected block type (was expecting UBOI)"},
        PayloadCase{"ubuf_huge_count", "UBUF", Bytes().u32(0xFFFFFFFF).hdr("UBOI", 8).u32(16).u32(1), ~0u,
                    QTK2_BAD_DATA, "Unexpected block type (was expecting UBOI)"},
        PayloadCase{"ubuf_child_overruns", "UBUF", Bytes().u32(1).hdr("UBOI", 0x7FFFFFF0).u32(16).u32(1), ~0u,
                    QTK2_BAD_DATA, "Reported size for block UBOI is larger than its enclosing data"},
        PayloadCase{"symbol_overruns_table", "SSYM", Bytes().u32(1).hdr("SYMB", 1000).zeros(48), ~0u, QTK2_BAD_DATA,
                    "Reported size for block SYMB is larger than its enclosing data"},
        PayloadCase{"stri_unterminated", "SSYM",
                    Bytes().u32(1).hdr("SYMB", 48).hdr("STRI", 4).text("abcd").zeros(36), ~0u, QTK2_BAD_DATA,
                    "Data for binary 'stri' was not null-terminated"},
        PayloadCase{"stri_empty", "SSYM", Bytes().u32(1).hdr("SYMB", 48).hdr("STRI", 0).zeros(40), ~0u,
                    QTK2_BAD_DATA, "Data for binary 'stri' was not null-terminated"},
        PayloadCase{"stri_beyond_block", "SSYM",
                    Bytes().u32(1).hdr("SYMB", 48).hdr("STRI", 0xFFFFFFF0).zeros(40), ~0u, QTK2_BAD_DATA,
                    "Could not read entire binary chunk"},
        PayloadCase{"objc_beyond_block", "EBIN", Bytes().u32(0).u32(0).add(fsha()).hdr("OBJC", 0xFFFFFFF0), ~0u,
                    QTK2_BAD_DATA, "Could not read entire binary chunk"},
        PayloadCase{"ebin_missing_objc", "EBIN", Bytes().u32(0).u32(0).add(fsha()).hdr("DBUG", 0), ~0u,
                    QTK2_BAD_DATA, "Unexpected block type (was expecting OBJC)"},
        PayloadCase{"ebin_spdf_ok", "EBIN", ebinWithBfre(spdf(5, 0)), ~0u, QTK2_OK, ""},
        PayloadCase{"ebin_spdf_padding", "EBIN", ebinWithBfre(spdf(5, 9)), ~0u, QTK2_BAD_DATA,
                    "Padding is not set to zero in field 'rt_index'"},
        PayloadCase{"ebin_spdf_huge_count", "EBIN",
                    ebinWithBfre(Bytes().hdr("SPDf", 8).u8(0).u8(0).u16(0).u32(0xFFFFFFFF)), ~0u, QTK2_BAD_DATA,
                    ""},
        PayloadCase{"ebin_bfre_unknown_member", "EBIN", ebinWithBfre(Bytes().hdr("SPDx", 4).u32(0)), ~0u,
                    QTK2_BAD_DATA, "Expected chunk not found"},
        PayloadCase{"cgeo_gsvc_count_beyond", "CGEO",
                    [] {
                        // uniforms, UBUF, inputs, outputs, images, samplers, storage
                        Bytes c = Bytes().hdr("VELA", 4).u32(4).hdr("SSYM", 4).u32(0).hdr("UBUF", 4).u32(0);
                        // The five tables after UBUF are empty but have to be there, because the
                        // reader expects the blocks in a fixed order.
                        for (int i = 0; i < 5; ++i)
                            c.hdr("SSYM", 4).u32(0);
                        // GSVC meets its minimum of 12 bytes, so the size check passes, and the
                        // 0xFFFF entries it claims have to be caught when the entries are read.
                        c.u32(0).hdr("MGEO", 12).zeros(12).hdr("GSVC", 12).u16(0xFFFF).u16(0).u32(0).u32(0);
                        return c;
                    }(),
                    ~0u, QTK2_BAD_DATA, ""}),
    [](const ::testing::TestParamInfo<PayloadCase> &info) { return info.param.name; });

// A stage's list of entry points: a count and that many EBIN blocks, read
// from the stream's position.
TEST(Qtk2Reader, EbinListReadsCountAndBlocks)
{
    const uint8_t code[6] = {1, 2, 3, 4, 5, 6};
    qtk2_fsha shader = {16, 8, 4, 2, 1};
    qtk2_ebin first = {};
    first.render_target = 3;
    first.fsha = &shader;
    first.objc = {6, code};
    // Both records point to the same FSHA. The writer puts a full copy into each block, so after
    // reading each entry has its own values.
    qtk2_ebin second = first;
    second.render_target = 0xFFFFFFFF;
    second.objc = {0, nullptr};
    Qtk2Harness w;
    qtk2_stream s;
    ASSERT_EQ(QTK2_OK, w.initWriter(&s));
    // The list has no header of its own: the count is a bare word directly before the first EBIN.
    ASSERT_EQ(QTK2_OK, qtk2_put_u32(&s, 2));
    ASSERT_EQ(QTK2_OK, qtk2_write_ebin(&s, &first));
    ASSERT_EQ(QTK2_OK, qtk2_write_ebin(&s, &second));
    std::vector<uint8_t> bytes = streamBytes(s);
    bytes.push_back(0xEE); // what follows the list is left alone

    Qtk2Harness h;
    qtk2_stream in;
    h.initReader(&in, bytes);
    uint32_t count = 0;
    qtk2_ebin **ebins = nullptr;
    ASSERT_EQ(QTK2_OK, qtk2_read_ebin_list(&in, &count, &ebins)) << h.lastError();
    // The extra byte must remain unread, since a list sits in the middle of a stage and the next
    // block starts where it ends.
    EXPECT_EQ(bytes.size() - 1, in.position);
    ASSERT_EQ(2u, count);
    ASSERT_NE(nullptr, ebins);
    EXPECT_EQ(3u, ebins[0]->render_target);
    EXPECT_EQ(8u, ebins[0]->objc.length);
    EXPECT_EQ(0, memcmp(code, ebins[0]->objc.data, 6));
    EXPECT_EQ(16u, ebins[0]->fsha->data_area_size);
    EXPECT_EQ(0xFFFFFFFFu, ebins[1]->render_target);
    EXPECT_EQ(0u, ebins[1]->objc.length);
    // Empty raw data comes back as a null pointer with length 0, the same form in which it was
    // written.
    EXPECT_EQ(nullptr, ebins[1]->objc.data);

    // The declared 44 is exactly EBIN's minimum: two words, FSHA with its header, and the header
    // of an empty OBJC.
    Bytes ebin = Bytes().hdr("EBIN", 44).u32(0).u32(0).add(fsha()).hdr("OBJC", 0);
    struct Row {
        const char *name;
        Bytes input;
        int32_t code;
        const char *message;
        uint32_t count;
    };
    // The count is stored as soon as it is read, so a failed list still reports what the input
    // claimed, even 0xFFFFFFFF. When the count itself is cut short it is set to 0; the row before
    // left 1 in the variable, so an untouched output would show. After an error the count says
    // nothing about how many entries are usable.
    const Row rows[] = {
        {"empty_list", Bytes().u32(0), QTK2_OK, "", 0},
        {"one", Bytes().u32(1).add(ebin), QTK2_OK, "", 1},
        {"count_cut_short", Bytes().u16(1), QTK2_BAD_DATA, "", 0},
        {"count_beyond_input", Bytes().u32(2).add(ebin), QTK2_BAD_DATA, "Unexpected block type (was expecting EBIN)",
         2},
        {"huge_count", Bytes().u32(0xFFFFFFFF).add(ebin), QTK2_BAD_DATA,
         "Unexpected block type (was expecting EBIN)", 0xFFFFFFFF},
        {"other_block", Bytes().u32(1).hdr("EBIX", 44).zeros(44), QTK2_BAD_DATA,
         "Unexpected block type (was expecting EBIN)", 1},
        {"ebin_too_small", Bytes().u32(1).hdr("EBIN", 40).zeros(44), QTK2_BAD_DATA,
         "Reported size for block EBIN is smaller than expected", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Qtk2Harness hh;
        qtk2_stream t;
        hh.initReader(&t, r.input.b);
        EXPECT_EQ(r.code, qtk2_read_ebin_list(&t, &count, &ebins));
        EXPECT_EQ(r.message, hh.lastError());
        EXPECT_EQ(r.count, count);
        // On success the array is null exactly when the list is empty.
        if (r.code == QTK2_OK)
            EXPECT_EQ(r.count == 0, ebins == nullptr);
        // For huge_count the input has 56 bytes, so no request may pass 896 bytes, whatever the
        // count says.
        EXPECT_LE(hh.largestRequest(), std::max<size_t>(r.input.b.size() * 16, 64));
    }

    // The array of the whole list is one allocation, named after its block.
    Qtk2Harness failing;
    failing.failFrom = 0;
    h.initReader(&in, bytes);
    // initReader has put the stream back at the start with h behind it. Replacing user sends both
    // the allocation requests and the messages to the failing harness, whose first allocation is
    // refused.
    in.user = &failing;
    EXPECT_EQ(QTK2_OUT_OF_MEMORY, qtk2_read_ebin_list(&in, &count, &ebins));
    EXPECT_EQ("Could not allocate memory for block EBIN", failing.lastError());
}

// Arrays of arrays of ... of a sampler, `levels` deep.
Bytes nestedArrays(uint32_t levels)
{
    std::vector<uint32_t> sizes(levels + 1);
    // Sizes are worked out from the inside, because each block's size includes the blocks within
    // it. A level adds 20 bytes: the TPAR header (8), the element count (4) and the header of the
    // inner TYPE (8). One level around the sampler therefore gives a TYPE of 32 bytes holding a
    // TPAR of 24. The loop index is signed so that it can fall below zero and end the loop.
    sizes[levels] = 12; // TYPE holding TPSA
    for (int64_t i = (int64_t)levels - 1; i >= 0; --i)
        sizes[i] = 20 + sizes[i + 1];
    Bytes b;
    // With the sizes known, the headers can be written from the outside in, and the innermost TYPE
    // closes the chain.
    for (uint32_t i = 0; i < levels; ++i)
        b.hdr("TYPE", sizes[i]).hdr("TPAR", sizes[i] - 8).u32(2);
    return b.hdr("TYPE", 12).hdr("TPSA", 4).u32(0);
}

// Each level costs the reader stack: nesting is bounded so that a crafted
// input is refused instead of exhausting it.
TEST(Qtk2Reader, NestingDepthIsBounded)
{
    struct Row {
        uint32_t levels;
        int32_t code;
        const char *message;
    };
    // The sizes are right at every level, so depth is the only ground for refusing the second row,
    // whose input is about 4 MB long. The rows leave the exact limit open: it may move as long as
    // 100 levels still pass.
    const Row rows[] = {{100, QTK2_OK, ""},
                        {200000, QTK2_BAD_DATA, "Blocks nested too deeply in block TPAR"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.levels);
        Qtk2Harness h;
        qtk2_stream in;
        std::vector<uint8_t> bytes = nestedArrays(r.levels).b;
        h.initReader(&in, bytes);
        qtk2_type t;
        EXPECT_EQ(r.code, qtk2_read_type(&in, &t));
        EXPECT_EQ(r.message, h.lastError());
    }
}

TEST(Qtk2Reader, AllocationFailuresNameTheBlock)
{
    TestRoot r;
    mem_pool pool;
    ASSERT_EQ(1, pool_init(&pool, 0, &r.root));
    Qtk2Random gen(&pool, 7);
    // The bytes are independent of the tree they came from, so each round reads the same input
    // again, whatever happened in the round before.
    std::vector<uint8_t> bytes = writeAll(gen.root());
    // Fail at every allocation in turn: each failure is code 2 with one
    // message naming what could not be had.
    for (int64_t fail = 0;; ++fail) {
        Qtk2Harness h;
        // Allocations are counted from 0, and the one with this index is the first to be refused.
        // A fresh harness in each round starts the count and the messages anew.
        h.failFrom = fail;
        qtk2_stream in;
        h.initReader(&in, bytes);
        qtk2_block *out;
        int32_t code = qtk2_read(&in, &out);
        // The first success means that the read needs no more than fail allocations, so every
        // failure point has been tried and the loop can end. Requiring more than 3 guards against
        // a tree so small that the test would prove little.
        if (code == QTK2_OK) {
            EXPECT_GT(fail, 3);
            break;
        }
        SCOPED_TRACE(fail);
        ASSERT_EQ(QTK2_OUT_OF_MEMORY, code);
        // Exactly one message is allowed, so the readers above the failing one must pass the code
        // on in silence.
        ASSERT_EQ(1u, h.errors.size());
        EXPECT_EQ(0u, h.errors[0].second.find("Could not allocate memory for ")) << h.errors[0].second;
        if (fail == 0)
            EXPECT_EQ("Could not allocate memory for root block QTK2", h.errors[0].second);
    }
    pool_release(&pool);
}

} // namespace

namespace {

// Every checked field of the format: block, field, maximum and the limit
// named in writer and reader messages.
struct Maximum {
    const char *tag;
    const char *field;
    // The maximum is inclusive: for an ordering maximum of 2, the value 2 is accepted and 3 is
    // refused.
    uint32_t max;
    const char *limit;
};

// This list is kept by hand, apart from the tables it checks, so a new checked field has to be
// entered in both places. The limit is the exact text shown in messages and cannot be derived from
// tag and field: SYMB and TPSE share one name for flags, UBOI uses a name starting with UBUF, and
// fields with a maximum of 1 mostly show just "1".
const Maximum MAXIMA[] = {
    {"VEHW", "core", 11, "VEHW_core_MAX_VALUE_ALLOWED"},
    {"VELA", "lang", 6, "VELA_lang_MAX_VALUE_ALLOWED"},
    {"SYMB", "flags", 15, "symbol_flags_MAX_VALUE_ALLOWED"},
    {"SYMB", "semantics", 73, "SYMB_semantics_MAX_VALUE_ALLOWED"},
    {"RELO", "kind", 12, "RELO_kind_MAX_VALUE_ALLOWED"},
    {"UBOI", "flags", 3, "UBUF_flags_MAX_VALUE_ALLOWED"},
    {"FSHA", "flags", 0x7FFFF7FF, "FSHA_flags_MAX_VALUE_ALLOWED"},
    {"SPDc", "preload_compute", 32640, "SPDc_preload_MAX_VALUE_ALLOWED"},
    {"SPDf", "flags", 1, "SPDf_flags_MAX_VALUE_ALLOWED"},
    {"SPDf", "preload_fragment", 11968, "SPDf_preload_MAX_VALUE_ALLOWED"},
    {"SPDv", "preload_vertex", 27648, "SPDv_preload_MAX_VALUE_ALLOWED"},
    {"FD3D", "output_type", 3, "FD3D_output_type_MAX_VALUE_ALLOWED"},
    {"FD3D", "shader_modifies_coverage", 1, "1"},
    {"KPAR", "flags", 1, "KPAR_flags_MAX_VALUE_ALLOWED"},
    {"BLDM", "flags", 0x7FFF, "BLDM_flags_MAX_VALUE_ALLOWED"},
    {"ACHN", "kind", 6, "ACHN_kind_MAX_VALUE_ALLOWED"},
    {"GPOS", "kind", 1, "GPOS_kind_MAX_VALUE_ALLOWED"},
    {"MTSC", "has_control_point_phase", 1, "1"},
    {"MTSE", "primitive_mode", 3, "MTSE_primitive_mode_MAX_VALUE_ALLOWED"},
    {"MTSE", "vertex_spacing", 4, "MTSE_vertex_spacing_MAX_VALUE_ALLOWED"},
    {"MTSE", "ordering", 2, "MTSE_ordering_MAX_VALUE_ALLOWED"},
    {"MTSE", "point_mode", 1, "1"},
    {"MGEO", "layered_rendering", 1, "1"},
    {"MGEO", "input_primitive_mode", 7, "MGEO_input_primitive_mode_MAX_VALUE_ALLOWED"},
    {"MGEO", "output_primitive_mode", 3, "MGEO_output_primitive_mode_MAX_VALUE_ALLOWED"},
    {"TPGE", "scalar_type", 4, "TPGE_scalar_type_MAX_VALUE_ALLOWED"},
    {"TPGE", "scalar_size", 3, "TPGE_scalar_size_MAX_VALUE_ALLOWED"},
    {"TPGE", "precision", 3, "TPGE_precision_MAX_VALUE_ALLOWED"},
    {"TPGE", "aux_qualifier", 63, "TPGE_aux_qualifier_MAX_VALUE_ALLOWED"},
    {"TPIB", "layout", 15, "TPIB_layout_MAX_VALUE_ALLOWED"},
    {"TPIB", "kind", 3, "TPIB_kind_MAX_VALUE_ALLOWED"},
    {"TPMA", "is_row_major", 1, "1"},
    {"TPPO", "address_space", 3, "TPPO_address_space_MAX_VALUE_ALLOWED"},
    {"TPSE", "flags", 15, "symbol_flags_MAX_VALUE_ALLOWED"},
};

} // namespace

// The block tables that writer and reader share carry exactly these
// maxima: a missing, extra or wrong maximum would let a value through or
// refuse a good one, with a wrong limit in the message.
TEST(Qtk2Reader, BlockTablesCarryEveryMaximumWithItsLimit)
{
    // Each maximum becomes one line of text, such as "MTSE.ordering <= 2
    // MTSE_ordering_MAX_VALUE_ALLOWED", so a mismatch in any part shows up readably in the failure
    // output.
    std::vector<std::string> expected, found;
    for (const Maximum &m : MAXIMA)
        expected.push_back(std::string(m.tag) + "." + m.field + " <= " + std::to_string(m.max) + " " + m.limit);
    for (uint32_t s = 0; s < QTK2_SCHEMA_COUNT; ++s) {
        const qtk2_schema *schema = QTK2_ALL_SCHEMAS[s];
        for (uint32_t i = 0; i < schema->field_count; ++i) {
            const qtk2_field &f = schema->fields[i];
            // A maximum of 0 in a block table means that the field is not checked, so a field that
            // must be zero cannot be expressed this way.
            if (f.max)
                found.push_back(std::string(schema->tag) + "." + f.name + " <= " + std::to_string(f.max) + " " +
                                f.limit);
        }
    }
    // Sorting makes the order of tables and fields irrelevant. Duplicates are kept, so a field
    // that is listed twice on one side is still noticed.
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(expected, found);
}

// The reader's message for a value above its maximum, through a block read
// on its own: the value is stored first, then refused.
TEST(Qtk2Reader, ValueAboveMaximumIsStoredThenRefused)
{
    struct Row {
        const char *name;
        Bytes payload;
        int32_t code;
        const char *message;
        uint32_t qtk2_mtse::*field; // the last field read
        uint32_t stored;
    };
    // The first four bytes are primitive_mode, vertex_spacing, ordering and point_mode. Each bad
    // row exceeds one maximum by exactly one, such as ordering 3 against 2, and keeps the other
    // fields valid; the first row shows that values equal to their maximum pass.
    const Row rows[] = {
        {"ordering_at_max", Bytes().u8(3).u8(4).u8(2).u8(1).u8(3).zeros(3), QTK2_OK, "", &qtk2_mtse::ordering, 2},
        {"primitive_mode", Bytes().u8(4).u8(1).u8(1).u8(0).u8(3).zeros(3), QTK2_BAD_DATA,
         "Value read for 'primitive_mode' larger than MTSE_primitive_mode_MAX_VALUE_ALLOWED",
         &qtk2_mtse::primitive_mode, 4},
        {"vertex_spacing", Bytes().u8(1).u8(5).u8(1).u8(0).u8(3).zeros(3), QTK2_BAD_DATA,
         "Value read for 'vertex_spacing' larger than MTSE_vertex_spacing_MAX_VALUE_ALLOWED",
         &qtk2_mtse::vertex_spacing, 5},
        {"ordering", Bytes().u8(1).u8(1).u8(3).u8(0).u8(3).zeros(3), QTK2_BAD_DATA,
         "Value read for 'ordering' larger than MTSE_ordering_MAX_VALUE_ALLOWED", &qtk2_mtse::ordering, 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Qtk2Harness h;
        qtk2_stream in;
        h.initReader(&in, r.payload.b);
        // The record is left uninitialized, and the reader may stop before its later fields. That
        // is why only the field named in the row is compared, and why callers must not use a
        // record after an error.
        qtk2_mtse out;
        EXPECT_EQ(r.code, qtk2_read_mtse(&in, &out, (uint32_t)r.payload.b.size()));
        EXPECT_EQ(r.message, h.lastError());
        EXPECT_EQ(r.stored, out.*r.field);
    }
}
