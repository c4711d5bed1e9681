/*
 * Chooses the desktop texture format for an ES one and rewrites texels that the desktop driver
 * would not take as they stand. Uncompressed data is expanded per texel by convertImpl, and
 * compressed data is decoded in software. Both yield tightly packed texels, or a null
 * ConvertedBuffer when there is nothing converted to upload. A converted upload must run between
 * setUpGLStateBeforeTextureUpload and restoreGLStateAfterTextureUpload, both given the same
 * buffers; for a null result the two do nothing.
 */
#include "gles/gl33backend/FormatMapping.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/Astc.h"
#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/LogAndPost.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/TextureUnpacker.h"
#include "gles/algorithms/decoders/AlgEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace gles {

namespace {

// The row count comes from the array type, so a new table row needs no second edit. The arrays
// passed in have static storage, which keeps the views usable.
template <typename Row, std::size_t N>
constexpr TableView<Row> view(const Row (&rows)[N])
{
    return {rows, N};
}

// Pairs an ES tuple with the desktop tuple used in its place. For example, GL_LUMINANCE with
// GL_UNSIGNED_BYTE becomes GL_RGB8 with GL_RGB. The type is the same on both sides of each row,
// which convertImpl insists on, and a row that changes the format needs a matching case in its
// switch. If an ES tuple occurs twice, the first row counts.
constexpr GLESToGLTexFormatMapping ES_TO_GL[] = {
    {{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE}, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}},
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}},
    {{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE}, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE}, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {{GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {{GL_RED, GL_RED, GL_UNSIGNED_BYTE}, {GL_R8, GL_RED, GL_UNSIGNED_BYTE}},
    {{GL_RG, GL_RG, GL_UNSIGNED_BYTE}, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}},
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {{GL_RGB, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB10_EXT, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {{GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
     {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT}},
    {{GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
     {GL_DEPTH_COMPONENT32_OES, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
    {{GL_DEPTH_STENCIL, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
     {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}},
    {{GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE}},
    {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {{GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE}, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {{GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}},
    {{GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {{GL_LUMINANCE8_ALPHA8_OES, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_LUMINANCE4_ALPHA4_OES, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_LUMINANCE8_OES, GL_LUMINANCE, GL_UNSIGNED_BYTE}, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {{GL_ALPHA8_OES, GL_ALPHA, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
     {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT}},
    {{GL_DEPTH_COMPONENT32_OES, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
     {GL_DEPTH_COMPONENT32_OES, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
    {{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
     {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
    {{GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
     {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}},
    {{GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
     {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}},
    {{GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {{GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {{GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE}},
    {{GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}},
    // The desktop takes packed 2_10_10_10 words only as RGBA: the words are
    // passed with alpha set, as for the unsized form.
    {{GL_RGB10_EXT, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB10_EXT, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {{GL_RGB8, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB8, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {{GL_RGB565, GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV}, {GL_RGB8, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}},
    {{GL_BGRA8_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE}, {GL_RGBA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE}},
};

// The enums of the 14 two-dimensional ASTC block sizes are consecutive, from 4x4 at first + 0 to
// 12x12 at first + 13, so one macro line covers a whole family.
#define VORN_ASTC_ROWS(first, desktop)                                                                            \
    {first + 0, desktop}, {first + 1, desktop}, {first + 2, desktop}, {first + 3, desktop}, {first + 4, desktop},   \
        {first + 5, desktop}, {first + 6, desktop}, {first + 7, desktop}, {first + 8, desktop}, {first + 9, desktop}, \
        {first + 10, desktop}, {first + 11, desktop}, {first + 12, desktop}, {first + 13, desktop}

// sRGB ASTC texels are 8-bit sRGB values: they are stored as such so that the
// desktop driver converts them to linear values when it samples them.
#define VORN_ASTC_LINEAR_TUPLE {GL_RGBA32F, GL_RGBA, GL_FLOAT}
// Takes 4 bytes per texel against 16 for the linear tuple, so the decoder's floats have to be
// reduced for these formats.
#define VORN_ASTC_SRGB_TUPLE {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}

// Names the layout in which decoded texels are uploaded. For the formats decoded layer by layer,
// its bytes per pixel must equal what the decoder writes, because the sizes are compared: R11 EAC
// gives one 4-byte float per texel, ETC2 RGB8 gives 3 bytes.
const CompressedToGLTexFormatMapping COMPRESSED_TO_GL[] = {
    {GL_COMPRESSED_R11_EAC, {GL_R32F, GL_RED, GL_FLOAT}},
    {GL_COMPRESSED_SIGNED_R11_EAC, {GL_R32F, GL_RED, GL_FLOAT}},
    {GL_COMPRESSED_RG11_EAC, {GL_RG32F, GL_RG, GL_FLOAT}},
    {GL_COMPRESSED_SIGNED_RG11_EAC, {GL_RG32F, GL_RG, GL_FLOAT}},
    {GL_COMPRESSED_RGB8_ETC2, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {GL_COMPRESSED_SRGB8_ETC2, {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE}},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    VORN_ASTC_ROWS(GL_COMPRESSED_RGBA_ASTC_4x4_KHR, VORN_ASTC_LINEAR_TUPLE),
    VORN_ASTC_ROWS(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, VORN_ASTC_SRGB_TUPLE),
    {GL_PALETTE4_RGB8_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE4_RGBA8_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE4_R5_G6_B5_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE4_RGBA4_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE4_RGB5_A1_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE8_RGB8_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE8_RGBA8_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE8_R5_G6_B5_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE8_RGBA4_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_PALETTE8_RGB5_A1_OES, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_ETC1_RGB8_OES, {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
};
#undef VORN_ASTC_ROWS
#undef VORN_ASTC_LINEAR_TUPLE
#undef VORN_ASTC_SRGB_TUPLE

bool contains(const InternalFormatList& list, GLenum f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

// The ETC/EAC and paletted decoders keep process-wide tables and a tracked
// allocator; share groups decode on their own locks, so they are serialised
// here as well.
std::mutex& decoderMutex()
{
    // Built on first use, which C++ makes thread-safe, and shared by all contexts of the process.
    static std::mutex mutex;
    return mutex;
}

float clampDepth(float f) { return f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f); }

// Gathers the source texels from client memory or the unpack buffer into one contiguous block,
// then writes each texel in the desktop layout. Returns null when the caller's data can be
// uploaded directly or there is none. With an unpack buffer, pixels is a byte offset and not an
// address.
ConvertedBuffer convertImpl(const IGlesContext& context, GLApiInterface& gl, const GLESTexFormatTuple& es,
                            const GLESTexFormatTuple& desktop, const UnpackBuffer& unpack, GLsizei width,
                            GLsizei height, GLsizei depth, const void* pixels, const TextureUnpacker& unpacker)
{
    // Only the channel layout can be converted, not the component type. The check comes first, so
    // a mismatched pair throws even when there are no texels.
    if (es.type != desktop.type) {
        throw std::logic_error("Unsupported GLES to GL texture type conversion has taken place");
    }
    // A null pointer without a buffer only allocates storage in GL. With a buffer it means offset
    // 0, so the conversion goes on.
    if ((pixels == nullptr && !unpack) || width <= 0 || height <= 0 || depth <= 0) {
        return nullptr;
    }
    // Data the desktop takes as it is: its unpack state is the context's, so
    // it reads the caller's memory (or the bound buffer) as ES would.
    if (es.format == desktop.format) {
        return nullptr;
    }
    const GLESTexFormatTypeBytes& source = getBytesPerPixelAndMinimumAlignmentForFormatAndType(es.format, es.type);
    const GLESTexFormatTypeBytes& target =
        getBytesPerPixelAndMinimumAlignmentForFormatAndType(desktop.format, desktop.type);
    // Counted in 64 bits: a product of three sizes must not wrap.
    const uint64_t n = uint64_t(width) * uint64_t(height) * uint64_t(depth);
    // A 4x4 luminance image has n = 16 and grows from 16 source bytes to 48 as GL_RGB.
    const uint64_t resultBytes = n * target.bytesPerPixel;
    // Refused before the cast to size_t can cut the value: with a 32-bit size_t, more than
    // 2147483647 bytes throws.
    if (resultBytes > std::numeric_limits<std::size_t>::max() / 2) {
        throw std::bad_alloc();
    }
    // The zero fill is part of the result: the GL_ALPHA case writes only the alpha byte and relies
    // on the colour bytes being 0.
    auto result = std::make_unique<std::vector<unsigned char>>(static_cast<std::size_t>(resultBytes), 0);
    const IPixelStoreProperties& store = context.getPixelStoreProperties();
    std::vector<unsigned char> unpacked;
    const auto w = static_cast<unsigned>(width);
    const auto h = static_cast<unsigned>(height);
    const auto d = static_cast<unsigned>(depth);
    if (!unpack) {
        // Applies the context's pixel store settings during the copy. The loops below find texel i
        // at s * i, so row padding and skipped texels must be gone by then.
        unpacker.copyClientDataIntoContiguousBuffer(pixels, w, h, d, source, store, unpacked);
    } else {
        const uint64_t size = unpacker.getSourceSize(w, h, d, source, store);
        const auto offset = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pixels));
        // GL does not allow a buffer to be mapped twice, so a mapping the application holds is
        // reused instead of making a new one.
        if (unpack->isMappingActive()) {
            const auto mapOffset = static_cast<uint64_t>(unpack->getMappingOffset());
            const auto mapLength = static_cast<uint64_t>(unpack->getMappingLength());
            // The mapping must be readable and must cover the whole source. The range is compared
            // by subtraction, after the earlier tests have ruled out a negative difference, so no
            // sum can wrap. With a mapping of 50 bytes at 100 and data at 120, a size of 30 fits
            // (20 <= 20) and 31 throws (20 > 19).
            if ((unpack->getMappingAccessFlags() & GL_MAP_READ_BIT) == 0 || offset < mapOffset
                || size > mapLength || offset - mapOffset > mapLength - size) {
                throw std::logic_error(
                    "Unresolvable corner case detected in convertTextureDataIfRequiredImpl. This should never happen.");
            }
            // The mapping pointer stands for buffer byte mapOffset: data at 120 in a mapping that
            // starts at 100 is read from pointer + 20.
            unpacker.copyClientDataIntoContiguousBuffer(unpack->getMappingPointer() + (offset - mapOffset), w, h, d,
                                                        source, store, unpacked);
        } else {
            const void* mapped = gl.glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, static_cast<GLintptr>(offset),
                                                     static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
            logFatalErrorIfGLError(context, "Underlying mapBufferRange for texture data conversion failed",
                                   "operator()", __LINE__);
            // logFatalErrorIfGLError returns normally for GL_OUT_OF_MEMORY, so a failed mapping
            // can still arrive here.
            if (mapped == nullptr) {
                throw std::runtime_error("Underlying mapBufferRange for texture data conversion gave no data");
            }
            unpacker.copyClientDataIntoContiguousBuffer(mapped, w, h, d, source, store, unpacked);
            // The texels have been copied, so the mapping ends here; GL refuses most uses of a
            // buffer while it is mapped.
            gl.glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
            logFatalErrorIfGLError(context, "Underlying UnmapBuffer for texture data conversion failed", "operator()",
                                   __LINE__);
        }
    }
    unsigned char* out = result->data();
    const unsigned char* in = unpacked.data();
    const std::size_t s = source.bytesPerPixel;
    const std::size_t t = target.bytesPerPixel;
    if (es.format == desktop.format) {
        if (es.internalformat == GL_DEPTH_COMPONENT32F || es.internalformat == GL_DEPTH32F_STENCIL8) {
            const std::size_t step = es.internalformat == GL_DEPTH32F_STENCIL8 ? 8 : 4;
            std::memcpy(out, in, static_cast<std::size_t>(resultBytes));
            for (std::size_t i = 0; i < resultBytes; i += step) {
                float f;
                std::memcpy(&f, out + i, 4);
                f = clampDepth(f);
                std::memcpy(out + i, &f, 4);
            }
        } else {
            std::memcpy(out, in, static_cast<std::size_t>(resultBytes));
        }
        return result;
    }
    switch (es.format) {
    case GL_LUMINANCE_ALPHA:
        // Luminance goes to all three colour channels and alpha moves from byte 1 to byte 3: (10,
        // 200) becomes (10, 10, 10, 200).
        for (uint64_t i = 0; i < n; ++i) {
            out[t * i] = out[t * i + 1] = out[t * i + 2] = in[s * i];
            out[t * i + 3] = in[s * i + 1];
        }
        break;
    case GL_LUMINANCE:
        // The table maps luminance to GL_RGB, so there is no alpha byte to write: 7 becomes (7, 7,
        // 7).
        for (uint64_t i = 0; i < n; ++i) {
            out[t * i] = out[t * i + 1] = out[t * i + 2] = in[s * i];
        }
        break;
    case GL_ALPHA:
        for (uint64_t i = 0; i < n; ++i) {
            out[t * i + 3] = in[s * i];
        }
        break;
    case GL_RGB:
        // The table widens GL_RGB to GL_RGBA only for packed 2_10_10_10 words, and the loop below
        // depends on that 4-byte layout.
        if (desktop.format != GL_RGBA) {
            throw std::logic_error("Unsupported GLES to GL format type conversion has taken place");
        }
        // Packed 2_10_10_10 words: colour bits as given, alpha at its maximum.
        for (uint64_t i = 0; i < n; ++i) {
            uint32_t word;
            // Copied through memcpy because the byte vectors hold no uint32_t objects to access
            // directly.
            std::memcpy(&word, in + s * i, 4);
            // Alpha occupies the top two bits of the reversed layout, so 0x00000005 becomes
            // 0xC0000005.
            word |= 0xC0000000u;
            std::memcpy(out + t * i, &word, 4);
        }
        break;
    default:
        throw std::logic_error("Unsupported GLES to GL format type conversion has taken place");
    }
    return result;
}

} // namespace

const TableView<GLESToGLTexFormatMapping> GLEStoGLFormatMappings = view(ES_TO_GL);
const TableView<CompressedToGLTexFormatMapping> CompressedGLEStoDecompressedGLFormatMappings = view(COMPRESSED_TO_GL);

namespace {

// Compares all three members: tuples with the same internal format but another type, such as the
// GL_RGBA rows, map to different results.
constexpr bool sameTuple(const GLESTexFormatTuple& a, const GLESTexFormatTuple& b)
{
    return a.internalformat == b.internalformat && a.format == b.format && a.type == b.type;
}

// Every upload and storage allocation asks for its desktop tuple: the first
// row of each ES tuple in table order sits in an open-addressed table made
// at compile time, found in a probe or two instead of a search.
constexpr std::size_t MAPPING_ROWS = sizeof(ES_TO_GL) / sizeof(ES_TO_GL[0]);
// A power of two, so that a mask can replace the modulo. At least half of the slots stay empty,
// which keeps probes short and lets a failed lookup end. The row limit makes row + 1 fit into
// uint8_t. A table that outgrows this stops the build.
constexpr std::size_t MAPPING_SLOTS = 128;
static_assert(MAPPING_ROWS * 2 <= MAPPING_SLOTS && MAPPING_ROWS < 255, "the slot table needs room to stay sparse");

// Both the table builder and the lookup start from this slot, so they must share it. The
// multiplications wrap, as defined for unsigned values, and the shift folds upper bits into the
// low seven that the mask keeps.
constexpr std::size_t mappingSlot(const GLESTexFormatTuple& t)
{
    const uint32_t h = (t.internalformat * 0x9E3779B1u) ^ (t.format * 0x85EBCA77u) ^ (t.type * 0xC2B2AE3Du);
    return (h ^ (h >> 15)) & (MAPPING_SLOTS - 1);
}

// Row + 1 in each slot, 0 for an empty one.
struct MappingSlots {
    uint8_t row[MAPPING_SLOTS];
};

// Places rows with linear probing: a slot taken by another tuple moves the row on by one, and slot
// 127 is followed by slot 0. The walk stops at an empty slot or at an equal tuple; in the second
// case the row is dropped, so the first row of a repeated tuple wins.
constexpr MappingSlots mappingSlots()
{
    MappingSlots slots{};
    for (std::size_t i = 0; i < MAPPING_ROWS; ++i) {
        std::size_t k = mappingSlot(ES_TO_GL[i].es);
        while (slots.row[k] != 0 && !sameTuple(ES_TO_GL[slots.row[k] - 1].es, ES_TO_GL[i].es)) {
            k = (k + 1) & (MAPPING_SLOTS - 1);
        }
        // A later row of a key already placed is never reached by a walk.
        if (slots.row[k] == 0) {
            slots.row[k] = static_cast<uint8_t>(i + 1);
        }
    }
    return slots;
}
// Computed by the compiler, so lookups need no initialisation, no lock and no particular start-up
// order.
constexpr MappingSlots MAPPING_SLOT_ROWS = mappingSlots();

// The first row of each key in table order, sorted by key: a binary search
// in it answers what a walk of the constant tables from their first row
// would. Every storage allocation asks.
template <typename Row, typename Less, typename Same>
std::vector<Row> firstRowOfEachKey(std::vector<Row> rows, Less less, Same same)
{
    // The sort must be stable: rows with equal keys keep their table order, and std::unique keeps
    // the first of each run. It removes only neighbours, so the sort has to come first, and less
    // and same must agree on the key.
    std::stable_sort(rows.begin(), rows.end(), less);
    rows.erase(std::unique(rows.begin(), rows.end(), same), rows.end());
    return rows;
}

// Ignores format and type, which lets a search key leave both at 0.
bool internalformatBefore(const GLESTexFormatTuple& a, const GLESTexFormatTuple& b)
{
    return a.internalformat < b.internalformat;
}

// Joins the combination tables in the order they are listed. If several tuples share an internal
// format, the first one met becomes its answer.
std::vector<GLESTexFormatTuple> compatibleTuples()
{
    std::vector<GLESTexFormatTuple> rows;
    for (const FormatCombinationTable* table : allFormatCombinationTables) {
        rows.insert(rows.end(), table->begin(), table->end());
    }
    return firstRowOfEachKey(std::move(rows), internalformatBefore,
                             [](const GLESTexFormatTuple& a, const GLESTexFormatTuple& b) {
                                 return a.internalformat == b.internalformat;
                             });
}

} // namespace

// Returns the desktop tuple for an ES tuple, or the tuple itself if the table has none. GL_RGBA32F
// with GL_RGBA and GL_FLOAT, for example, comes back unchanged, and convertImpl then sees equal
// formats and converts nothing.
GLESTexFormatTuple getGLMappingFromGLESFormat(const GLESTexFormatTuple& es)
{
    // Ends: the table always has empty slots.
    for (std::size_t k = mappingSlot(es);; k = (k + 1) & (MAPPING_SLOTS - 1)) {
        const unsigned row = MAPPING_SLOT_ROWS.row[k];
        // An empty slot proves that the tuple is absent, since the builder would have placed it no
        // later on the same walk.
        if (row == 0) {
            return es;
        }
        if (sameTuple(ES_TO_GL[row - 1].es, es)) {
            return ES_TO_GL[row - 1].desktop;
        }
    }
}

// Searches the rows in order and throws for a format that is not in the table, uncompressed ones
// included.
GLESTexFormatTuple getGLTexTupleFromCompressedInternalFormat(GLenum internalformat)
{
    for (const CompressedToGLTexFormatMapping& row : CompressedGLEStoDecompressedGLFormatMappings) {
        if (row.compressed == internalformat) {
            return row.desktop;
        }
    }
    throw std::logic_error("Could not find GLES compressed internalFormat in CompressedGLEStoDecompressedGLFormatMappings");
}

GLESTexFormatTuple getAnyCompatibleTexFormatTupleForGivenInternalFormat(GLenum internalformat)
{
    // Built once on the first call, so the combination tables are read then and not during static
    // initialisation.
    static const std::vector<GLESTexFormatTuple> rows = compatibleTuples();
    const GLESTexFormatTuple key{internalformat, 0, 0};
    auto it = std::lower_bound(rows.begin(), rows.end(), key, internalformatBefore);
    // lower_bound gives the first row that is not smaller, which may be the end or a larger
    // format, so equality is tested as well.
    if (it != rows.end() && it->internalformat == internalformat) {
        return *it;
    }
    throw std::logic_error("Input internal format is either compressed or invalid");
}

// Treats the image as a single layer for convertImpl. The error stack argument is unnamed and has
// no effect, as in the 3D variant; GL errors are read through the context.
ConvertedBuffer convertTextureDataIfRequired2D(const IGlesContext& context, GLApiInterface& gl, const IErrorStack&,
                                               const GLESTexFormatTuple& es, const GLESTexFormatTuple& desktop,
                                               const UnpackBuffer& unpack, GLsizei width, GLsizei height,
                                               const void* pixels)
{
    static const TextureUnpacker2d unpacker;
    return convertImpl(context, gl, es, desktop, unpack, width, height, 1, pixels, unpacker);
}

// Differs from the 2D form in passing the real depth and the 3D unpacker, so all layers come back
// in one contiguous buffer.
ConvertedBuffer convertTextureDataIfRequired3D(const IGlesContext& context, GLApiInterface& gl, const IErrorStack&,
                                               const GLESTexFormatTuple& es, const GLESTexFormatTuple& desktop,
                                               const UnpackBuffer& unpack, GLsizei width, GLsizei height,
                                               GLsizei depth, const void* pixels)
{
    static const TextureUnpacker3d unpacker;
    return convertImpl(context, gl, es, desktop, unpack, width, height, depth, pixels, unpacker);
}

namespace {

// An sRGB ASTC texel channel is an 8-bit value held in the top byte of a
// 16-bit one; the decoder's float is that 16-bit value over 65536, cut to
// half precision, which never drops it below the byte's multiple of 256.
void srgbAstcTexelsToBytes(const float* channels, uint64_t count, unsigned char* out)
{
    for (uint64_t i = 0; i < count; ++i) {
        // Scaling undoes the division, and the shift then keeps the top byte. Channel 51400 (byte
        // 200) may come back from half precision as 51392, and 51392 >> 8 is still 200.
        const float scaled = std::floor(channels[i] * 65536.0f);
        // 65280 is 255 * 256. Testing it first also covers an exact 1.0, whose 65536 >> 8 = 256
        // would not fit into a byte.
        out[i] = scaled >= 65280.0f ? 255 : scaled <= 0.0f ? 0 : static_cast<unsigned char>(unsigned(scaled) >> 8);
    }
}

} // namespace

// Decodes a compressed image to the desktop tuple of its format. ASTC goes to the decoder as one
// volume, while the ETC, EAC and paletted formats go layer by layer under the decoder lock.
// Returns null for missing data, a failed mapping or a failed decode, and throws for a format
// without a table row or a decoder branch. With an unpack buffer, data is a byte offset.
ConvertedBuffer convertCompressedTextureDataIfRequired(GLApiInterface& gl, const IGlesContext& context,
                                                       GLenum internalformat, const UnpackBuffer& unpack,
                                                       GLsizei width, GLsizei height, GLsizei depth,
                                                       GLsizei imageSize, const void* data)
{
    if ((data == nullptr && !unpack) || width <= 0 || height <= 0 || depth <= 0 || imageSize < 0) {
        return nullptr;
    }
    std::vector<unsigned char> copy;
    if (unpack) {
        const void* mapped = gl.glMapBufferRange(GL_PIXEL_UNPACK_BUFFER,
                                                 static_cast<GLintptr>(reinterpret_cast<uintptr_t>(data)), imageSize,
                                                 GL_MAP_READ_BIT);
        logFatalErrorIfGLError(context, "Underlying mapBufferRange for texture data conversion failed",
                               "convertCompressedTextureDataIfRequired", __LINE__);
        if (mapped == nullptr) {
            return nullptr;
        }
        const auto* bytes = static_cast<const unsigned char*>(mapped);
        // Copied so that the buffer can be unmapped before the decoding starts. From here on data
        // points into copy, which therefore has to live until the function returns.
        copy.assign(bytes, bytes + imageSize);
        gl.glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        logFatalErrorIfGLError(context, "Underlying UnmapBuffer for texture data conversion failed",
                               "convertCompressedTextureDataIfRequired", __LINE__);
        data = copy.data();
    }
    // Throws for an unknown format before any decoder is called.
    const GLESTexFormatTuple desktop = getGLTexTupleFromCompressedInternalFormat(internalformat);
    const uint64_t t = getBytesPerPixelAndMinimumAlignmentForFormatAndType(desktop.format, desktop.type).bytesPerPixel;
    const uint64_t layerTexels = uint64_t(width) * uint64_t(height);
    // Size of the whole decoded image: one 4x4 layer of R11 EAC gives 16 * 4 = 64 bytes.
    const uint64_t total = layerTexels * uint64_t(depth) * t;
    if (contains(validKHR_texture_compression_astc_ldrInternalFormats, internalformat)) {
        _alg_decompressed_data* record =
            _astc_decompress_texture(internalformat, width, height, depth, 0, data, 0, 0);
        if (record == nullptr) {
            return nullptr;
        }
        ConvertedBuffer result;
        const uint64_t texels = layerTexels * uint64_t(depth);
        // The ASTC decoder is expected to give four floats, 16 bytes, per texel, so a 4x4 image
        // must measure 256 bytes. With any other size the result stays null.
        if (record->pixels != nullptr && record->pixels_size == texels * 16) {
            // Linear formats are uploaded as the decoder's floats. The sRGB ones shrink to one
            // byte per channel, which makes texels * 4 values and exactly total bytes.
            if (desktop.type == GL_FLOAT) {
                const auto* pixels = static_cast<const unsigned char*>(record->pixels);
                result = std::make_unique<std::vector<unsigned char>>(pixels, pixels + record->pixels_size);
            } else {
                result = std::make_unique<std::vector<unsigned char>>(static_cast<std::size_t>(total));
                srgbAstcTexelsToBytes(static_cast<const float*>(record->pixels), texels * 4, result->data());
            }
        }
        // The texels have been copied by now, so the record can be released whether or not a
        // result was made.
        destroyTexture(record);
        return result;
    }
    if (contains(validOES_compressed_paletted_textureInternalFormats, internalformat)
        || contains(validGLES30CompressedInternalFormats, internalformat)
        || contains(validOES_compressed_ETC1_RGB8_textureInternalFormats, internalformat)) {
        // Layers share the data equally and a remainder is ignored: 1000 bytes in 3 layers give
        // 333 each. The depth is known to be positive from the first check.
        const GLsizei layerSize = imageSize / depth;
        // The paletted decoder reads its palette and indices without a size of
        // its own: data shorter than those is refused before it is read.
        if (contains(validOES_compressed_paletted_textureInternalFormats, internalformat)
            && static_cast<uint64_t>(layerSize)
                   < alg_paletted_texture_get_compressed_data_size(static_cast<alg_compression_format>(internalformat),
                                                                   static_cast<unsigned>(width),
                                                                   static_cast<unsigned>(height))) {
            return nullptr;
        }
        auto result = std::make_unique<std::vector<unsigned char>>(static_cast<std::size_t>(total), 0);
        const uint64_t layerBytes = layerTexels * t;
        // Covers the release of each record as well as the decoding, since both use the decoders'
        // shared state.
        std::lock_guard<std::mutex> lock(decoderMutex());
        for (GLsizei k = 0; k < depth; ++k) {
            _alg_decompressed_data* record = decompressTexture(
                static_cast<alg_compression_format>(internalformat), static_cast<unsigned>(width),
                static_cast<unsigned>(height), 0, static_cast<unsigned>(layerSize),
                static_cast<const unsigned char*>(data) + uint64_t(k) * uint64_t(layerSize));
            // A layer that does not decode leaves no texels to upload: the
            // whole image is refused rather than sent half undefined.
            const bool decoded = record != nullptr && record->pixels != nullptr && record->pixels_size == layerBytes;
            if (decoded) {
                // Layer k starts at k * layerBytes: with 4x4 layers of ETC2 RGB8, 48 bytes each,
                // layer 2 starts at byte 96.
                std::memcpy(result->data() + uint64_t(k) * layerBytes, record->pixels, layerBytes);
            }
            // The outcome was saved in decoded because the record must not be looked at after this
            // call. Releasing it before the test covers the refused layer too.
            destroyTexture(record);
            if (!decoded) {
                return nullptr;
            }
        }
        return result;
    }
    throw std::logic_error("Unhandled compressed format type");
}

// Makes the driver read the converted texels as they lie in memory, tightly packed and on the
// client side. Without a conversion the application's own settings describe the data and are left
// alone.
void setUpGLStateBeforeTextureUpload(GLApiInterface& gl, const IGlesContext& context, const ConvertedBuffer& converted,
                                     const UnpackBuffer& unpack)
{
    if (!converted) {
        return;
    }
    // The desktop unpack state is the context's: only values that differ
    // from the neutral ones are sent (and restored after).
    const IPixelStoreProperties& store = context.getPixelStoreProperties();
    // Left in place, a row length or a skip would make the driver step outside the packed buffer.
    // The flag says which values are nonzero and need clearing.
    const std::pair<GLenum, bool> zeros[] = {{GL_UNPACK_ROW_LENGTH, store.getUnpackRowLength() != 0},
                                             {GL_UNPACK_IMAGE_HEIGHT, store.getUnpackImageHeight() != 0},
                                             {GL_UNPACK_SKIP_ROWS, store.getUnpackSkipRows() != 0},
                                             {GL_UNPACK_SKIP_PIXELS, store.getUnpackSkipPixels() != 0},
                                             {GL_UNPACK_SKIP_IMAGES, store.getUnpackSkipImages() != 0}};
    for (const auto& zero : zeros) {
        if (zero.second) {
            gl.glPixelStorei(zero.first, 0);
            logFatalErrorIfGLError(context, "Underlying glPixelStorei returned an error", "operator()", __LINE__);
        }
    }
    // Packed rows may have any length: three GL_RGB texels of bytes take 9, but an alignment of 4
    // would make the driver step 12.
    if (store.getUnpackAlignment() != 1) {
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        logFatalErrorIfGLError(context, "Underlying glPixelStorei returned an error", "operator()", __LINE__);
    }
    if (unpack) {
        // While an unpack buffer is bound, GL takes the upload pointer as an offset into it, so
        // the buffer must be unbound for client memory to be read.
        gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        logFatalErrorIfGLError(context, "Unbinding of bound GL_PIXEL_UNPACK_BUFFER failed",
                               "setUpGLStateBeforeTextureUpload", __LINE__);
    }
}

// Puts back what setUpGLStateBeforeTextureUpload changed. It needs the same converted and unpack
// arguments, since they decide what was changed; the application's values come from the context's
// pixel store, which the setup only reads.
void restoreGLStateAfterTextureUpload(const IGlesContext& context, GLApiInterface& gl, const IErrorStack&,
                                      const ConvertedBuffer& converted, const UnpackBuffer& unpack)
{
    if (!converted) {
        return;
    }
    const IPixelStoreProperties& store = context.getPixelStoreProperties();
    // Covers the same parameters as the setup, and 0 again means that nothing was sent. A
    // parameter added to one list has to be added to the other.
    const std::pair<GLenum, GLint> values[] = {
        {GL_UNPACK_ROW_LENGTH, store.getUnpackRowLength()},   {GL_UNPACK_IMAGE_HEIGHT, store.getUnpackImageHeight()},
        {GL_UNPACK_SKIP_ROWS, store.getUnpackSkipRows()},     {GL_UNPACK_SKIP_PIXELS, store.getUnpackSkipPixels()},
        {GL_UNPACK_SKIP_IMAGES, store.getUnpackSkipImages()}};
    for (const auto& value : values) {
        if (value.second != 0) {
            gl.glPixelStorei(value.first, value.second);
            logFatalErrorIfGLError(context, "Underlying glPixelStorei returned an error", "operator()", __LINE__);
        }
    }
    if (store.getUnpackAlignment() != 1) {
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, store.getUnpackAlignment());
        logFatalErrorIfGLError(context, "Underlying glPixelStorei returned an error", "operator()", __LINE__);
    }
    if (unpack) {
        // Binds by the buffer's driver name, because this call goes straight to the desktop API.
        gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack->getGlId());
        logFatalErrorIfGLError(context, "Rebinding of bound GL_PIXEL_UNPACK_BUFFER failed",
                               "restoreGLStateAfterTextureUpload", __LINE__);
    }
}

// Reports a driver error that the conversion code did not expect and stops the operation by
// throwing. It is meant to follow directly after the GL call it checks, as it looks at the last
// result on the error stack.
void logFatalErrorIfGLError(const IGlesContext& context, const char* message, const char* function, int line)
{
    const GLenum error = context.getErrorStack().lastResult();
    if (error == GL_NO_ERROR) {
        return;
    }
    VORN_REPORT(FATAL, context, 8196, HIGH,
                "GL33Backend: (%s %i) %s. This should never happen. Catastrophic GLES-GL desynchronisation is about "
                "to occur. GLError = 0x%04X",
                function, line, message, error);
    // Running out of memory is reported but does not throw, so callers must still cope with a call
    // that failed, such as a null mapping.
    if (error != GL_OUT_OF_MEMORY) {
        throw std::runtime_error("Underlying OpenGL error in GL33Backend. See Fatal error logs for full details. This "
                                 "is probably a programming error, so please report it");
    }
}

} // namespace gles
