// The IR writer: a module in the text or binary form, into 1012-byte
// chunks, copied once into an exact-size block at the end. All layout of
// the text form comes from the affixes written around tokens, so the
// binary form is the same sequence without them.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "support/compiler_options.h"
#include "support/hash_table.h"
#include "support/qtk2.h"
#include "ir/ir.h"
#include "ir/ir_text.h"

namespace {

// With 8-byte pointers the chunk's header takes 12 bytes, which leaves 1012 of the 1024 for
// output.
enum { CHUNK_SIZE = 1024, CHUNK_PAYLOAD = 1012 };

// One link of the output chain. A chunk is filled to the end before the next one is linked, so
// only the last may be partly used.
struct ir_write_chunk {
    ir_write_chunk *next;
    uint32_t used;
    uint8_t bytes[CHUNK_PAYLOAD];
};

static_assert(sizeof(ir_write_chunk) <= CHUNK_SIZE, "chunk layout");

// The output under construction. `first` is kept for the final copy and for freeing, while bytes
// are appended at `current`. `total` equals the sum of all `used` counts, and `failed` is not
// cleared once set.
struct ir_write_buffer {
    mem_alloc_fn alloc;
    mem_free_fn free;
    ir_write_chunk *first;
    ir_write_chunk *current;
    uint32_t total;
    uint32_t failed;
};

// Passed to every write function. `pool` serves short-lived needs such as iterators and the PHI
// input array; output bytes go to `buffer`, whose chunks come straight from the caller's
// allocator.
struct ir_writer {
    uint32_t binary;
    mem_pool *pool;
    ir_write_buffer *buffer;
};

// Stands in when the caller gives no free function, so the code below can call `free` without
// testing it.
void ir_write_free_noop(void *) {}

// Appends one byte; all output passes through here. It returns nothing, so a failed allocation is
// recorded in `failed` and the byte is dropped. The callers go on writing, and ir_write_module
// looks at the flag at the end and throws the output away.
void put_byte(ir_writer *w, uint8_t byte)
{
    ir_write_buffer *b = w->buffer;
    if (b->current->used == CHUNK_PAYLOAD) {
        ir_write_chunk *chunk = (ir_write_chunk *)b->alloc(CHUNK_SIZE);
        if (!chunk) {
            b->failed = 1;
            return;
        }
        // The new chunk is set up before it is linked, as the copy and give_back both follow
        // `next` until null.
        chunk->next = nullptr;
        chunk->used = 0;
        b->current->next = chunk;
        b->current = chunk;
    }
    b->current->bytes[b->current->used++] = byte;
    b->total += 1;
}

// A null text writes nothing, which lets the token writers pass their optional affixes straight
// through. The terminating zero is not written.
void put_text(ir_writer *w, const char *text)
{
    if (text)
        for (; *text; ++text)
            put_byte(w, (uint8_t)*text);
}

// Layout only: written in the text form, dropped in the binary form.
void layout(ir_writer *w, const char *text)
{
    if (!w->binary)
        put_text(w, text);
}

// Seven bits per byte, lowest first, with 0x80 set while more follow: token 210 becomes 0xd2 0x01.
// The loop body runs before its test so that 0 still takes one byte.
void put_varint(ir_writer *w, uint64_t value)
{
    do {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        put_byte(w, value ? (uint8_t)(byte | 0x80) : byte);
    } while (value);
}

// In the binary form a token is its number alone and the affixes are dropped. The number indexes
// ir_token_names without a check, so callers clamp or test values taken from the IR before adding
// them to a token base.
void write_token(ir_writer *w, uint32_t token, const char *prefix = nullptr, const char *suffix = nullptr)
{
    if (w->binary) {
        put_varint(w, token);
        return;
    }
    put_text(w, prefix);
    const char *name = ir_token_names[token];
    // Opcode names are lowered to small letters in the text form; the markers on either side are
    // outside the range and keep their spelling.
    if (token >= IR_TOK_OPCODE_FIRST && token < IR_TOK_OPCODE_END_MARKER) {
        for (const char *p = name; *p; ++p)
            put_byte(w, (uint8_t)(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p));
    } else {
        put_text(w, name);
    }
    put_text(w, suffix);
}

enum { NUM_DECIMAL = 0, NUM_HEX = 1 };

// The binary form sends the kind and then the value, so the choice between decimal and hex exists
// only in text. A VARREF is printed as %12 whatever `hex` says. The longest text, a percent sign
// with 20 digits, fits the 32 bytes.
void write_number(ir_writer *w, uint32_t kind, uint64_t value, uint32_t hex, const char *prefix = nullptr,
                  const char *suffix = nullptr)
{
    if (w->binary) {
        put_varint(w, kind);
        put_varint(w, value);
        return;
    }
    char text[32];
    if (kind == IR_TOK_VARREF)
        snprintf(text, sizeof(text), "%%%" PRIu64, value);
    else if (hex)
        snprintf(text, sizeof(text), "0x%" PRIx64, value);
    else
        snprintf(text, sizeof(text), "%" PRIu64, value);
    put_text(w, prefix);
    put_text(w, text);
    put_text(w, suffix);
}

// The same form serves a node's definition and its uses, so the ids must not change while a module
// is being written.
void write_ref(ir_writer *w, const ir_node *n)
{
    write_number(w, IR_TOK_VARREF, ir_node_id(n), NUM_DECIMAL);
}

// In the binary form the kind is followed by the raw bytes and a zero, so the text itself cannot
// contain one. In the text form the kind shows through its mark: @name, !name, %label, label:, 0c
// or 0s. The default branch is the swizzle literal.
void write_literal(ir_writer *w, uint32_t kind, const char *text, const char *prefix = nullptr,
                   const char *suffix = nullptr)
{
    if (w->binary) {
        put_varint(w, kind);
        put_text(w, text);
        put_byte(w, 0);
        return;
    }
    put_text(w, prefix);
    switch (kind) {
    case IR_TOK_LIT_CMB: put_text(w, "0c"); put_text(w, text); break;
    case IR_TOK_ID: put_text(w, text); break;
    case IR_TOK_ATSTRING: put_text(w, "@"); put_text(w, text); break;
    case IR_TOK_META: put_text(w, "!"); put_text(w, text); break;
    case IR_TOK_LABELDEF: put_text(w, text); put_text(w, ":"); break;
    case IR_TOK_LABELREF: put_text(w, "%"); put_text(w, text); break;
    default: put_text(w, "0s"); put_text(w, text); break;
    }
    put_text(w, suffix);
}

// Block 7 is named bb7, built from its vertex id. The name travels as characters in the binary
// form too, not as a number.
void write_label(ir_writer *w, uint32_t kind, const ir_block *b, const char *prefix, const char *suffix)
{
    char name[24];
    snprintf(name, sizeof(name), "bb%u", b->vertex.id);
    write_literal(w, kind, name, prefix, suffix);
}

// Writes value types as <4 x f32>, pointers as p64 addrspace(_global), and anything unlisted as an
// ellipsis.
void write_type(ir_writer *w, ir_type t)
{
    uint32_t kind = ir_type_kind(t), size = ir_type_size_class(t);
    switch (kind) {
    case IR_KIND_BOOL:
    case IR_KIND_INT:
    case IR_KIND_FLOAT: {
        write_token(w, IR_TOK_LESS);
        write_number(w, IR_TOK_LIT_INT, ir_type_lanes(t), NUM_DECIMAL);
        write_token(w, IR_TOK_X, " ", " ");
        uint32_t element;
        // Float class 2 is token 31 + 2 = 33, f32. A float class other than 1 or 2 goes out as
        // f64, so f8 is not produced; for bool and int only classes above 3 are raised to 64 bits.
        if (kind == IR_KIND_FLOAT)
            element = IR_TOK_F8 + (size == 1 || size == 2 ? size : 3);
        else
            element = (kind == IR_KIND_BOOL ? IR_TOK_B8 : IR_TOK_I8) + (size <= 3 ? size : 3);
        write_token(w, element);
        write_token(w, IR_TOK_GREATER);
        break;
    }
    case IR_KIND_VOID:
        write_token(w, IR_TOK_VOID);
        break;
    case IR_KIND_POINTER: {
        // Class 0, which ir_type_make_pointer gives for sizes it does not take, is written as p64.
        write_token(w, IR_TOK_P8 + (size == 1 || size == 2 ? size : 3));
        write_token(w, IR_TOK_ADDRSPACE, " ");
        write_token(w, IR_TOK_LPAREN);
        uint32_t space = ir_type_address_space(t);
        // Space 7 is token 107 + 7 = 114, _global. Spaces above 10 have no token and are written
        // as the uniform space, which also keeps the index within the space names.
        write_token(w, IR_TOK_SPACE_FIRST + (space <= 10 ? space : IR_SPACE_UNIFORM));
        write_token(w, IR_TOK_RPAREN);
        break;
    }
    default:
        write_token(w, IR_TOK_ELLIPSIS);
        break;
    }
}

void write_type_sp(ir_writer *w, ir_type t)
{
    write_type(w, t);
    layout(w, " ");
}

// Writes attribs = {@key=value, ...}, or nothing at all for an empty dictionary. The entries come
// in the dictionary's own iteration order.
void write_attribs(ir_writer *w, const ir_meta_dict *meta)
{
    if (ir_meta_count(meta) == 0)
        return;
    write_token(w, IR_TOK_ATTRIBS, nullptr, " ");
    write_token(w, IR_TOK_EQUALS, nullptr, " ");
    write_token(w, IR_TOK_LBRACE);
    dict_iter it;
    dict_iter_init(&it, &meta->dict);
    void *value;
    int first = 1;
    for (str_ref key = dict_iter_next(&it, &value); key.text; key = dict_iter_next(&it, &value)) {
        const ir_meta_entry *e = (const ir_meta_entry *)value;
        if (!first)
            write_token(w, IR_TOK_COMMA, nullptr, " ");
        first = 0;
        write_literal(w, IR_TOK_ATSTRING, e->key);
        write_token(w, IR_TOK_EQUALS);
        // `value` is one word read by kind: a truth value, an integer written in hex, or otherwise
        // a pointer to a string.
        if (e->kind == IR_META_BOOL)
            write_token(w, (uint32_t)e->value ? IR_TOK_TRUE : IR_TOK_FALSE);
        else if (e->kind == IR_META_INT)
            write_number(w, IR_TOK_LIT_INT, e->value, NUM_HEX);
        else
            write_literal(w, IR_TOK_ATSTRING, (const char *)(uintptr_t)e->value);
    }
    write_token(w, IR_TOK_RBRACE, nullptr, " ");
}

// One lane is written bare, several in parentheses, as in (0x1, 0x2), and no lanes write nothing.
// Bool lanes become true or false; every other kind, floats included, goes out as the element's
// hex value.
void write_constant_values(ir_writer *w, const ir_node *n)
{
    uint32_t lanes = ir_type_lanes(n->type);
    if (lanes > 16)
        lanes = 16;
    if (lanes == 0)
        return;
    int is_bool = ir_type_kind(n->type) == IR_KIND_BOOL;
    if (lanes > 1)
        write_token(w, IR_TOK_LPAREN);
    for (uint32_t i = 0; i < lanes; ++i) {
        if (i)
            write_token(w, IR_TOK_COMMA, nullptr, " ");
        uint64_t v = ir_constant_element(n, i);
        if (is_bool)
            write_token(w, v ? IR_TOK_TRUE : IR_TOK_FALSE);
        else
            write_number(w, IR_TOK_LIT_INT, v, NUM_HEX);
    }
    if (lanes > 1)
        write_token(w, IR_TOK_RPAREN);
}

char lane_char(uint8_t lane, int swizzle)
{
    // The two opcodes mark an unused lane differently: a swizzle by the high bit, a combine by 255
    // only. Other lanes become one hex digit from their low four bits, so 11 gives b.
    if (swizzle ? (lane & 0x80) != 0 : lane == 255)
        return '~';
    lane &= 15;
    return (char)(lane < 10 ? '0' + lane : 'a' + lane - 10);
}

// Operands in index order; a PHI has none.
void write_operands(ir_writer *w, const ir_node *n)
{
    if (n->opcode == IR_OP_SWIZZLE || n->opcode == IR_OP_VECTOR_COMBINE) {
        // Sixteen lanes and the terminating zero. Swizzle lanes 0, 1, 1, 255 come out as 0s011~
        // ahead of the operands.
        char text[17];
        uint32_t lanes = ir_type_lanes(n->type);
        if (lanes > 16)
            lanes = 16;
        for (uint32_t i = 0; i < lanes; ++i)
            text[i] = lane_char(n->payload.lanes[i], n->opcode == IR_OP_SWIZZLE);
        text[lanes] = 0;
        write_literal(w, n->opcode == IR_OP_SWIZZLE ? IR_TOK_LIT_SWZ : IR_TOK_LIT_CMB, text, nullptr, " ");
    }
    uint32_t count = ir_node_operand_count(n);
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            write_token(w, IR_TOK_COMMA, nullptr, " ");
        // An empty operand still gets its comma but no reference.
        const ir_node *value = ir_node_operand(n, i);
        if (value)
            write_ref(w, value);
    }
}

// Values 1 to 3 are tokens 98 to 100. Zero and larger values write nothing.
void write_tex_clamp(ir_writer *w, uint32_t clamp)
{
    if (clamp >= 1 && clamp <= 3)
        write_token(w, IR_TOK_TEX_CLAMP_FIRST + clamp - 1, nullptr, " ");
}

// Modes 1 to 9 are tokens 85 to 93, and anything above 9 is written as the last, _test4. Mode 0
// writes nothing.
void write_tex_mode(ir_writer *w, uint32_t mode)
{
    if (mode)
        write_token(w, IR_TOK_TEX_WEIGHTS + (mode <= 9 ? mode : 9) - 1, nullptr, " ");
}

// Writes the braces that follow a texture opcode: barrier, format and dimension in common, then
// what the opcode adds. Payload words 4 to 6 mean different things per opcode, so a change to one
// payload has to be followed in its own case here.
void write_tex_modifiers(ir_writer *w, const ir_node *n)
{
    const uint32_t *p = n->payload.u32;
    write_token(w, IR_TOK_LBRACE);
    if (p[IR_TEX_BARRIER] == 1)
        write_token(w, IR_TOK_BARRIER_FLAG, nullptr, " ");
    // A table rather than an addition, because format 1 is signed and 2 unsigned while the tokens
    // run the other way round. An unknown format is written as float.
    static const uint32_t kKind[] = {IR_TOK_TEX_FLOAT, IR_TOK_TEX_SIGNED, IR_TOK_TEX_UNSIGNED};
    write_token(w, kKind[p[IR_TEX_FORMAT] <= 2 ? p[IR_TEX_FORMAT] : 0], nullptr, " ");
    write_token(w, IR_TOK_TEX_CUBE + (p[IR_TEX_DIMENSION] <= 3 ? p[IR_TEX_DIMENSION] : 3), nullptr, " ");
    switch (n->opcode) {
    case IR_OP_TEX_DELTA:
        write_tex_clamp(w, p[IR_TEX_CLAMP]);
        write_token(w, p[IR_TEX_WORD4] ? IR_TOK_TEX_DY : IR_TOK_TEX_DX, nullptr, " ");
        write_token(w, p[IR_TEX_WORD5] ? IR_TOK_TEX_FINE : IR_TOK_TEX_COARSE, nullptr, " ");
        break;
    // These write no clamp. A zero word is what gets a token: word 4 for _nobias, word 5 for
    // _noclamp.
    case IR_OP_TEX_GRDESC:
    case IR_OP_TEX_GRDESC_DER:
        if (!p[IR_TEX_WORD4])
            write_token(w, IR_TOK_TEX_NOBIAS, nullptr, " ");
        if (!p[IR_TEX_WORD5])
            write_token(w, IR_TOK_TEX_NOCLAMP, nullptr, " ");
        break;
    // Word 4 holds the mode here, which moves the _nobias and _noclamp words up to 5 and 6.
    case IR_OP_TEX_TEX_GRD:
        write_tex_clamp(w, p[IR_TEX_CLAMP]);
        write_tex_mode(w, p[IR_TEX_WORD4]);
        if (!p[IR_TEX_WORD5])
            write_token(w, IR_TOK_TEX_NOBIAS, nullptr, " ");
        if (!p[IR_TEX_WORD6])
            write_token(w, IR_TOK_TEX_NOCLAMP, nullptr, " ");
        break;
    default:
        write_tex_clamp(w, p[IR_TEX_CLAMP]);
        write_tex_mode(w, p[IR_TEX_WORD4]);
        break;
    }
    write_token(w, IR_TOK_RBRACE, nullptr, " ");
}

// Writes one node as its reference, an equals sign, the opcode and what that opcode carries, plus
// a second line for an ordered node. It returns 0 only for a PHI that cannot be written;
// allocation failures in the output show up in the buffer's flag instead.
int32_t write_node(ir_writer *w, const ir_node *n)
{
    layout(w, "  ");
    write_ref(w, n);
    write_token(w, IR_TOK_EQUALS, " ", " ");
    uint32_t op = n->opcode;
    uint32_t opcode_token = IR_TOK_OPCODE_FIRST + op;
    // Read ahead of the switch for the three symbol opcodes. For other opcodes the word holds
    // something else, so the pointer must not be followed outside that case.
    const ir_symbol *symbol = (const ir_symbol *)(uintptr_t)n->payload.words[0];
    switch (op) {
    // No type is written for these.
    case IR_OP_ABORT: case IR_OP_DISCARD: case IR_OP_KILL: case IR_OP_WRITEOUT: case IR_OP_WRITEOUT_D3D:
        write_token(w, opcode_token, nullptr, " ");
        write_operands(w, n);
        break;
    case IR_OP_ADDR_OF: case IR_OP_BUFFER_OF: case IR_OP_OFFSET_OF:
        write_token(w, opcode_token, nullptr, " ");
        write_type_sp(w, n->type);
        write_literal(w, IR_TOK_ATSTRING, symbol ? symbol->name : "");
        break;
    // The payload holds the callee in words[0] and the noinline mark in u32[2]. The callee is
    // written by name, and no result type is given.
    case IR_OP_CALL: {
        const ir_function *callee = (const ir_function *)(uintptr_t)n->payload.words[0];
        write_token(w, opcode_token, nullptr, " ");
        if (n->payload.u32[2])
            write_token(w, IR_TOK_NOINLINE, nullptr, " ");
        write_literal(w, IR_TOK_ATSTRING, callee ? callee->name : "", nullptr, " ");
        write_operands(w, n);
        break;
    }
    case IR_OP_CONSTANT:
        write_token(w, opcode_token, nullptr, " ");
        write_type_sp(w, n->type);
        write_constant_values(w, n);
        break;
    case IR_OP_GETPARAM:
        write_token(w, opcode_token, nullptr, " ");
        write_type_sp(w, n->type);
        write_number(w, IR_TOK_LIT_INT, n->payload.u32[0], NUM_DECIMAL);
        break;
    case IR_OP_GETRESULT:
        write_token(w, opcode_token, nullptr, " ");
        write_type_sp(w, n->type);
        write_operands(w, n);
        write_token(w, IR_TOK_COMMA, nullptr, " ");
        write_number(w, IR_TOK_LIT_INT, n->payload.u32[0], NUM_DECIMAL);
        break;
    case IR_OP_PHI: {
        write_token(w, opcode_token, nullptr, " ");
        write_type_sp(w, n->type);
        int first = 1;
        // The list holds the inputs newest first; write them in the order
        // they were added so that a read gives the same list back.
        uint32_t count = 0;
        // Two passes, the first to size the array and the second to fill it. Edges in the list
        // that are not PHI inputs are skipped in both.
        for (const ir_edge *e = n->operands; e; e = e->next_in)
            count += ir_edge_is_phi_input(e);
        // The extra slot keeps the request above zero bytes when there are no inputs.
        const ir_edge **inputs = (const ir_edge **)pool_alloc(w->pool, sizeof(ir_edge *) * (count + 1));
        if (!inputs)
            return 0;
        count = 0;
        for (const ir_edge *e = n->operands; e; e = e->next_in)
            if (ir_edge_is_phi_input(e))
                inputs[count++] = e;
        // Inputs added as A, B, C lie in the array as C, B, A; counting down from index 2 writes A
        // first.
        while (count--) {
            const ir_edge *e = inputs[count];
            const ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
            // Each input is written as [value, block], so one without a source or without its
            // control-flow edge fails the module.
            if (!e->source || !cfg_edge)
                return 0;
            if (!first)
                write_token(w, IR_TOK_COMMA, nullptr, " ");
            first = 0;
            write_token(w, IR_TOK_LBRACKET);
            write_ref(w, ir_edge_source_node(e));
            write_token(w, IR_TOK_COMMA, nullptr, " ");
            write_label(w, IR_TOK_LABELREF, ir_edge_source_block(cfg_edge), nullptr, nullptr);
            write_token(w, IR_TOK_RBRACKET);
        }
        break;
    }
    case IR_OP_VECTOR_COMBINE:
    case IR_OP_SWIZZLE:
        write_token(w, opcode_token, nullptr, " ");
        write_type_sp(w, n->type);
        write_operands(w, n);
        break;
    // u32[1] holds the fence bits, 1 for read and 2 for write. u32[0] is a mask of address spaces,
    // one token per set bit: 0x280 has bits 7 and 9 and gives _global _uniform. Bits above 10 are
    // written as uniform.
    case IR_OP_BARRIER: case IR_OP_MEMORY_FENCE: {
        write_token(w, opcode_token, nullptr, " ");
        if (n->payload.u32[1] & 1)
            write_token(w, IR_TOK_READ_FENCE, nullptr, " ");
        if (n->payload.u32[1] & 2)
            write_token(w, IR_TOK_WRITE_FENCE, nullptr, " ");
        uint32_t mask = n->payload.u32[0];
        for (uint32_t i = 0; i < 32; ++i)
            if (mask & (1u << i))
                write_token(w, IR_TOK_SPACE_FIRST + (i <= 10 ? i : IR_SPACE_UNIFORM), nullptr, " ");
        break;
    }
    case IR_OP_ALLOCA:
        write_token(w, opcode_token, nullptr, " ");
        write_type_sp(w, n->type);
        write_number(w, IR_TOK_LIT_INT, n->payload.words[0], NUM_DECIMAL);
        write_token(w, IR_TOK_COMMA, nullptr, " ");
        write_number(w, IR_TOK_LIT_INT, n->payload.u32[2], NUM_DECIMAL);
        break;
    // Everything else shares one shape: modifiers chosen by opcode, then the type, then the
    // operands.
    default:
        write_token(w, opcode_token, nullptr, " ");
        if (ir_op_is_comparison(op)) {
            // Condition 2 is token 58 + 2 = 60, _sge. Values above 16 are written as the last,
            // _ord, so that they do not run into the rounding tokens.
            uint32_t cond = n->payload.u32[0];
            write_token(w, IR_TOK_COND_FIRST + (cond <= 16 ? cond : 16), nullptr, " ");
        } else if (ir_op_is_texture(op)) {
            write_tex_modifiers(w, n);
        } else if (op == IR_OP_LOAD || op == IR_OP_STORE || op == IR_OP_VOLATILE_LOAD ||
                   op == IR_OP_VOLATILE_STORE) {
            // An alignment of 0 is left out.
            if (n->payload.u32[0]) {
                write_token(w, IR_TOK_ALIGN);
                write_token(w, IR_TOK_LPAREN);
                write_number(w, IR_TOK_LIT_INT, n->payload.u32[0], NUM_DECIMAL);
                write_token(w, IR_TOK_RPAREN, nullptr, " ");
            }
        } else if (op == IR_OP_FPTOSI || op == IR_OP_FPTOUI || op == IR_OP_FPTRUNC || op == IR_OP_SITOFP ||
                   op == IR_OP_UITOFP) {
            // The low two bits select _rtp, _rtn, _rtz or _rte, tokens 75 to 78.
            write_token(w, IR_TOK_ROUND_FIRST + (n->payload.u32[0] & 3), nullptr, " ");
        }
        write_type_sp(w, n->type);
        write_operands(w, n);
        break;
    }
    layout(w, "\n");
    // An ordered node gets this line even when it has no dependencies. With some it reads
    // control_dep %5: %3, %4, with a colon before the first and commas after it, in the order of
    // the deps list.
    if (ir_node_is_ordered(n)) {
        write_token(w, IR_TOK_CONTROL_DEP, "    ", " ");
        write_ref(w, n);
        int first = 1;
        for (const ir_edge *e = n->deps; e; e = e->next_in) {
            write_token(w, first ? IR_TOK_COLON : IR_TOK_COMMA, nullptr, " ");
            first = 0;
            write_ref(w, ir_edge_source_node(e));
        }
        layout(w, "\n");
    }
    return 1;
}

// Writes the two labels after a condition, the taken one first whatever the order of the edge
// list. The edge's flag tells them apart; if two edges share a flag value, the later one in the
// list is written.
void write_successors(ir_writer *w, const ir_block *b)
{
    const ir_block *taken = nullptr, *other = nullptr;
    for (const ir_edge *e = b->succs; e; e = e->next_out)
        (e->flag ? taken : other) = ir_edge_target_block(e);
    write_token(w, IR_TOK_COMMA, nullptr, " ");
    write_token(w, IR_TOK_LABEL, nullptr, " ");
    if (taken)
        write_label(w, IR_TOK_LABELREF, taken, nullptr, nullptr);
    write_token(w, IR_TOK_COMMA, nullptr, " ");
    write_token(w, IR_TOK_LABEL, nullptr, " ");
    if (other)
        write_label(w, IR_TOK_LABELREF, other, nullptr, nullptr);
}

// Writes the label, the nodes and then the closing line made from the block's kind. It returns 0
// when a node fails, the iterator cannot be set up, or the kind and its condition or successors
// have no written form.
int32_t write_block(ir_writer *w, ir_block *b)
{
    write_label(w, IR_TOK_LABELDEF, b, "\n", "\n");
    ir_node_iter it;
    if (!ir_node_iter_init(w->pool, b, &it))
        return 0;
    // RET nodes are left out here because the exit case below writes them as the closing line;
    // otherwise the return would appear twice.
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
        if (n->opcode != IR_OP_RET && !write_node(w, n))
            return 0;
    ir_node *c = ir_block_condition(b);
    switch (b->kind) {
    case IR_TERM_BRD: case IR_TERM_BRND: case IR_TERM_BRNDOUT: {
        // A conditional branch without its condition has no form the
        // reader accepts: refuse rather than write an unreadable module.
        if (!c)
            return 0;
        // Indexed by the block's kind, so it relies on BRD, BRND and BRNDOUT being 1 to 3. Entry 0
        // only fills the gap.
        static const uint32_t kKeyword[] = {0, IR_TOK_OPCODE_FIRST + IR_OP_BRD, IR_TOK_OPCODE_FIRST + IR_OP_BRND,
                                            IR_TOK_OPCODE_FIRST + IR_OP_BRNDOUT};
        write_token(w, kKeyword[b->kind], " ", " ");
        write_ref(w, c);
        write_successors(w, b);
        break;
    }
    case IR_TERM_JUMP:
        write_token(w, IR_TOK_OPCODE_FIRST + IR_OP_BR, "  ", " ");
        // Without a condition the jump has a single label, taken from the first successor edge,
        // and fails if there is none. With a condition it is written like the conditional
        // branches, under the br keyword.
        if (!c) {
            if (!b->succs)
                return 0;
            write_token(w, IR_TOK_LABEL, nullptr, " ");
            write_label(w, IR_TOK_LABELREF, ir_edge_target_block(b->succs), nullptr, nullptr);
        } else {
            write_ref(w, c);
            write_successors(w, b);
        }
        break;
    case IR_TERM_EXIT:
        write_token(w, IR_TOK_OPCODE_FIRST + IR_OP_RET, "  ");
        // Three forms: a bare ret without a condition, the operands of a RET node, or a reference
        // to the condition itself when it is some other node.
        if (c) {
            layout(w, " ");
            if (c->opcode == IR_OP_RET)
                write_operands(w, c);
            else
                write_ref(w, c);
        }
        break;
    default:
        // UNKNOWN, CALL and RETURN blocks have no line the reader takes.
        return 0;
    }
    layout(w, "\n");
    return 1;
}

// ---- type descriptions ----

void write_type_description(ir_writer *w, const qtk2_type *t);

// Writes the "key = " part. Callers that find a value out of range write nothing after it, so the
// key then stands alone.
void write_field_name(ir_writer *w, uint32_t token)
{
    write_token(w, token, nullptr, " ");
    write_token(w, IR_TOK_EQUALS, nullptr, " ");
}

void write_field_number(ir_writer *w, uint32_t token, uint64_t value, uint32_t hex)
{
    write_field_name(w, token);
    write_number(w, IR_TOK_LIT_INT, value, hex);
}

void write_sep(ir_writer *w)
{
    write_token(w, IR_TOK_COMMA, nullptr, " ");
}


// The source string has a length and need not end in zero, while write_literal needs a terminator,
// hence the copy. At most scratch_size - 1 bytes are taken, 255 for the callers here, and longer
// names are cut. scratch_size must be at least 1, and a null text gives an empty name.
void write_counted(ir_writer *w, const qtk2_string &s, char *scratch, uint32_t scratch_size)
{
    uint32_t n = s.length < scratch_size - 1 ? s.length : scratch_size - 1;
    if (s.text)
        memcpy(scratch, s.text, n);
    else
        n = 0;
    scratch[n] = 0;
    write_literal(w, IR_TOK_ATSTRING, scratch);
}

// The fields have a fixed order. Scalar type counts from 1, so 1 is token 192, qtk2_float; scalar
// size and precision count from 0, so size 2 is 187 + 2 = 189, qtk2_32. A value outside its range
// leaves the field empty.
void write_type_generic(ir_writer *w, const qtk2_tpge *g)
{
    write_token(w, IR_TOK_Q_TPGE);
    write_token(w, IR_TOK_LPAREN);
    write_field_name(w, IR_TOK_Q_SCALAR_TYPE);
    if (g->scalar_type >= 1 && g->scalar_type <= 4)
        write_token(w, IR_TOK_Q_TYPE_FIRST + g->scalar_type - 1);
    write_sep(w);
    write_field_number(w, IR_TOK_Q_VECTOR_SIZE, g->vector_size, NUM_DECIMAL);
    write_sep(w);
    write_field_name(w, IR_TOK_Q_SCALAR_SIZE);
    if (g->scalar_size <= 3)
        write_token(w, IR_TOK_Q_SIZE_FIRST + g->scalar_size);
    write_sep(w);
    write_field_name(w, IR_TOK_Q_PRECISION);
    if (g->precision <= 3)
        write_token(w, IR_TOK_Q_PRECISION_FIRST + g->precision);
    write_sep(w);
    write_field_number(w, IR_TOK_Q_STRIDE, g->stride, NUM_DECIMAL);
    write_sep(w);
    write_field_number(w, IR_TOK_Q_AUX, g->aux_qualifier, NUM_HEX);
    write_token(w, IR_TOK_RPAREN);
}

void write_members(ir_writer *w, uint32_t count, const qtk2_member *members)
{
    // Reused for each member, since write_literal has copied the bytes out before the next one.
    // Nested types have their own copy, so each level of nesting adds 256 bytes of stack.
    char name[256];
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            write_sep(w);
        const qtk2_member &m = members[i];
        write_token(w, IR_TOK_Q_TPSE);
        write_token(w, IR_TOK_LPAREN);
        write_field_name(w, IR_TOK_Q_NAME);
        write_counted(w, m.name, name, sizeof(name));
        write_sep(w);
        write_field_number(w, IR_TOK_Q_OFFSET, m.offset, NUM_DECIMAL);
        write_sep(w);
        write_field_number(w, IR_TOK_Q_FLAGS, m.flags, NUM_HEX);
        write_sep(w);
        write_field_number(w, IR_TOK_Q_LOCATION, m.location, NUM_DECIMAL);
        write_sep(w);
        write_field_number(w, IR_TOK_Q_SEMANTICS, m.semantics, NUM_DECIMAL);
        write_sep(w);
        write_type_description(w, &m.type);
        write_token(w, IR_TOK_RPAREN);
    }
}

// Writes the first variant whose pointer is set, so the order of the tests decides if more than
// one is; with none set the result is qtk2_type(). Arrays, blocks, pointers and structs come back
// here for their inner types, so a description must not contain itself.
void write_type_description(ir_writer *w, const qtk2_type *t)
{
    write_token(w, IR_TOK_Q_TYPE);
    write_token(w, IR_TOK_LPAREN);
    if (t->tpac) {
        write_token(w, IR_TOK_Q_TPAC);
        write_token(w, IR_TOK_LPAREN);
        write_field_number(w, IR_TOK_Q_OFFSET, t->tpac->offset, NUM_DECIMAL);
        write_token(w, IR_TOK_RPAREN);
    } else if (t->tpar) {
        write_token(w, IR_TOK_Q_TPAR);
        write_token(w, IR_TOK_LPAREN);
        write_field_number(w, IR_TOK_Q_ARRAY_SIZE, t->tpar->array_size, NUM_DECIMAL);
        write_sep(w);
        write_type_description(w, &t->tpar->element);
        write_token(w, IR_TOK_RPAREN);
    } else if (t->tpge) {
        write_type_generic(w, t->tpge);
    } else if (t->tpib) {
        const qtk2_tpib *ib = t->tpib;
        write_token(w, IR_TOK_Q_TPIB);
        write_token(w, IR_TOK_LPAREN);
        write_field_number(w, IR_TOK_Q_LAYOUT, ib->layout, NUM_HEX);
        write_sep(w);
        write_field_name(w, IR_TOK_Q_KIND);
        // Kinds 0 to 3 are tokens 170 to 173: uniform buffer, storage block, input block and
        // output block.
        if (ib->kind <= 3)
            write_token(w, IR_TOK_Q_UNIFORM_BUFFER + ib->kind);
        write_sep(w);
        write_field_number(w, IR_TOK_Q_STRIDE, ib->stride, NUM_DECIMAL);
        write_sep(w);
        write_field_number(w, IR_TOK_Q_MEMBERS, ib->nof_members, NUM_DECIMAL);
        write_sep(w);
        write_members(w, ib->nof_members, ib->members);
        // This separator goes out whether or not an instance name follows.
        write_sep(w);
        if (ib->instance_name) {
            char name[256];
            write_field_name(w, IR_TOK_Q_INSTANCE_NAME);
            write_counted(w, *ib->instance_name, name, sizeof(name));
        }
        write_token(w, IR_TOK_RPAREN);
    } else if (t->tpma) {
        const qtk2_tpma *ma = t->tpma;
        write_token(w, IR_TOK_Q_TPMA);
        write_token(w, IR_TOK_LPAREN);
        write_field_number(w, IR_TOK_Q_COLUMNS, ma->nof_columns, NUM_DECIMAL);
        write_sep(w);
        write_field_name(w, IR_TOK_Q_ROW_MAJOR);
        write_token(w, ma->is_row_major ? IR_TOK_TRUE : IR_TOK_FALSE);
        write_sep(w);
        write_field_number(w, IR_TOK_Q_MAJOR_STRIDE, ma->major_stride, NUM_DECIMAL);
        write_sep(w);
        // The column is written directly as its generic description, without the qtk2_type( )
        // wrapper that nested types get elsewhere.
        write_type_generic(w, &ma->column);
        write_token(w, IR_TOK_RPAREN);
    } else if (t->tppo) {
        const qtk2_tppo *po = t->tppo;
        write_token(w, IR_TOK_Q_TPPO);
        write_token(w, IR_TOK_LPAREN);
        // Written as a plain number here, unlike the size token used in the generic description.
        write_field_number(w, IR_TOK_Q_SCALAR_SIZE, po->scalar_size, NUM_DECIMAL);
        write_sep(w);
        write_field_name(w, IR_TOK_Q_ADDRESS_SPACE);
        // Spaces 0 to 3 are tokens 160 to 163: private, global, local and constant. This numbering
        // is separate from the IR's own address spaces.
        if (po->address_space <= 3)
            write_token(w, IR_TOK_Q_PRIVATE + po->address_space);
        write_sep(w);
        write_type_description(w, &po->pointee);
        write_token(w, IR_TOK_RPAREN);
    } else if (t->tpsa) {
        write_token(w, IR_TOK_Q_TPSA);
        write_token(w, IR_TOK_LPAREN);
        write_field_number(w, IR_TOK_Q_KIND, t->tpsa->kind, NUM_DECIMAL);
        write_token(w, IR_TOK_RPAREN);
    } else if (t->tpst) {
        write_token(w, IR_TOK_Q_TPST);
        write_token(w, IR_TOK_LPAREN);
        write_field_number(w, IR_TOK_Q_STRIDE, t->tpst->stride, NUM_DECIMAL);
        write_sep(w);
        write_field_number(w, IR_TOK_Q_MEMBERS, t->tpst->nof_members, NUM_DECIMAL);
        write_sep(w);
        write_members(w, t->tpst->nof_members, t->tpst->members);
        write_token(w, IR_TOK_RPAREN);
    }
    write_token(w, IR_TOK_RPAREN);
}

// Three forms: plain constant values, a symbol's address plus a constant as in @table + 0x10, or a
// symbol with offset 0. The last form reads words[0] as a symbol pointer, so a node that reaches
// it must hold a symbol or null there.
void write_initialiser(ir_writer *w, const ir_node *n)
{
    write_type_sp(w, n->type);
    if (n->opcode == IR_OP_CONSTANT) {
        write_constant_values(w, n);
        return;
    }
    const ir_node *a = n->opcode == IR_OP_ADD ? ir_node_operand(n, 0) : nullptr;
    const ir_node *k = n->opcode == IR_OP_ADD ? ir_node_operand(n, 1) : nullptr;
    if (a && k && a->opcode == IR_OP_ADDR_OF && k->opcode == IR_OP_CONSTANT) {
        write_literal(w, IR_TOK_ATSTRING, ((const ir_symbol *)(uintptr_t)a->payload.words[0])->name);
        write_token(w, IR_TOK_PLUS, " ", " ");
        // Only the first lane is used as the offset.
        write_number(w, IR_TOK_LIT_INT, ir_constant_element(k, 0), NUM_HEX);
        return;
    }
    const ir_symbol *s = (const ir_symbol *)(uintptr_t)n->payload.words[0];
    write_literal(w, IR_TOK_ATSTRING, s ? s->name : "");
    write_token(w, IR_TOK_PLUS, " ", " ");
    write_number(w, IR_TOK_LIT_INT, 0, NUM_HEX);
}

// Writes a line per symbol in list order, with optional parts left out when unset. A filter key
// limits the output to symbols whose metadata has that key as a true bool or a nonzero integer; a
// null filter lets all through.
void write_symbols(ir_writer *w, const ir_symbol *list, const char *filter)
{
    for (const ir_symbol *s = list; s; s = s->next) {
        if (filter && !ir_meta_get_bool(s->meta, filter) && !ir_meta_get_int(s->meta, filter))
            continue;
        write_literal(w, IR_TOK_ATSTRING, s->name);
        write_token(w, IR_TOK_EQUALS, " ", " ");
        write_token(w, IR_TOK_ADDRSPACE);
        write_token(w, IR_TOK_LPAREN);
        write_token(w, IR_TOK_SPACE_FIRST + (s->address_space <= 10 ? s->address_space : IR_SPACE_UNIFORM));
        write_token(w, IR_TOK_RPAREN);
        write_sep(w);
        write_token(w, IR_TOK_SIZE);
        write_token(w, IR_TOK_LPAREN);
        write_number(w, IR_TOK_LIT_INT, s->size, NUM_DECIMAL);
        write_token(w, IR_TOK_RPAREN);
        write_sep(w);
        write_token(w, IR_TOK_ALIGN);
        write_token(w, IR_TOK_LPAREN);
        write_number(w, IR_TOK_LIT_INT, s->alignment, NUM_DECIMAL);
        write_token(w, IR_TOK_RPAREN);
        if (s->semantics) {
            write_sep(w);
            write_token(w, IR_TOK_SEMANTICS);
            write_token(w, IR_TOK_LPAREN);
            uint32_t token = ir_semantics_token(s->semantics);
            // A code without a token, such as 38, leaves the parentheses empty.
            if (token)
                write_token(w, token);
            write_token(w, IR_TOK_RPAREN);
        }
        // -1 means that no address is set, so address 0 is still written.
        if (s->address != -1) {
            write_sep(w);
            write_token(w, IR_TOK_ADDRESS);
            write_token(w, IR_TOK_LPAREN);
            write_number(w, IR_TOK_LIT_INT, (uint64_t)s->address, NUM_DECIMAL);
            write_token(w, IR_TOK_RPAREN);
        }
        if (s->type) {
            write_sep(w);
            write_type_description(w, s->type);
            layout(w, " ");
        }
        write_attribs(w, s->meta);
        // A constant-space symbol without initialisers has nothing to list.
        if (s->address_space == IR_SPACE_CONSTANT && s->initialisers && s->initialisers[0]) {
            write_token(w, IR_TOK_EQUALS, " ", " ");
            write_token(w, IR_TOK_LBRACE, nullptr, " ");
            // The initialiser list ends at a null entry; there is no separate count.
            for (uint32_t i = 0; s->initialisers[i]; ++i) {
                if (i)
                    write_sep(w);
                write_initialiser(w, s->initialisers[i]);
            }
            write_token(w, IR_TOK_RBRACE, " ", " ");
        }
        layout(w, "\n");
    }
}

const char *stage_name(uint32_t stage)
{
    static const char *const kNames[] = {"vertex_shader", "fragment_shader", "blend_shader", "compute_shader",
                                         "tessellation_control_shader", "tessellation_evaluation_shader",
                                         "geometry_shader"};
    // The names start at stage 1, hence the subtraction. Stage 0, which write_body passes when
    // there is no target, gives "unknown_shader".
    return stage >= 1 && stage <= 7 ? kNames[stage - 1] : "unknown_shader";
}

// Writes key=true or key=false. The separator follows unless `last` is set; write_body leaves it
// on because the backend entry comes after the flags.
void write_flag_entry(ir_writer *w, const char *key, uint32_t value, int last = 0)
{
    write_literal(w, IR_TOK_ID, key);
    write_token(w, IR_TOK_EQUALS);
    write_token(w, value ? IR_TOK_TRUE : IR_TOK_FALSE);
    if (!last)
        write_sep(w);
}

// Writes the signature, the attributes and all blocks. A single result type stands alone and
// several go in braces. It returns 0 when a block fails or the set or iterator cannot be set up.
int32_t write_function(ir_writer *w, ir_function *f)
{
    write_token(w, IR_TOK_DEFINE, nullptr, " ");
    if (f->result_count == 1) {
        write_type(w, f->result_types[0]);
    } else if (f->result_count > 1) {
        write_token(w, IR_TOK_LBRACE);
        for (uint32_t i = 0; i < f->result_count; ++i) {
            if (i)
                write_sep(w);
            write_type(w, f->result_types[i]);
        }
        write_token(w, IR_TOK_RBRACE, nullptr, " ");
    }
    write_literal(w, IR_TOK_ATSTRING, f->name, " ");
    write_token(w, IR_TOK_LPAREN);
    for (uint32_t i = 0; i < f->param_count; ++i) {
        if (i)
            write_sep(w);
        write_type(w, f->param_types[i]);
    }
    write_token(w, IR_TOK_RPAREN, nullptr, " ");
    if (f->entry_point)
        write_token(w, IR_TOK_ENTRYPOINT, nullptr, " ");
    if (f->noinline)
        write_token(w, IR_TOK_NOINLINE, nullptr, " ");
    write_attribs(w, f->meta);
    write_token(w, IR_TOK_LBRACE, nullptr, "\n");
    // Starts with every block of the function. Those the ordered walk reaches are taken out, and
    // what remains is written afterwards, so each block appears once and unreachable ones are not
    // lost.
    ptr_set pending;
    ptr_set_init(&pending, w->pool);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        if (!ptr_set_insert(&pending, b))
            return 0;
    ir_block_iter it;
    if (!ir_block_iter_init_rpo(w->pool, f, &it))
        return 0;
    for (ir_block *b = ir_block_iter_next(&it); b; b = ir_block_iter_next(&it)) {
        ptr_set_remove(&pending, b);
        if (!write_block(w, b))
            return 0;
    }
    // The unreachable rest in list order.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        if (ptr_set_contains(&pending, b) && !write_block(w, b))
            return 0;
    write_token(w, IR_TOK_RBRACE, nullptr, "\n\n\n");
    return 1;
}

// Fixes the order of a module: header, context flags, target, module attributes, symbols, then
// functions. The filter applies to symbols only; the functions come from the list passed in, which
// may hold fewer than the module does.
int32_t write_body(ir_writer *w, ir_context *c, ir_function_list *functions, const char *filter)
{
    if (w->binary) {
        // The header is three raw characters and a version byte of 1, with neither a token number
        // nor a closing zero, so it must not go through write_literal.
        put_text(w, "BIR");
        put_byte(w, 1);
    }
    write_literal(w, IR_TOK_META, "context");
    write_token(w, IR_TOK_LBRACE);
    write_flag_entry(w, "ir_after_expand", ir_state_has(c, IR_STATE_AFTER_EXPAND));
    write_flag_entry(w, "ir_after_late_expand", ir_state_has(c, IR_STATE_AFTER_LATE_EXPAND));
    write_flag_entry(w, "ir_after_legalize_swizzle", ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE));
    write_flag_entry(w, "late_expansion", c->late_expansion);
    write_flag_entry(w, "finite_math", c->finite_math);
    write_flag_entry(w, "unsafe_math", c->unsafe_math);
    write_flag_entry(w, "signed_zeros", c->signed_zeros);
    write_literal(w, IR_TOK_ID, "backend");
    write_token(w, IR_TOK_EQUALS);
    write_literal(w, IR_TOK_ID, c->backend == IR_BACKEND_GLES ? "gles" : c->backend == IR_BACKEND_CL ? "cl" : "d3d");
    write_token(w, IR_TOK_RBRACE, nullptr, "\n");
    // The module's own target wins over the context's. Both may be null, in which case the stage
    // is unknown and the hardware id is written as 0x0.
    ir_target *t = c->module->target ? c->module->target : c->target;
    write_literal(w, IR_TOK_META, "target");
    write_token(w, IR_TOK_LBRACE);
    write_literal(w, IR_TOK_ID, "kind");
    write_token(w, IR_TOK_EQUALS);
    write_literal(w, IR_TOK_ID, stage_name(t ? t->stage : 0));
    write_sep(w);
    write_literal(w, IR_TOK_ID, "hw_rev");
    write_token(w, IR_TOK_EQUALS);
    write_number(w, IR_TOK_LIT_INT, t && t->options ? compiler_options_hw_id(t->options) : 0, NUM_HEX);
    write_token(w, IR_TOK_RBRACE, nullptr, "\n");
    write_attribs(w, c->module->meta);
    layout(w, "\n\n");
    // Must name each list once. If IR_SYMBOL_LISTS grew without a new entry here, the missing
    // places would be zero and list 0 would be written again.
    static const uint32_t kListOrder[IR_SYMBOL_LISTS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint32_t list : kListOrder)
        write_symbols(w, c->module->symbols[list], filter);
    layout(w, "\n\n");
    for (ir_function_list *l = functions; l; l = l->next)
        if (!write_function(w, l->function))
            return 0;
    return 1;
}

// Frees the chunks and then the buffer record itself. `next` is read before its chunk is freed,
// and `b` goes last because it holds the free function.
void give_back(ir_write_buffer *b)
{
    ir_write_chunk *chunk = b->first;
    while (chunk) {
        ir_write_chunk *next = chunk->next;
        b->free(chunk);
        chunk = next;
    }
    b->free(b);
}

} // namespace

// Indexed by block kind; a kind above 7 gives null rather than a name.
const char *ir_term_kind_name(uint32_t kind)
{
    static const char *const kNames[] = {"VURAVI_TERM_KIND_UNKNOWN", "VURAVI_TERM_KIND_BRD", "VURAVI_TERM_KIND_BRND",
                                         "VURAVI_TERM_KIND_BRNDOUT", "VURAVI_TERM_KIND_JUMP", "VURAVI_TERM_KIND_EXIT",
                                         "VURAVI_TERM_KIND_CALL", "VURAVI_TERM_KIND_RETURN"};
    return kind <= 7 ? kNames[kind] : nullptr;
}

const char *ir_block_term_kind_name(const ir_block *block)
{
    return ir_term_kind_name(block->kind);
}

// Sets up a scratch pool and a chunk chain, writes the body, then copies the chain into one block
// that the caller owns. Every failure frees what was taken and returns null, and `length` is set
// only on success. `alloc` is required; without `free`, nothing is handed back.
uint8_t *ir_write_module(ir_context *c, ir_function_list *functions, const char *filter, uint32_t *length,
                         uint32_t binary, mem_alloc_fn alloc, mem_free_fn free)
{
    if (!alloc)
        return nullptr;
    if (!free)
        free = ir_write_free_noop;
    mem_root root;
    mem_root_init(&root, alloc, free);
    mem_pool scratch;
    if (!pool_init(&scratch, 0, &root))
        return nullptr;
    ir_write_buffer *b = (ir_write_buffer *)alloc(sizeof(ir_write_buffer));
    // One test of `first` covers both allocations, as the chunk is not requested when the record
    // failed.
    ir_write_chunk *first = b ? (ir_write_chunk *)alloc(CHUNK_SIZE) : nullptr;
    if (!first) {
        if (b)
            free(b);
        pool_release(&scratch);
        return nullptr;
    }
    memset(b, 0, sizeof(*b));
    b->alloc = alloc;
    b->free = free;
    first->next = nullptr;
    first->used = 0;
    b->first = b->current = first;
    ir_writer w = {binary ? 1u : 0u, &scratch, b};
    // A refused module and a failed allocation end in the same flag, so one check below handles
    // both.
    if (!write_body(&w, c, functions, filter))
        b->failed = 1;
    // The pool holds no output, so it can go before the copy. `root` lives on the stack, and its
    // failure flag can still be read afterwards.
    pool_release(&scratch);
    if (b->failed || root.failed) {
        give_back(b);
        return nullptr;
    }
    // Asks for at least one byte so that a zero-size request cannot be mistaken for a failure.
    uint8_t *out = (uint8_t *)alloc(b->total ? b->total : 1);
    if (!out) {
        give_back(b);
        return nullptr;
    }
    uint32_t at = 0;
    for (ir_write_chunk *chunk = b->first; chunk; chunk = chunk->next) {
        // Chunks are copied in the order they were filled, each only up to `used`; the offsets add
        // up to `total`, the size just allocated.
        memcpy(out + at, chunk->bytes, chunk->used);
        at += chunk->used;
    }
    *length = b->total;
    give_back(b);
    return out;
}

uint8_t *ir_write_program(ir_context *c, uint32_t *length, uint32_t binary, mem_alloc_fn alloc, mem_free_fn free)
{
    // Passes no filter, so every symbol is written along with all of the module's functions.
    return ir_write_module(c, c->module->functions, nullptr, length, binary, alloc, free);
}

uint8_t *ir_write_one_function(ir_context *c, ir_function *f, uint32_t *length, uint32_t binary,
                               const char *filter, mem_alloc_fn alloc, mem_free_fn free)
{
    // A one-entry list on the stack, enough because it is only walked during the call. The
    // module's own function list is left alone, and the context, target and filtered symbols are
    // still written around the function.
    ir_function_list one = {nullptr, f};
    return ir_write_module(c, &one, filter, length, binary, alloc, free);
}
