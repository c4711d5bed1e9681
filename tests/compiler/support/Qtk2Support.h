// Helpers for container tests: stream callbacks over the process heap that
// record errors and requests, a byte builder for expected containers, and a
// generator of random well-formed block trees.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/mem_pool.h"
#include "support/qtk2.h"
#include "support/qtk2_schema.h"

namespace vornoc_test {

// The callbacks find this object through stream->user, so it must stay at one address and outlive
// the streams set up with it. Blocks are freed only in the destructor; release() merely records,
// which keeps released memory readable and repeated releases countable.
struct Qtk2Harness {
    std::vector<void *> owned;
    std::vector<void *> released;
    std::vector<std::pair<uint32_t, std::string>> errors;
    // Includes refused requests, because alloc() records the size before it decides.
    std::vector<uint32_t> requests;
    int64_t failFrom = -1; // request index from which allocation fails

    ~Qtk2Harness()
    {
        for (void *p : owned)
            ::free(p);
    }

    static void *alloc(void *user, uint32_t size)
    {
        Qtk2Harness *h = (Qtk2Harness *)user;
        h->requests.push_back(size);
        // The vector's size is read after the push: with failFrom 2 the requests 0 and 1 pass, and
        // the third, which makes the size 3, is refused, as are all later ones. With 0 the first
        // already fails.
        if (h->failFrom >= 0 && (int64_t)h->requests.size() > h->failFrom)
            return nullptr;
        if (size > (256u << 20))
            return nullptr; // never hand a test gigabytes
        // A request for 0 bytes still gets a block of its own, so null keeps meaning refusal. The
        // 0xA5 fill exposes code that relies on memory being zeroed.
        void *p = ::malloc(size ? size : 1);
        memset(p, 0xA5, size);
        h->owned.push_back(p);
        return p;
    }

    static void release(void *user, void *p)
    {
        ((Qtk2Harness *)user)->released.push_back(p);
    }

    static void error(qtk2_stream *stream, uint32_t code, const char *message)
    {
        ((Qtk2Harness *)stream->user)->errors.emplace_back(code, message);
    }

    uint32_t largestRequest() const
    {
        uint32_t m = 0;
        for (uint32_t r : requests)
            m = r > m ? r : m;
        return m;
    }

    std::string lastError() const { return errors.empty() ? std::string() : errors.back().second; }

    int32_t initWriter(qtk2_stream *stream)
    {
        // Must be set before the init call, so that a callback made during it already finds the
        // harness.
        stream->user = this;
        return qtk2_stream_init_writer(stream, alloc, release, error);
    }

    void initReader(qtk2_stream *stream, const std::vector<uint8_t> &bytes)
    {
        stream->user = this;
        qtk2_stream_init_reader(stream, alloc, release, error, bytes.data(), (uint32_t)bytes.size());
    }
};

inline std::vector<uint8_t> streamBytes(const qtk2_stream &s)
{
    return std::vector<uint8_t>(s.buffer, s.buffer + s.size);
}

// Little-endian byte builder.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes &u8(uint32_t v)
    {
        b.push_back((uint8_t)v);
        return *this;
    }
    // Low byte first: u16(0x1234) appends 34 12. Chaining fixes the order, as the second call runs
    // on what the first returns.
    Bytes &u16(uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes &u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes &tag(const char *t) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
    // The size is written as given and not checked against what follows, so a test can also build
    // a header with a wrong size.
    Bytes &hdr(const char *t, uint32_t size) { return tag(t).u32(size); }
    Bytes &text(const char *s)
    {
        while (*s)
            u8((uint8_t)*s++);
        return *this;
    }
    Bytes &zeros(uint32_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes &add(const Bytes &o)
    {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

// Random well-formed records, driven by the block tables.
class Qtk2Random {
public:
    // The same seed and schemas give the same records, as values are taken from the raw generator
    // output by remainder. All memory comes from the pool, which must outlive the records.
    Qtk2Random(mem_pool *pool, uint32_t seed, int depthLimit = 9) : pool_(pool), rng_(seed), limit_(depthLimit) {}

    qtk2_block *root()
    {
        qtk2_block *r = (qtk2_block *)pool_alloc(pool_, sizeof(qtk2_block));
        fill(&QTK2_SCHEMA_QTK2, r, 0);
        if (r->count == 0) {
            // At least one format, so stage blocks are exercised.
            r->count = 1;
            r->formats = (qtk2_fmt0 **)pool_alloc(pool_, sizeof(void *));
            r->formats[0] = (qtk2_fmt0 *)pool_alloc(pool_, sizeof(qtk2_fmt0));
            fill(&QTK2_SCHEMA_FMT0, r->formats[0], 1);
        }
        return r;
    }

    void fill(const qtk2_schema *schema, void *record, int depth)
    {
        // Table order matters: a count that is filled as a scalar must be in place before the
        // array that reads it.
        for (uint32_t i = 0; i < schema->field_count; ++i)
            fillField(schema->fields[i], record, depth);
    }

private:
    mem_pool *pool_;
    std::mt19937 rng_;
    int limit_;

    uint32_t pick(uint32_t n) { return n ? (uint32_t)(rng_() % n) : 0; }

    template <typename T>
    void put(void *record, uint16_t offset, T value)
    {
        memcpy((uint8_t *)record + offset, &value, sizeof(T));
    }

    qtk2_string text()
    {
        uint32_t n = pick(10);
        char *s = (char *)pool_alloc(pool_, n + 1);
        for (uint32_t i = 0; i < n; ++i)
            s[i] = (char)('a' + pick(26));
        return qtk2_string{n, s};
    }

    qtk2_bytes bytes()
    {
        uint32_t n = pick(14);
        uint8_t *d = (uint8_t *)pool_alloc(pool_, n + 1);
        for (uint32_t i = 0; i < n; ++i)
            d[i] = (uint8_t)rng_();
        return qtk2_bytes{n, d};
    }

    void *block(const qtk2_schema *schema, int depth)
    {
        void *r = pool_alloc(pool_, schema->record_size);
        fill(schema, r, depth + 1);
        return r;
    }

    uint32_t smallCount(void *record, const qtk2_field &f, uint32_t most)
    {
        // A loaded count of 200 with most 6 is replaced by a pick from 0 to 6 and stored back, so
        // record and array agree. A count of 4 is kept, which lets two such arrays share one
        // count.
        uint32_t n = (uint32_t)qtk2_load_field(record, f.count_offset, f.count_width);
        if (n > most) {
            n = pick(most + 1);
            qtk2_store_field(record, f.count_offset, f.count_width, n);
        }
        return n;
    }

    static bool leaf(const qtk2_schema *s)
    {
        for (uint32_t i = 0; i < s->field_count; ++i) {
            uint8_t k = s->fields[i].kind;
            if (k == QF_BLOCK_INLINE || k == QF_RECORD_ARRAY || k == QF_UNION)
                return false;
        }
        return true;
    }

    void fillField(const qtk2_field &f, void *record, int depth)
    {
        // At the limit optional fields are left out, counted block and record arrays are empty,
        // and unions prefer leaf schemas. Required and inline blocks are still built, since a
        // record without them would not be well formed, so depth can pass the limit.
        bool deep = depth >= limit_;
        switch (f.kind) {
        case QF_SCALAR: {
            uint32_t v = (uint32_t)rng_();
            // A max of 5 gives 0 to 5. Without a max the value is cut to its payload width, as a
            // one-byte payload could not carry 300.
            if (f.max)
                v = pick(f.max + 1);
            else if (f.payload_width == 1)
                v &= 0xFF;
            else if (f.payload_width == 2)
                v &= 0xFFFF;
            qtk2_store_field(record, f.offset, f.record_width, v);
            break;
        }
        case QF_RESERVED:
            break;
        case QF_STRING:
            put(record, f.offset, text());
            break;
        case QF_STRING_OPT:
            // When nothing is stored the pointer keeps what pool_alloc left there, so the memory
            // has to arrive zeroed for the field to read as absent.
            if (!deep && pick(2)) {
                qtk2_string *s = (qtk2_string *)pool_alloc(pool_, sizeof(qtk2_string));
                *s = text();
                put(record, f.offset, s);
            }
            break;
        case QF_BYTES:
            put(record, f.offset, bytes());
            break;
        case QF_BYTES_OPT:
            if (!deep && pick(2)) {
                qtk2_bytes *b = (qtk2_bytes *)pool_alloc(pool_, sizeof(qtk2_bytes));
                *b = bytes();
                put(record, f.offset, b);
            }
            break;
        case QF_BLOCK:
            put(record, f.offset, block(f.child, depth));
            break;
        case QF_BLOCK_OPT:
            if (!deep && pick(2))
                put(record, f.offset, block(f.child, depth));
            break;
        case QF_BLOCK_INLINE:
            // The child's fields lie within the parent record at this offset, so nothing is
            // allocated and no pointer is stored.
            fill(f.child, (uint8_t *)record + f.offset, depth + 1);
            break;
        case QF_BLOCK_ARRAY: {
            qtk2_store_field(record, f.count_offset, f.count_width, deep ? 0 : pick(3));
            // Read back rather than reused, so the array length is the count the field really
            // holds at its width.
            uint32_t n = (uint32_t)qtk2_load_field(record, f.count_offset, f.count_width);
            void **items = n ? (void **)pool_alloc(pool_, n * sizeof(void *)) : nullptr;
            for (uint32_t i = 0; i < n; ++i)
                items[i] = block(f.child, depth);
            put(record, f.offset, items);
            break;
        }
        case QF_RECORD_ARRAY: {
            qtk2_store_field(record, f.count_offset, f.count_width, deep ? 0 : pick(3));
            uint32_t n = (uint32_t)qtk2_load_field(record, f.count_offset, f.count_width);
            uint8_t *items = n ? (uint8_t *)pool_alloc(pool_, (uint64_t)n * f.child->record_size) : nullptr;
            // Records lie side by side, unlike the pointer array above: with a record_size of 24
            // the second one starts at byte 24.
            for (uint32_t i = 0; i < n; ++i)
                fill(f.child, items + (uint64_t)i * f.child->record_size, depth + 1);
            put(record, f.offset, items);
            break;
        }
        case QF_UNION: {
            std::vector<const qtk2_alternative *> choices;
            for (uint32_t a = 0; a < f.alternative_count; ++a)
                if (!deep || leaf(f.alternatives[a].schema))
                    choices.push_back(&f.alternatives[a]);
            // At the limit there may be no leaf alternative; the first one then serves, as the
            // union needs a choice.
            if (choices.empty())
                choices.push_back(&f.alternatives[0]);
            const qtk2_alternative *alt = choices[pick((uint32_t)choices.size())];
            put(record, alt->offset, block(alt->schema, depth));
            break;
        }
        case QF_BYTE_ARRAY: {
            uint32_t n = smallCount(record, f, 6);
            uint8_t *d = n ? (uint8_t *)pool_alloc(pool_, n) : nullptr;
            for (uint32_t i = 0; i < n; ++i)
                d[i] = (uint8_t)rng_();
            put(record, f.offset, d);
            break;
        }
        case QF_WORD_ARRAY: {
            uint32_t n = smallCount(record, f, 6);
            uint32_t *d = n ? (uint32_t *)pool_alloc(pool_, n * 4ull) : nullptr;
            for (uint32_t i = 0; i < n; ++i)
                d[i] = (uint32_t)rng_();
            put(record, f.offset, d);
            break;
        }
        }
    }
};

} // namespace vornoc_test
