// The IR's text and binary forms: the token table, the writer and the
// reader. Both forms carry one token sequence; the binary form sends token
// numbers as varints after the header "BIR" 1.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/mem_pool.h"

struct ir_context;
struct ir_function;
struct ir_function_list;
struct ir_module;
struct message_log;
struct ptr_map;

enum {
    IR_TOK_EOF = 0,
    IR_TOK_UNKNOWN = 1,
    IR_TOK_LIT_FLOAT = 2,
    IR_TOK_LIT_INT = 3,
    IR_TOK_LIT_SWZ = 4,
    IR_TOK_LIT_CMB = 5,
    IR_TOK_VARREF = 6,
    IR_TOK_ID = 7,
    IR_TOK_ATSTRING = 8,
    IR_TOK_META = 9,
    IR_TOK_LABELDEF = 10,
    IR_TOK_LABELREF = 11,
    IR_TOK_ELLIPSIS = 12,
    IR_TOK_EQUALS = 13,
    IR_TOK_COMMA = 14,
    IR_TOK_COLON = 15,
    IR_TOK_PLUS = 16,
    IR_TOK_LESS = 17,
    IR_TOK_GREATER = 18,
    IR_TOK_LPAREN = 19,
    IR_TOK_RPAREN = 20,
    IR_TOK_LBRACE = 21,
    IR_TOK_RBRACE = 22,
    IR_TOK_LBRACKET = 23,
    IR_TOK_RBRACKET = 24,
    IR_TOK_X = 25,
    IR_TOK_VOID = 26,
    IR_TOK_I8 = 27,
    IR_TOK_F8 = 31,
    IR_TOK_B8 = 35,
    IR_TOK_P8 = 39,
    IR_TOK_ADDRSPACE = 43,
    IR_TOK_SIZE = 44,
    IR_TOK_ALIGN = 45,
    IR_TOK_SEMANTICS = 46,
    IR_TOK_DEFINE = 47,
    IR_TOK_TO = 48,
    IR_TOK_ADDRESS = 49,
    IR_TOK_TRUE = 50,
    IR_TOK_FALSE = 51,
    IR_TOK_EXIT = 52,
    IR_TOK_LABEL = 53,
    IR_TOK_CONTROL_DEP = 54,
    IR_TOK_ENTRYPOINT = 55,
    IR_TOK_NOINLINE = 56,
    IR_TOK_ATTRIBS = 57,
    IR_TOK_COND_FIRST = 58,    // _eq .. _ord
    IR_TOK_ROUND_FIRST = 75,   // _rtp .. _rte
    IR_TOK_READ_FENCE = 79,
    IR_TOK_WRITE_FENCE = 80,
    IR_TOK_BARRIER_FLAG = 81,
    IR_TOK_TEX_FLOAT = 82,
    IR_TOK_TEX_UNSIGNED = 83,
    IR_TOK_TEX_SIGNED = 84,
    IR_TOK_TEX_WEIGHTS = 85,   // .. _test4 = 93
    IR_TOK_TEX_CUBE = 94,      // .. _3d = 97
    IR_TOK_TEX_CLAMP_FIRST = 98,
    IR_TOK_TEX_DX = 101,
    IR_TOK_TEX_DY = 102,
    IR_TOK_TEX_FINE = 103,
    IR_TOK_TEX_COARSE = 104,
    IR_TOK_TEX_NOBIAS = 105,
    IR_TOK_TEX_NOCLAMP = 106,
    IR_TOK_SPACE_FIRST = 107,  // .. _ssbo = 117
    IR_TOK_SEMANTICS_FIRST = 118,
    IR_TOK_QTK2_FIRST = 159,
    IR_TOK_OPCODE_MARKER = 209,
    IR_TOK_OPCODE_FIRST = 210,
    IR_TOK_OPCODE_END_MARKER = 524,
    IR_TOKEN_COUNT = 525
};

// The keys and values of symbol type descriptions.
enum {
    IR_TOK_Q_ADDRESS_SPACE = 159, IR_TOK_Q_PRIVATE = 160, IR_TOK_Q_ARRAY_SIZE = 164, IR_TOK_Q_AUX = 165, IR_TOK_Q_FLAGS = 166,
    IR_TOK_Q_INSTANCE_NAME = 167, IR_TOK_Q_ROW_MAJOR = 168, IR_TOK_Q_KIND = 169, IR_TOK_Q_UNIFORM_BUFFER = 170, IR_TOK_Q_LAYOUT = 174,
    IR_TOK_Q_LOCATION = 175, IR_TOK_Q_MAJOR_STRIDE = 176, IR_TOK_Q_NAME = 177, IR_TOK_Q_COLUMNS = 178, IR_TOK_Q_MEMBERS = 179, IR_TOK_Q_OFFSET = 180,
    IR_TOK_Q_PRECISION = 181, IR_TOK_Q_PRECISION_FIRST = 182, IR_TOK_Q_SCALAR_SIZE = 186, IR_TOK_Q_SIZE_FIRST = 187, IR_TOK_Q_SCALAR_TYPE = 191,
    IR_TOK_Q_TYPE_FIRST = 192, IR_TOK_Q_SEMANTICS = 196, IR_TOK_Q_STRIDE = 197, IR_TOK_Q_TPAC = 198, IR_TOK_Q_TPAR = 199, IR_TOK_Q_TPGE = 200,
    IR_TOK_Q_TPIB = 201, IR_TOK_Q_TPMA = 202, IR_TOK_Q_TPPO = 203, IR_TOK_Q_TPSA = 204, IR_TOK_Q_TPSE = 205, IR_TOK_Q_TPST = 206, IR_TOK_Q_TYPE = 207,
    IR_TOK_Q_VECTOR_SIZE = 208
};

extern const char *const ir_token_names[IR_TOKEN_COUNT];

// Semantics code of a symbol to its token, 0 when it has none; and back.
uint32_t ir_semantics_token(uint32_t code);
uint32_t ir_semantics_code(uint32_t token);

// ---- writer ----

typedef void *(*ir_write_alloc_fn)(uint32_t size);
typedef void (*ir_write_free_fn)(void *ptr);

// The whole module in a buffer from `alloc`, its length through `length`;
// NULL when the module cannot be written or memory runs out.
uint8_t *ir_write_program(ir_context *context, uint32_t *length, uint32_t binary, mem_alloc_fn alloc,
                          mem_free_fn free);
uint8_t *ir_write_one_function(ir_context *context, ir_function *function, uint32_t *length, uint32_t binary,
                               const char *filter_key, mem_alloc_fn alloc, mem_free_fn free);
uint8_t *ir_write_module(ir_context *context, ir_function_list *functions, const char *filter_key,
                         uint32_t *length, uint32_t binary, mem_alloc_fn alloc, mem_free_fn free);
const char *ir_term_kind_name(uint32_t kind);
struct ir_block;
const char *ir_block_term_kind_name(const ir_block *block);

// ---- reader ----

// A new context holding the module read from `bytes` (binary form when it
// starts with the header, text otherwise), or NULL.
ir_context *ir_read_module(const uint8_t *bytes, uint32_t length, mem_alloc_fn alloc, mem_free_fn free,
                           message_log *log);
ir_module *ir_read_string(ir_context *context, const char *text, ptr_map *node_ids);
ir_module *ir_read_file(ir_context *context, FILE *file, ptr_map *node_ids);
int64_t ir_read_number(const char *text);
// The scanner alone: the token numbers of `bytes` up to the end, at most
// `capacity` of them; the count scanned.
uint32_t ir_read_scan(const uint8_t *bytes, uint32_t length, uint32_t binary, uint32_t *tokens, uint32_t capacity);

// What made the last read fail, for callers and tests that want to know:
// the first report or fatal message of the last read on this thread.
const char *ir_read_last_message();
