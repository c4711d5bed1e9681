// The IR reader: text or binary form back into a module, in three passes
// over the same tokens (0 builds symbols, functions, blocks and nodes; 1
// the CFG edges; 2 PHI inputs, ordering and return values). Input is
// untrusted: every report ends the read, every loop stops at the end of
// the input, nesting and counts are bounded, and nothing is stored past a
// fixed buffer.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/compiler_options.h"
#include "support/hash_table.h"
#include "support/qtk2.h"
#include "ir/ir.h"
#include "ir/ir_text.h"

namespace {

// Both buffer sizes include the closing zero: a number keeps at most 31 characters and a section
// key at most 135. MAX_NODE_ID leaves room for node_key, which shifts an id left by one and sets
// the low bit; an id below 1 << 62 stays below 1 << 63 after that.
enum {
    NUMBER_BUFFER = 32,
    META_KEY_BUFFER = 136,
    MAX_OPERANDS = 32,
    MAX_GENERIC_OPERANDS = 9,
    MAX_TYPE_LIST = 1024,
    MAX_DESCRIPTION_DEPTH = 32,
    MAX_NODE_ID = 1ll << 62
};

// One message per thread. A report overwrites it, reader_init empties it, and ir_read_last_message
// hands out this very buffer.
thread_local char last_message[256];

// Labels and node ids belong to one function, so two functions may both have a %1. The record is
// made in pass 0 and found again by name in passes 1 and 2, which is how later passes reach the
// blocks and nodes built earlier.
struct reader_function {
    ir_function *function;
    string_dict labels;
    ptr_map nodes;  // (id << 1 | 1) -> node
};

// State of one read. The value fields (ival, fval, text, text_length) describe the current token
// and are overwritten by later calls of next, so a caller copies what it needs before it advances.
// The text pointer goes into the input itself and, in text form, has no closing zero.
struct reader {
    ir_context *c;
    uint32_t binary;
    const uint8_t *in;
    uint32_t length;
    uint32_t pos;
    uint32_t line;
    int64_t ival;
    double fval;
    const char *text;
    uint32_t text_length;
    uint32_t tok;
    string_dict functions;
    uint32_t pass;
    reader_function *current;
    // Holds names, type lists, labels and the lookup maps. ir_read_module passes a scratch pool
    // that it releases after the read; ir_read_string and ir_read_file pass the context's own
    // pool.
    mem_pool *pool;
    // Optional map from node to its written id, filled by define_node for the caller; null when
    // nobody asked for it.
    ptr_map *node_ids;
    // One bit per meta section already met in this pass: 1 for target, 2 for context.
    uint32_t seen_sections;
    int32_t out_of_memory;
};

// Declared apart from the definition because GCC does not take an attribute after the declarator
// of a function definition. It lets the compiler check the arguments against the format.
int32_t report(reader *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The result is 0 in every case, so a failing int function can write "return report(...)".
// Functions that return pointers call it and then return null themselves. Text beyond 255
// characters is cut.
int32_t report(reader *r, const char *format, ...)
{
    (void)r;
    va_list args;
    va_start(args, format);
    vsnprintf(last_message, sizeof(last_message), format, args);
    va_end(args);
    return 0;
}

// The range check matters because the name table has no entry at or beyond IR_TOKEN_COUNT.
const char *token_name(uint32_t tok)
{
    return tok < IR_TOKEN_COUNT ? ir_token_names[tok] : "unknown";
}

// ---- scanner ----

int is_alpha(int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; }
// The character tests take an int because the scanner's lookahead yields 0 past the end of the
// input; 0 fails each of them, which is what ends the scanning loops.
int is_digit(int ch) { return ch >= '0' && ch <= '9'; }
int is_word(int ch) { return is_alpha(ch) || is_digit(ch); }
int is_hex(int ch) { return is_digit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }
// Digits are allowed inside a name, but scan_text does not accept one directly after the '@'.
int is_at_char(int ch) { return is_word(ch) || ch == '$' || ch == '.'; }

// Finds a word in the token names by linear search; the first match wins and a word that matches
// none is a plain identifier. The table's names are folded to lower case but the word is not, so a
// name ADD matches the text add and not ADD.
uint32_t keyword_token(const char *text, uint32_t length)
{
    for (uint32_t tok = IR_TOK_VOID; tok < IR_TOK_OPCODE_END_MARKER; ++tok) {
        if (tok == IR_TOK_OPCODE_MARKER)
            continue;
        const char *name = ir_token_names[tok];
        uint32_t i = 0;
        for (; i < length && name[i]; ++i) {
            char lower = name[i] >= 'A' && name[i] <= 'Z' ? (char)(name[i] - 'A' + 'a') : name[i];
            if (text[i] != lower)
                break;
        }
        // Both must end together. For the word br and a name brd the loop stops at i = 2 with the
        // word used up but a d left in the name, so it is no match.
        if (i == length && !name[i])
            return tok;
    }
    return IR_TOK_ID;
}

// Reads a number stored seven bits to a byte, lowest bits first, with the top bit set on every
// byte but the last. The bytes AC 02 give 0x2C + (2 << 7) = 300. On failure the output is left
// untouched.
int binary_varint(reader *r, uint64_t *out)
{
    uint64_t value = 0;
    // Shifts run from 0 to 63, so at most ten bytes are taken; a tenth byte that still asks for
    // another ends in failure.
    for (uint32_t shift = 0; shift < 70; shift += 7) {
        if (r->pos >= r->length)
            return 0;
        uint8_t byte = r->in[r->pos++];
        value |= (uint64_t)(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            *out = value;
            return 1;
        }
    }
    return 0;
}

// An item that runs past the end of the data is an error, never read on.
uint32_t scan_binary(reader *r)
{
    // Running out of data is a proper end only here, between tokens. Inside a token it makes the
    // token unknown, which the parser then refuses.
    if (r->pos >= r->length)
        return IR_TOK_EOF;
    uint64_t tok;
    if (!binary_varint(r, &tok) || tok >= IR_TOKEN_COUNT)
        return IR_TOK_UNKNOWN;
    switch (tok) {
    case IR_TOK_LIT_INT:
    case IR_TOK_VARREF: {
        uint64_t v;
        if (!binary_varint(r, &v))
            return IR_TOK_UNKNOWN;
        // Stored as the plain 64-bit pattern with no sign folding, so -1 arrives as ten bytes.
        r->ival = (int64_t)v;
        break;
    }
    case IR_TOK_LIT_SWZ: case IR_TOK_LIT_CMB: case IR_TOK_ID: case IR_TOK_ATSTRING: case IR_TOK_META:
    case IR_TOK_LABELDEF: case IR_TOK_LABELREF: {
        uint32_t start = r->pos;
        // Strings end with a zero byte in the data. The length leaves that byte out, and the
        // position is moved past it afterwards so the next token starts in the right place.
        while (r->pos < r->length && r->in[r->pos])
            ++r->pos;
        if (r->pos >= r->length)
            return IR_TOK_UNKNOWN;
        r->text = (const char *)r->in + start;
        r->text_length = r->pos - start;
        ++r->pos;
        break;
    }
    // The end is marked by the data stopping, so these two numbers are refused when they are
    // written out as tokens.
    case IR_TOK_EOF: case IR_TOK_UNKNOWN:
        return IR_TOK_UNKNOWN;
    default:
        break;
    }
    return (uint32_t)tok;
}

// Limits a number token to what the scanner's buffer holds. The token itself is shortened, so a
// run of 40 digits becomes a literal of 31 digits followed by another of 9.
uint32_t cut_number(uint32_t n) { return n > NUMBER_BUFFER - 1 ? NUMBER_BUFFER - 1 : n; }

// Skips blanks and comments, measures every token form that could start at this place, takes the
// longest, and then fills the value fields for it. Each call either reports the end or moves
// forward by at least one byte.
uint32_t scan_text(reader *r)
{
    const uint8_t *s = r->in;
    uint32_t end = r->length;
    for (;;) {
        // A zero byte ends text input just as the length does.
        if (r->pos >= end || !s[r->pos])
            return IR_TOK_EOF;
        uint8_t ch = s[r->pos];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++r->pos;
        } else if (ch == '\n') {
            ++r->pos;
            ++r->line;
        } else if (ch == ';') {
            // Stops in front of the newline, so that the newline branch above still counts the
            // line.
            while (r->pos < end && s[r->pos] && s[r->pos] != '\n')
                ++r->pos;
        } else {
            break;
        }
    }
    uint32_t p = r->pos;
    // Lookahead that gives 0 past the end, so the form tests below need no bounds checks of their
    // own.
    auto at = [&](uint32_t i) -> int { return p + i < end ? s[p + i] : 0; };
    // Candidate lengths in the order of the forms; the longest wins, the
    // earlier on a tie.
    uint32_t best_len = 0, best_form = 0;
    auto offer = [&](uint32_t form, uint32_t len) {
        // Strictly longer, so on a tie the earlier offer stays. A lone x is offered as punctuation
        // and as a word, both of length 1, and stays punctuation; x1 is longer as a word and
        // becomes an identifier.
        if (len > best_len) {
            best_len = len;
            best_form = form;
        }
    };
    int c0 = at(0);
    if (c0 == '.' && at(1) == '.' && at(2) == '.')
        offer(1, 3);
    else if (c0 && strchr("=,:+<>(){}[]x", c0))
        offer(1, 1);
    {   // lit_float
        // A float must have a point: 1.5 is one token, while 1e5 scans as the integer 1 and the
        // word e5.
        uint32_t i = c0 == '-' ? 1 : 0;
        while (is_digit(at(i)))
            ++i;
        if (at(i) == '.') {
            ++i;
            while (is_digit(at(i)))
                ++i;
            if (at(i) == 'e' || at(i) == 'E') {
                // The exponent is looked at through a second index and joined only if a digit
                // follows, so in "1.5e" the float ends at 1.5 and e starts the next token.
                uint32_t j = i + 1;
                if (at(j) == '+' || at(j) == '-')
                    ++j;
                if (is_digit(at(j))) {
                    while (is_digit(at(j)))
                        ++j;
                    i = j;
                }
            }
            offer(2, cut_number(i));
        }
    }
    // Lane lists, one hex digit or '~' per lane after 0s or 0c. With no lane character nothing is
    // offered, and the leading 0 is then an integer.
    if (c0 == '0' && (at(1) == 's' || at(1) == 'c')) {
        uint32_t i = 2;
        while (is_hex(at(i)) || at(i) == '~')
            ++i;
        if (i > 2)
            offer(at(1) == 's' ? 3 : 4, i);
    }
    if (c0 == '0' && (at(1) == 'x' || at(1) == 'X') && is_hex(at(2))) {
        // Beats the decimal form, which would take just the 0. There is no signed hex form:
        // "-0x10" scans as -0 followed by the word x10.
        uint32_t i = 2;
        while (is_hex(at(i)))
            ++i;
        offer(5, cut_number(i));
    }
    {
        uint32_t i = c0 == '-' ? 1 : 0;
        if (is_digit(at(i))) {
            while (is_digit(at(i)))
                ++i;
            offer(6, cut_number(i));
        }
    }
    // After '%' a digit means a node and a letter or underscore means a label, so the two
    // reference forms cannot both match.
    if (c0 == '%' && is_digit(at(1))) {
        uint32_t i = 1;
        while (is_digit(at(i)))
            ++i;
        offer(7, cut_number(i));
    }
    if (c0 == '%' && is_alpha(at(1))) {
        uint32_t i = 1;
        while (is_word(at(i)))
            ++i;
        offer(8, i);
    }
    if (is_alpha(c0)) {
        uint32_t i = 0;
        while (is_word(at(i)))
            ++i;
        // The colon must touch the word. It makes this form one longer than the plain word (loop:
        // is 5 against 4), so a definition wins, even when the word is also a keyword.
        if (at(i) == ':')
            offer(9, i + 1);
        offer(10, i);
    }
    if (c0 == '@') {
        // A bare '@' is accepted with length 1 and gives an empty string.
        uint32_t i = 1;
        if (is_at_char(at(1)) && !is_digit(at(1)))
            while (is_at_char(at(i)))
                ++i;
        offer(11, i);
    }
    if (c0 == '!' && is_alpha(at(1))) {
        uint32_t i = 1;
        while (is_word(at(i)))
            ++i;
        offer(12, i);
    }
    if (!best_len) {
        // Consumed, so that no loop waits on it for ever.
        ++r->pos;
        return IR_TOK_UNKNOWN;
    }
    // The position moves past the whole token here; the values below are taken from p, which still
    // marks its start.
    r->pos += best_len;
    char number[NUMBER_BUFFER];
    // strtod, strtoll and ir_read_number need a closing zero, which the input does not have after
    // a number.
    auto copy_number = [&](uint32_t from, uint32_t len) {
        uint32_t n = len < NUMBER_BUFFER - 1 ? len : NUMBER_BUFFER - 1;
        memcpy(number, s + p + from, n);
        number[n] = 0;
    };
    switch (best_form) {
    case 1: {
        if (best_len == 3)
            return IR_TOK_ELLIPSIS;
        static const char kPunct[] = "=,:+<>(){}[]x";
        // The token is chosen by the character's place in this string: '=' is 0 and '<' is 4,
        // giving IR_TOK_EQUALS + 4. The string and the punctuation tokens must stay in the same
        // order.
        return IR_TOK_EQUALS + (uint32_t)(strchr(kPunct, c0) - kPunct);
    }
    case 2:
        copy_number(0, best_len);
        r->fval = strtod(number, nullptr);
        return IR_TOK_LIT_FLOAT;
    case 3:
    case 4:
        // Skips the two-character prefix, leaving one character per lane: 0s01 gives the text 01
        // with length 2.
        r->text = (const char *)s + p + 2;
        r->text_length = best_len - 2;
        return best_form == 3 ? IR_TOK_LIT_SWZ : IR_TOK_LIT_CMB;
    case 5:
    case 6:
        copy_number(0, best_len);
        // Reads by the C prefixes, so 0x10 is 16 and 010 is 8.
        r->ival = ir_read_number(number);
        return IR_TOK_LIT_INT;
    case 7:
        copy_number(1, best_len - 1);
        // Base 0 applies the C prefixes to node ids as well: %010 is node 8. An id too large for
        // the type comes back as the largest value, which read_node_id refuses.
        r->ival = strtoll(number, nullptr, 0);
        return IR_TOK_VARREF;
    case 8:
        r->text = (const char *)s + p + 1;
        r->text_length = best_len - 1;
        return IR_TOK_LABELREF;
    case 9:
        r->text = (const char *)s + p;
        // The colon has been consumed but is not part of the label, so the text compares equal to
        // that of a later %loop reference.
        r->text_length = best_len - 1;
        return IR_TOK_LABELDEF;
    case 10: {
        r->text = (const char *)s + p;
        r->text_length = best_len;
        // The text stays set even when the word turns out to be a keyword.
        return keyword_token(r->text, best_len);
    }
    case 11:
        r->text = (const char *)s + p + 1;
        r->text_length = best_len - 1;
        return IR_TOK_ATSTRING;
    default:
        r->text = (const char *)s + p + 1;
        r->text_length = best_len - 1;
        return IR_TOK_META;
    }
}

void next(reader *r)
{
    r->tok = r->binary ? scan_binary(r) : scan_text(r);
}

// Moves on only when the token matches, so on failure the offending token is still current. The
// code goes into the message alone, where it tells apart places that expect the same token.
int32_t expect(reader *r, uint32_t tok, int32_t code)
{
    if (r->tok != tok)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", code, r->line, token_name(r->tok),
                      token_name(tok));
    next(r);
    return 1;
}

// Copies the value before advancing, since next may overwrite ival.
int32_t expect_int(reader *r, int32_t code, int64_t *out)
{
    if (r->tok != IR_TOK_LIT_INT)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", code, r->line, token_name(r->tok),
                      token_name(IR_TOK_LIT_INT));
    *out = r->ival;
    next(r);
    return 1;
}

// Adds the closing zero the input lacks, so the copy can be used as a C string. The caller's
// choice of pool decides how long it lives.
char *copy_text(mem_pool *pool, const char *text, uint32_t length)
{
    char *copy = (char *)pool_alloc(pool, (uint64_t)length + 1);
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// Takes the current atstring as a pool copy.
char *take_atstring(reader *r, mem_pool *pool, int32_t code)
{
    // Null stands for a wrong token, which has been reported, as well as for a failed allocation,
    // which sets the flag instead of a message.
    if (r->tok != IR_TOK_ATSTRING) {
        report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", code, r->line, token_name(r->tok),
               token_name(IR_TOK_ATSTRING));
        return nullptr;
    }
    char *copy = copy_text(pool, r->text, r->text_length);
    if (!copy)
        r->out_of_memory = 1;
    next(r);
    return copy;
}

// ---- attribs, types, constants ----

int32_t read_attribs(reader *r, ir_meta_dict **out)
{
    *out = nullptr;
    // Reads attribs = { @key = value ... }. The output was set to null above and gets a dictionary
    // in pass 0 alone; later passes walk the same tokens and hand back null.
    if (!expect(r, IR_TOK_ATTRIBS, 217) || !expect(r, IR_TOK_EQUALS, 219) || !expect(r, IR_TOK_LBRACE, 221))
        return 0;
    ir_meta_dict *dict = nullptr;
    // The comma expression sets the flag and returns 0 in one statement. The same form marks
    // allocation failures throughout the reader.
    if (r->pass == 0 && !(dict = ir_meta_create(r->c->pool)))
        return r->out_of_memory = 1, 0;
    while (r->tok != IR_TOK_RBRACE) {
        char *key = take_atstring(r, r->pool, 226);
        if (!key || !expect(r, IR_TOK_EQUALS, 229))
            return 0;
        int32_t ok = 1;
        switch (r->tok) {
        case IR_TOK_ATSTRING: {
            char *value = copy_text(r->pool, r->text, r->text_length);
            ok = value && (!dict || ir_meta_set_string(dict, key, value));
            break;
        }
        case IR_TOK_TRUE:
        case IR_TOK_FALSE:
            // Without a dictionary, in passes 1 and 2, the value is accepted and dropped; the same
            // test guards the other value kinds.
            ok = !dict || ir_meta_set_bool(dict, key, r->tok == IR_TOK_TRUE);
            break;
        case IR_TOK_LIT_INT:
            ok = !dict || ir_meta_set_int(dict, key, (uint64_t)r->ival);
            break;
        default:
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 260, r->line,
                          token_name(r->tok), token_name(IR_TOK_FALSE));
        }
        if (!ok)
            return r->out_of_memory = 1, 0;
        next(r);
        // The comma is optional, both between entries and after the last one.
        if (r->tok == IR_TOK_COMMA)
            next(r);
        // Names the closing brace in the message; the next round would otherwise ask for one more
        // key.
        if (r->tok == IR_TOK_EOF)
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 230, r->line, "eof", "}");
    }
    next(r);
    *out = dict;
    return 1;
}

// Reads addrspace(name). The eleven space names are consecutive tokens in the order of the space
// numbers, so the distance from the first one is the result, 0 to 10.
int32_t read_address_space(reader *r, uint32_t *space)
{
    if (!expect(r, IR_TOK_ADDRSPACE, 332) || !expect(r, IR_TOK_LPAREN, 334))
        return 0;
    if (r->tok < IR_TOK_SPACE_FIRST || r->tok > IR_TOK_SPACE_FIRST + 10)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 374, r->line, token_name(r->tok),
                      "_thread_local");
    *space = r->tok - IR_TOK_SPACE_FIRST;
    next(r);
    return expect(r, IR_TOK_RPAREN, 378);
}

// Element types are four groups of four consecutive tokens (integers, floats, bools, pointers), so
// one range test covers all sixteen. element_type depends on the same layout.
int is_element(uint32_t tok) { return tok >= IR_TOK_I8 && tok <= IR_TOK_P8 + 3; }

int32_t element_type(reader *r, uint32_t tok, uint32_t lanes, ir_type *out)
{
    // The quotient picks the group and the remainder the size class: the token 5 places after
    // IR_TOK_I8 has group 1 and size 1, which is a float of 16 bits.
    uint32_t group = (tok - IR_TOK_I8) / 4, size = (tok - IR_TOK_I8) % 4;
    // A pointer's address space follows its type name, and in the vector form follows the closing
    // '>', which read_type has consumed by now.
    if (group == 3) {
        uint32_t space;
        if (!read_address_space(r, &space))
            return 0;
        *out = ir_type_make_pointer(size, space);
        return 1;
    }
    static const uint32_t kKinds[] = {IR_KIND_INT, IR_KIND_FLOAT, IR_KIND_BOOL};
    *out = ir_type_make(kKinds[group], size, lanes);
    return 1;
}

// Terminator keywords and block ends stand in the type's place of a
// type-less line; they are left for the line reader.
int is_line_end(uint32_t tok)
{
    return tok == IR_TOK_VARREF || tok == IR_TOK_CONTROL_DEP || tok == IR_TOK_LABELDEF || tok == IR_TOK_RBRACE ||
           tok == IR_TOK_EOF || tok == IR_TOK_OPCODE_FIRST + IR_OP_BR || tok == IR_TOK_OPCODE_FIRST + IR_OP_BRD ||
           tok == IR_TOK_OPCODE_FIRST + IR_OP_BRND || tok == IR_TOK_OPCODE_FIRST + IR_OP_BRNDOUT ||
           tok == IR_TOK_OPCODE_FIRST + IR_OP_RET || tok == IR_TOK_OPCODE_FIRST + IR_OP_DISCARD;
}

// Reads one type, either a single element, <lanes x element>, void or the varargs dots. The result
// starts as void, so the paths that return early without naming a type mean void.
int32_t read_type(reader *r, ir_type *out)
{
    *out = IR_TYPE_VOID;
    uint32_t tok = r->tok;
    if (tok == IR_TOK_ELLIPSIS) {
        *out = IR_TYPE_VARARGS;
        next(r);
        return 1;
    }
    if (tok == IR_TOK_VOID) {
        next(r);
        return 1;
    }
    // Succeeds without consuming anything. An operation with no result may leave out its type, and
    // the reference or terminator found here belongs to whoever reads on.
    if (is_line_end(tok))
        return 1;
    if (is_element(tok)) {
        next(r);
        return element_type(r, tok, 1, out);
    }
    if (tok != IR_TOK_LESS)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 507, r->line, token_name(tok),
                      "unknown");
    next(r);
    int64_t lanes;
    if (!expect_int(r, 399, &lanes) || !expect(r, IR_TOK_X, 402))
        return 0;
    // The element is kept while '>' is checked, because next replaces the current token.
    uint32_t element = r->tok;
    next(r);
    if (!expect(r, IR_TOK_GREATER, 514))
        return 0;
    if (element == IR_TOK_VOID)
        return 1;
    if (element == IR_TOK_ELLIPSIS) {
        *out = IR_TYPE_VARARGS;
        return 1;
    }
    if (!is_element(element))
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 507, r->line, token_name(element),
                      "unknown");
    // Checked while the count is still a signed 64-bit value; after the cast below, a huge or
    // negative number could look like a small one.
    if (lanes < 1 || lanes > 16)
        return report(r, "Parse error at line %u: vector length %lld out of range\n", r->line, (long long)lanes);
    return element_type(r, element, (uint32_t)lanes, out);
}

// Reads one literal per lane, in parentheses when there is more than one lane. A null output means
// the literals are checked and consumed but no node is built, which is how passes 1 and 2 use it.
int32_t read_constant(reader *r, ir_block *block, ir_type t, ir_node **out)
{
    uint32_t lanes = ir_type_lanes(t), kind = ir_type_kind(t), size = ir_type_size_class(t);
    if (lanes == 0 || lanes > 16)
        return report(r, "Parse error at line %u: constant of %u lanes\n", r->line, lanes);
    uint64_t values[16];
    if (lanes > 1 && !expect(r, IR_TOK_LPAREN, 558))
        return 0;
    for (uint32_t i = 0; i < lanes; ++i) {
        if (i && !expect(r, IR_TOK_COMMA, 669))
            return 0;
        uint64_t v;
        // An integer literal is taken as the raw bits whatever the kind: for a 32-bit float
        // 0x3f800000 gives 1.0. Decimal floats are first rounded to the width of the type.
        if (r->tok == IR_TOK_LIT_INT)
            v = (uint64_t)r->ival;
        else if (kind == IR_KIND_BOOL && (r->tok == IR_TOK_TRUE || r->tok == IR_TOK_FALSE))
            v = r->tok == IR_TOK_TRUE ? ~0ull : 0;
        else if (kind == IR_KIND_FLOAT && r->tok == IR_TOK_LIT_FLOAT)
            v = size == 1 ? ir_double_to_half_bits(r->fval) : size == 2 ? ir_double_to_float_bits(r->fval)
                                                                       : ir_double_bits(r->fval);
        else
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 608, r->line,
                          token_name(r->tok), token_name(IR_TOK_LIT_INT));
        values[i] = v;
        next(r);
    }
    if (lanes > 1 && !expect(r, IR_TOK_RPAREN, 676))
        return 0;
    // Leaves only after the closing parenthesis, so every pass stands at the same token
    // afterwards.
    if (!out)
        return 1;
    // Room for the largest constant, 16 lanes of 8 bytes; the lane check at the top keeps the
    // copies below inside it.
    uint8_t bytes[16 * 8];
    uint32_t width = ir_size_class_bytes(size);
    // Packs the lanes tightly by copying the first bytes of each 64-bit value, which are its low
    // bytes on a little-endian host. Four 16-bit lanes land at offsets 0, 2, 4 and 6.
    for (uint32_t i = 0; i < lanes; ++i)
        memcpy(bytes + i * width, &values[i], width);
    ir_context *c = r->c;
    // One constructor for each element width; the default takes the 8-byte elements.
    switch (width) {
    case 1: *out = ir_new_constant_u8(c, block, t, lanes, bytes); break;
    case 2: *out = ir_new_constant_u16(c, block, t, lanes, (const uint16_t *)(const void *)bytes); break;
    case 4: *out = ir_new_constant_u32(c, block, t, lanes, (const uint32_t *)(const void *)bytes); break;
    default: *out = ir_new_constant_u64(c, block, t, lanes, (const uint64_t *)(const void *)bytes); break;
    }
    if (!*out)
        return r->out_of_memory = 1, 0;
    return 1;
}

// ---- type descriptions ----


int32_t field_int(reader *r, uint32_t key, int32_t code, uint32_t *out)
{
    // Reads key = integer. The message codes for the key, the sign and the value are code, code +
    // 2 and code + 4. The value is cut to 32 bits, so -1 is stored as 0xffffffff.
    int64_t v;
    if (!expect(r, key, code) || !expect(r, IR_TOK_EQUALS, code + 2) || !expect_int(r, code + 4, &v))
        return 0;
    *out = (uint32_t)v;
    return 1;
}

// A value token from a range; one outside it leaves the field at zero.
int32_t field_token(reader *r, uint32_t key, int32_t code, uint32_t first, uint32_t count, uint32_t base,
                    uint32_t *out)
{
    // Reads key = word and stores the word's place in its range plus the base. With base 1 the
    // four words give 1 to 4 and 0 is left for a word outside the range; with base 0 the first
    // word and an unknown one both give 0.
    if (!expect(r, key, code) || !expect(r, IR_TOK_EQUALS, code + 2))
        return 0;
    *out = r->tok >= first && r->tok < first + count ? base + (r->tok - first) : 0;
    next(r);
    return 1;
}

// Takes the record from the context's pool and not from r->pool, since a description is kept by
// the symbol after the read has ended.
template <typename T> T *alloc_record(reader *r)
{
    T *record = (T *)pool_alloc(r->c->pool, sizeof(T));
    if (!record)
        r->out_of_memory = 1;
    return record;
}

// Needed ahead of its definition because read_members and read_description call each other.
int32_t read_description(reader *r, qtk2_type *t, uint32_t depth);

// Reads the scalar or vector description, both as a type of its own and as the column of a matrix.
// The chain of && follows the order of the text and stops at the first field that fails.
int32_t read_generic(reader *r, qtk2_tpge *g)
{
    return expect(r, IR_TOK_Q_TPGE, 304) && expect(r, IR_TOK_LPAREN, 306) &&
           field_token(r, IR_TOK_Q_SCALAR_TYPE, 308, IR_TOK_Q_TYPE_FIRST, 4, 1, &g->scalar_type) && expect(r, IR_TOK_COMMA, 334) &&
           field_int(r, IR_TOK_Q_VECTOR_SIZE, 336, &g->vector_size) && expect(r, IR_TOK_COMMA, 343) &&
           field_token(r, IR_TOK_Q_SCALAR_SIZE, 345, IR_TOK_Q_SIZE_FIRST, 4, 0, &g->scalar_size) && expect(r, IR_TOK_COMMA, 371) &&
           field_token(r, IR_TOK_Q_PRECISION, 373, IR_TOK_Q_PRECISION_FIRST, 4, 0, &g->precision) &&
           expect(r, IR_TOK_COMMA, 399) && field_int(r, IR_TOK_Q_STRIDE, 401, &g->stride) && expect(r, IR_TOK_COMMA, 408) &&
           field_int(r, IR_TOK_Q_AUX, 410, &g->aux_qualifier) && expect(r, IR_TOK_RPAREN, 418);
}

// Reads a string into a record that keeps the length beside the text. The length is taken before
// next can overwrite it.
int32_t read_counted(reader *r, qtk2_string *out, int32_t code)
{
    if (r->tok != IR_TOK_ATSTRING)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", code, r->line, token_name(r->tok),
                      token_name(IR_TOK_ATSTRING));
    char *copy = copy_text(r->c->pool, r->text, r->text_length);
    if (!copy)
        return r->out_of_memory = 1, 0;
    out->length = r->text_length;
    out->text = copy;
    next(r);
    return 1;
}

// Reads exactly as many members as the enclosing record announced, separated by commas. A count of
// 0 reads nothing and gives a null array. The output is set after the last member, so a failure
// leaves it alone.
int32_t read_members(reader *r, uint32_t count, qtk2_member **out, uint32_t depth, int32_t code)
{
    // Every member takes many bytes of input: a count beyond the input's
    // length is damage, not a reason to allocate.
    if (count > r->length)
        return report(r, "Parse error at line %u: %u members\n", r->line, count);
    qtk2_member *members = count ? (qtk2_member *)pool_alloc(r->c->pool, sizeof(qtk2_member) * count) : nullptr;
    if (count && !members)
        return r->out_of_memory = 1, 0;
    for (uint32_t i = 0; i < count; ++i) {
        qtk2_member &m = members[i];
        uint32_t location = 0;
        if ((i && !expect(r, IR_TOK_COMMA, code)) || !expect(r, IR_TOK_Q_TPSE, 837) || !expect(r, IR_TOK_LPAREN, 839) ||
            !expect(r, IR_TOK_Q_NAME, 841) || !expect(r, IR_TOK_EQUALS, 843) || !read_counted(r, &m.name, 109) ||
            !expect(r, IR_TOK_COMMA, 846) || !field_int(r, IR_TOK_Q_OFFSET, 848, &m.offset) ||
            !expect(r, IR_TOK_COMMA, 855) || !field_int(r, IR_TOK_Q_FLAGS, 857, &m.flags) ||
            !expect(r, IR_TOK_COMMA, 865) || !field_int(r, IR_TOK_Q_LOCATION, 867, &location) ||
            !expect(r, IR_TOK_COMMA, 874) || !field_int(r, IR_TOK_Q_SEMANTICS, 876, &m.semantics) ||
            !expect(r, IR_TOK_COMMA, 883) || !read_description(r, &m.type, depth + 1) ||
            !expect(r, IR_TOK_RPAREN, 886))
            return 0;
        // Read through a 32-bit local because the field holds 16 bits; higher bits are dropped.
        m.location = (uint16_t)location;
    }
    *out = members;
    return 1;
}

// Reads one type description. The keyword inside the parentheses picks the record, which is hung
// on the matching pointer of t before its fields are read. Arrays, pointers and members recurse
// with depth + 1.
int32_t read_description(reader *r, qtk2_type *t, uint32_t depth)
{
    // Bounds the recursion, and with it the stack: the outermost description has depth 0, depth 32
    // is still read, and 33 is refused.
    if (depth > MAX_DESCRIPTION_DEPTH)
        return report(r, "Parse error at line %u: type description nested too deeply\n", r->line);
    if (!expect(r, IR_TOK_Q_TYPE, 1032) || !expect(r, IR_TOK_LPAREN, 1034))
        return 0;
    switch (r->tok) {
    case IR_TOK_Q_TPAC:
        if (!(t->tpac = alloc_record<qtk2_tpac>(r)))
            return 0;
        if (!expect(r, IR_TOK_Q_TPAC, 142) || !expect(r, IR_TOK_LPAREN, 144) || !field_int(r, IR_TOK_Q_OFFSET, 146, &t->tpac->offset) ||
            !expect(r, IR_TOK_RPAREN, 153))
            return 0;
        break;
    case IR_TOK_Q_TPAR:
        if (!(t->tpar = alloc_record<qtk2_tpar>(r)))
            return 0;
        if (!expect(r, IR_TOK_Q_TPAR, 182) || !expect(r, IR_TOK_LPAREN, 184) ||
            !field_int(r, IR_TOK_Q_ARRAY_SIZE, 186, &t->tpar->array_size) || !expect(r, IR_TOK_COMMA, 193) ||
            !read_description(r, &t->tpar->element, depth + 1) || !expect(r, IR_TOK_RPAREN, 196))
            return 0;
        break;
    case IR_TOK_Q_TPGE:
        if (!(t->tpge = alloc_record<qtk2_tpge>(r)) || !read_generic(r, t->tpge))
            return 0;
        break;
    case IR_TOK_Q_TPIB: {
        qtk2_tpib *ib = alloc_record<qtk2_tpib>(r);
        if (!(t->tpib = ib))
            return 0;
        if (!expect(r, IR_TOK_Q_TPIB, 497) || !expect(r, IR_TOK_LPAREN, 499) || !field_int(r, IR_TOK_Q_LAYOUT, 501, &ib->layout) ||
            !expect(r, IR_TOK_COMMA, 509) ||
            !field_token(r, IR_TOK_Q_KIND, 511, IR_TOK_Q_UNIFORM_BUFFER, 4, 0, &ib->kind) || !expect(r, IR_TOK_COMMA, 537) ||
            !field_int(r, IR_TOK_Q_STRIDE, 539, &ib->stride) || !expect(r, IR_TOK_COMMA, 546) ||
            !field_int(r, IR_TOK_Q_MEMBERS, 548, &ib->nof_members) || !expect(r, IR_TOK_COMMA, 555) ||
            !read_members(r, ib->nof_members, &ib->members, depth, 565) || !expect(r, IR_TOK_COMMA, 571))
            return 0;
        // Only the name is optional. The comma in front of it was demanded above, so it is present
        // even when no name follows.
        if (r->tok == IR_TOK_Q_INSTANCE_NAME) {
            next(r);
            if (!expect(r, IR_TOK_EQUALS, 576) || !(ib->instance_name = alloc_record<qtk2_string>(r)) ||
                !read_counted(r, ib->instance_name, 576))
                return 0;
        }
        if (!expect(r, IR_TOK_RPAREN, 581))
            return 0;
        break;
    }
    case IR_TOK_Q_TPMA: {
        qtk2_tpma *ma = alloc_record<qtk2_tpma>(r);
        // The record's fields are narrower than the 32-bit values field_int writes, so the values
        // pass through locals and are cast once the whole record has been read.
        uint32_t columns = 0, row_major = 0;
        if (!(t->tpma = ma))
            return 0;
        if (!expect(r, IR_TOK_Q_TPMA, 619) || !expect(r, IR_TOK_LPAREN, 621) || !field_int(r, IR_TOK_Q_COLUMNS, 623, &columns) ||
            !expect(r, IR_TOK_COMMA, 630) || !expect(r, IR_TOK_Q_ROW_MAJOR, 632) || !expect(r, IR_TOK_EQUALS, 634))
            return 0;
        if (r->tok != IR_TOK_TRUE && r->tok != IR_TOK_FALSE)
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 642, r->line,
                          token_name(r->tok), "false");
        row_major = r->tok == IR_TOK_TRUE;
        next(r);
        if (!expect(r, IR_TOK_COMMA, 646) || !field_int(r, IR_TOK_Q_MAJOR_STRIDE, 648, &ma->major_stride) ||
            !expect(r, IR_TOK_COMMA, 655) || !read_generic(r, &ma->column) || !expect(r, IR_TOK_RPAREN, 658))
            return 0;
        ma->nof_columns = (uint8_t)columns;
        ma->is_row_major = row_major;
        break;
    }
    case IR_TOK_Q_TPPO: {
        qtk2_tppo *po = alloc_record<qtk2_tppo>(r);
        // A local again, because the field keeps 8 bits.
        uint32_t size = 0;
        if (!(t->tppo = po))
            return 0;
        if (!expect(r, IR_TOK_Q_TPPO, 711) || !expect(r, IR_TOK_LPAREN, 713) || !field_int(r, IR_TOK_Q_SCALAR_SIZE, 715, &size) ||
            !expect(r, IR_TOK_COMMA, 722) ||
            !field_token(r, IR_TOK_Q_ADDRESS_SPACE, 724, IR_TOK_Q_PRIVATE, 4, 0, &po->address_space) ||
            !expect(r, IR_TOK_COMMA, 750) || !read_description(r, &po->pointee, depth + 1) ||
            !expect(r, IR_TOK_RPAREN, 753))
            return 0;
        po->scalar_size = (uint8_t)size;
        break;
    }
    case IR_TOK_Q_TPSA:
        if (!(t->tpsa = alloc_record<qtk2_tpsa>(r)))
            return 0;
        if (!expect(r, IR_TOK_Q_TPSA, 780) || !expect(r, IR_TOK_LPAREN, 782) || !field_int(r, IR_TOK_Q_KIND, 784, &t->tpsa->kind) ||
            !expect(r, IR_TOK_RPAREN, 791))
            return 0;
        break;
    case IR_TOK_Q_TPST: {
        qtk2_tpst *st = alloc_record<qtk2_tpst>(r);
        if (!(t->tpst = st))
            return 0;
        if (!expect(r, IR_TOK_Q_TPST, 929) || !expect(r, IR_TOK_LPAREN, 931) || !field_int(r, IR_TOK_Q_STRIDE, 933, &st->stride) ||
            !expect(r, IR_TOK_COMMA, 940) || !field_int(r, IR_TOK_Q_MEMBERS, 942, &st->nof_members) ||
            !expect(r, IR_TOK_COMMA, 949) || !read_members(r, st->nof_members, &st->members, depth, 959) ||
            !expect(r, IR_TOK_RPAREN, 965))
            return 0;
        break;
    }
    // Any other token selects no record, and the closing parenthesis is checked next: an empty
    // pair of parentheses is therefore accepted.
    default:
        break;
    }
    return expect(r, IR_TOK_RPAREN, 1081);
}

// ---- symbols ----

int32_t read_symbol(reader *r)
{
    // Reads @name = addrspace(s), size(n), align(n), then optional parts, attribs and
    // initialisers. All three passes parse the whole line to stay in step with the input, but the
    // symbol and its initialiser nodes are created in pass 0 alone.
    ir_context *c = r->c;
    char *name = take_atstring(r, r->pool, 2378);
    uint32_t space = 0;
    // An address of -1 stands for none given.
    int64_t size = 0, alignment = 0, address = -1;
    if (!name || !expect(r, IR_TOK_EQUALS, 2381) || !read_address_space(r, &space) || !expect(r, IR_TOK_COMMA, 2385) ||
        !expect(r, IR_TOK_SIZE, 2388) || !expect(r, IR_TOK_LPAREN, 2390) || !expect_int(r, 2392, &size) ||
        !expect(r, IR_TOK_RPAREN, 2395) || !expect(r, IR_TOK_COMMA, 2397) || !expect(r, IR_TOK_ALIGN, 2400) ||
        !expect(r, IR_TOK_LPAREN, 2402) || !expect_int(r, 2404, &alignment) || !expect(r, IR_TOK_RPAREN, 2407))
        return 0;
    uint32_t semantics = 0;
    qtk2_type *description = nullptr;
    // Optional parts may come in any order, and a repeated one replaces the earlier value. A comma
    // followed by something else ends the loop with that comma already consumed.
    while (r->tok == IR_TOK_COMMA) {
        next(r);
        if (r->tok == IR_TOK_ADDRESS) {
            next(r);
            if (!expect(r, IR_TOK_LPAREN, 288) || !expect_int(r, 290, &address) || !expect(r, IR_TOK_RPAREN, 293))
                return 0;
        } else if (r->tok == IR_TOK_Q_TYPE) {
            if (!(description = alloc_record<qtk2_type>(r)) || !read_description(r, description, 0))
                return 0;
        } else if (r->tok == IR_TOK_SEMANTICS) {
            next(r);
            if (!expect(r, IR_TOK_LPAREN, 304))
                return 0;
            // Empty parentheses leave the semantics at 0.
            if (r->tok != IR_TOK_RPAREN) {
                semantics = ir_semantics_code(r->tok);
                next(r);
            }
            if (!expect(r, IR_TOK_RPAREN, 322))
                return 0;
        } else {
            break;
        }
    }
    ir_meta_dict *meta = nullptr;
    // Works with or without a comma in front, since the loop above has swallowed one if it was
    // there.
    if (r->tok == IR_TOK_ATTRIBS && !read_attribs(r, &meta))
        return 0;
    // The first 64 initialisers stay on the stack and the rest go to a pool array that doubles
    // when full. Number 65 makes an array of 64, and number 129 replaces it with one of 128.
    ir_node *inits[64];
    uint32_t count = 0;
    ir_node **heap_inits = nullptr;
    uint32_t heap_capacity = 0;
    if (r->tok == IR_TOK_EQUALS) {
        next(r);
        if (!expect(r, IR_TOK_LBRACE, 2448))
            return 0;
        // At least one initialiser: "{ }" reads its brace as a missing type.
        while (count == 0 || r->tok != IR_TOK_RBRACE) {
            if (r->tok == IR_TOK_EOF)
                return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2504, r->line, "eof", "}");
            if (count && !expect(r, IR_TOK_COMMA, 2500))
                return 0;
            ir_type t;
            if (!read_type(r, &t))
                return 0;
            if (t == IR_TYPE_VOID || t == IR_TYPE_VARARGS)
                return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 507, r->line,
                              token_name(r->tok), "unknown");
            ir_node *node = nullptr;
            if (r->tok == IR_TOK_ATSTRING) {
                char *target = take_atstring(r, r->pool, 2470);
                int64_t offset = 0;
                if (!target || !expect(r, IR_TOK_PLUS, 2471) || !expect_int(r, 2474, &offset))
                    return 0;
                // The form @name + offset becomes an ADD of the symbol's address and a constant in
                // the init block. The target must already exist, so it has to stand earlier in the
                // input; a symbol cannot name itself, being created after its initialisers.
                if (r->pass == 0) {
                    // A pointer type says which space to search. With any other type the target is
                    // looked for in the space of the symbol being defined.
                    uint32_t target_space = ir_type_kind(t) == IR_KIND_POINTER ? ir_type_address_space(t) : space;
                    ir_symbol *s = ir_module_find_symbol(c, target, target_space);
                    if (!s)
                        return report(r, "Use of undefined variable '%s' at line %u\n", target, r->line);
                    uint32_t k32 = (uint32_t)offset;
                    uint64_t k64 = (uint64_t)offset;
                    // The offset constant gets 32 bits when the address type has size class 2, and
                    // 64 bits otherwise, so both sides of the ADD have a matching width.
                    ir_type kt = ir_type_make(IR_KIND_INT, ir_type_size_class(t) == 2 ? 2 : 3, 1);
                    ir_node *a = ir_new_addr_of(c, c->init_block, t, s);
                    ir_node *k = ir_type_size_class(t) == 2 ? ir_new_constant_u32(c, c->init_block, kt, 1, &k32)
                                                            : ir_new_constant_u64(c, c->init_block, kt, 1, &k64);
                    node = a && k ? ir_new_op2(c, c->init_block, IR_OP_ADD, t, a, k) : nullptr;
                    if (!node)
                        return r->out_of_memory = 1, 0;
                }
            } else if (!read_constant(r, c->init_block, t, r->pass == 0 ? &node : nullptr)) {
                return 0;
            }
            if (r->pass == 0) {
                if (count < 64) {
                    inits[count] = node;
                } else {
                    // Index 64 maps to place 0 of the pool array, so growth is tested against
                    // count - 64.
                    if (count - 64 >= heap_capacity) {
                        uint32_t grown = heap_capacity ? heap_capacity * 2 : 64;
                        ir_node **bigger = (ir_node **)pool_alloc(r->pool, sizeof(ir_node *) * grown);
                        if (!bigger)
                            return r->out_of_memory = 1, 0;
                        if (heap_inits)
                            memcpy(bigger, heap_inits, sizeof(ir_node *) * heap_capacity);
                        heap_inits = bigger;
                        heap_capacity = grown;
                    }
                    heap_inits[count - 64] = node;
                }
            }
            ++count;
        }
        next(r);
    }
    // Later passes have now consumed the line and have nothing left to add.
    if (r->pass != 0)
        return 1;
    ir_symbol *s = ir_symbol_create(c, name, space, (uint64_t)size, (uint32_t)alignment);
    if (!s)
        return r->out_of_memory = 1, 0;
    s->semantics = (uint8_t)semantics;
    s->type = description;
    s->address = address;
    // Set only when attribs were read, so that a null does not replace what ir_symbol_create left
    // there.
    if (meta)
        s->meta = meta;
    if (count) {
        // The initialisers gathered on the stack and in r->pool are joined in one array in the
        // context's pool, because neither source outlasts the read.
        s->initialisers = (ir_node **)pool_alloc(c->pool, sizeof(ir_node *) * (count + 1));
        if (!s->initialisers)
            return r->out_of_memory = 1, 0;
        for (uint32_t i = 0; i < count; ++i)
            s->initialisers[i] = i < 64 ? inits[i] : heap_inits[i - 64];
    }
    return 1;
}

// ---- functions ----

void *node_key(int64_t id)
{
    // The low bit keeps the key of node 0 from being null: id 0 gives 1 and id 5 gives 11.
    // Distinct ids give distinct keys as long as read_node_id has limited them.
    return (void *)(uintptr_t)(((uint64_t)id << 1) | 1u);
}

// Every id from the input comes through here before it reaches node_key, and so lies between 0 and
// MAX_NODE_ID - 1.
int32_t read_node_id(reader *r, int64_t *id, int32_t code)
{
    if (r->tok != IR_TOK_VARREF)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", code, r->line, token_name(r->tok),
                      token_name(IR_TOK_VARREF));
    if (r->ival < 0 || r->ival >= MAX_NODE_ID)
        return report(r, "Use of undefined node %%%lld at line %u\n", (long long)r->ival, r->line);
    *id = r->ival;
    next(r);
    return 1;
}

// Looks in the current function only. In pass 0 the map holds just the nodes read so far, so a
// lookup made in that pass demands that the definition stands earlier in the text.
ir_node *find_node(reader *r, int64_t id)
{
    void *value = nullptr;
    if (!ptr_map_find(&r->current->nodes, node_key(id), &value) || !value) {
        report(r, "Use of undefined node %%%lld at line %u\n", (long long)id, r->line);
        return nullptr;
    }
    return (ir_node *)value;
}

// Called in pass 0 after the node is built. Binds the id for the later passes and refuses a second
// definition of the same id within the function.
int32_t define_node(reader *r, ir_node *n, int64_t id)
{
    if (ptr_map_contains(&r->current->nodes, node_key(id)))
        return report(r, "Re-definition of node %%%lld at line %u\n", (long long)id, r->line);
    if (!ptr_map_insert(&r->current->nodes, node_key(id), n))
        return r->out_of_memory = 1, 0;
    // The other direction for the caller: the node is the key and the plain id, without node_key's
    // shift, is the value.
    if (r->node_ids && !ptr_map_insert(r->node_ids, n, (void *)(uintptr_t)id))
        return r->out_of_memory = 1, 0;
    return 1;
}

// The label text has no closing zero in text form, so the lookup goes by length and the message
// uses a copy cut to 63 characters.
ir_block *find_label(reader *r, const char *text, uint32_t length)
{
    ir_block *b = (ir_block *)dict_find(&r->current->labels, text, (int32_t)length);
    if (!b) {
        char name[64];
        uint32_t n = length < sizeof(name) - 1 ? length : (uint32_t)sizeof(name) - 1;
        memcpy(name, text, n);
        name[n] = 0;
        report(r, "Use of undefined label '%s' at line %u\n", name, r->line);
    }
    return b;
}

// A branch or PHI may name a block that comes later, so pass 0 checks just the token and gives
// null. From pass 1 on all blocks exist and an unknown label is an error.
int32_t read_label_ref(reader *r, int32_t code, ir_block **out)
{
    if (r->tok != IR_TOK_LABELREF)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", code, r->line, token_name(r->tok),
                      token_name(IR_TOK_LABELREF));
    *out = r->pass >= 1 ? find_label(r, r->text, r->text_length) : nullptr;
    if (r->pass >= 1 && !*out)
        return 0;
    next(r);
    return 1;
}

// Operand references up to `capacity`; looked up in every pass.
// Whether the current node reference starts the next node's definition
// ("%7 = ...") rather than continuing an operand list: a node without
// operands is followed directly by the next line's reference.
int32_t starts_definition(reader *r)
{
    // Peeks one token ahead by saving the scanner's state, advancing and putting the state back. A
    // field that the scanners newly write has to be saved here as well, or the peek would change
    // the current token.
    uint32_t pos = r->pos, line = r->line, tok = r->tok, length = r->text_length;
    int64_t ival = r->ival;
    double fval = r->fval;
    const char *text = r->text;
    next(r);
    int32_t definition = r->tok == IR_TOK_EQUALS;
    r->pos = pos;
    r->line = line;
    r->tok = tok;
    r->text_length = length;
    r->ival = ival;
    r->fval = fval;
    r->text = text;
    return definition;
}

// Reads a comma-separated list of references, which may be empty. Each is resolved at once, so
// operands must be defined above the line that uses them; a PHI resolves its inputs separately for
// that reason.
int32_t read_operands(reader *r, ir_node **out, uint32_t capacity, uint32_t *count, int32_t code)
{
    *count = 0;
    // In "%5 = op" followed by "%6 = op2", the reference %6 stands where an operand could. The '='
    // behind it shows that it starts a new line, so %5 gets no operands.
    if (r->tok != IR_TOK_VARREF || starts_definition(r))
        return 1;
    for (;;) {
        int64_t id;
        if (!read_node_id(r, &id, code))
            return 0;
        // Tested before the store, so an entry too many is reported and not written.
        if (*count == capacity)
            return report(r, "Error at line %u, too many operands\n", r->line);
        if (!(out[(*count)++] = find_node(r, id)))
            return 0;
        if (r->tok != IR_TOK_COMMA)
            return 1;
        next(r);
    }
}

// Turns a lane list into one source index per lane, with 255 for a lane written '~'. The text 1~a
// for a vector of three gives 1, 255, 10.
int32_t read_lanes(reader *r, uint32_t tok, ir_type t, uint8_t map[16], const char *what)
{
    if (r->tok != tok)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", tok == IR_TOK_LIT_SWZ ? 745 : 1332,
                      r->line, token_name(r->tok), token_name(tok));
    if (r->text_length != ir_type_lanes(t) || r->text_length > 16)
        return report(r, "%s does not match vector length at lineno: %u\n", what, r->line);
    // Fills all 16 entries, so those beyond the vector's length read as 255 too.
    memset(map, 255, 16);
    for (uint32_t i = 0; i < r->text_length; ++i) {
        char ch = r->text[i];
        if (ch == '~')
            continue;
        // In text form the scanner lets through just hex digits and '~', but a binary string may
        // hold any character.
        if (!is_hex(ch))
            return report(r, "%s does not match vector length at lineno: %u\n", what, r->line);
        map[i] = (uint8_t)(is_digit(ch) ? ch - '0' : (ch | 0x20) - 'a' + 10);
    }
    next(r);
    return 1;
}

// Reads the flags in braces, then the type and operands, and packs the flags into the seven
// parameters of the constructor. In later passes the output is null and the function returns
// before it is used.
int32_t read_texture(reader *r, ir_block *b, uint32_t op, ir_node **out)
{
    uint32_t p[7] = {0, 0, 0, 0, 0, 1, 1};
    // Values for flags that are not written. A clamp or mode of 0 means none, so the named ones
    // count from 1; bias and lod start at 1 because their words switch them off.
    uint32_t barrier = 0, kind = 0, dim = 0, clamp = 0, mode = 0, axis = 0, fine = 0, bias = 1, lod = 1;
    if (!expect(r, IR_TOK_LBRACE, 1012))
        return 0;
    // Flags may come in any order, and the last of a group wins. The end of input is not a flag,
    // so it falls through to the report.
    while (r->tok != IR_TOK_RBRACE) {
        uint32_t t = r->tok;
        if (t == IR_TOK_BARRIER_FLAG) barrier = 1;
        else if (t == IR_TOK_TEX_FLOAT) kind = 0;
        else if (t == IR_TOK_TEX_SIGNED) kind = 1;
        else if (t == IR_TOK_TEX_UNSIGNED) kind = 2;
        else if (t >= IR_TOK_TEX_CUBE && t <= IR_TOK_TEX_CUBE + 3) dim = t - IR_TOK_TEX_CUBE;
        else if (t >= IR_TOK_TEX_CLAMP_FIRST && t < IR_TOK_TEX_CLAMP_FIRST + 3) clamp = t - IR_TOK_TEX_CLAMP_FIRST + 1;
        else if (t >= IR_TOK_TEX_WEIGHTS && t < IR_TOK_TEX_WEIGHTS + 9) mode = t - IR_TOK_TEX_WEIGHTS + 1;
        else if (t == IR_TOK_TEX_DX || t == IR_TOK_TEX_DY) axis = t == IR_TOK_TEX_DY;
        else if (t == IR_TOK_TEX_FINE || t == IR_TOK_TEX_COARSE) fine = t == IR_TOK_TEX_FINE;
        else if (t == IR_TOK_TEX_NOBIAS) bias = 0;
        else if (t == IR_TOK_TEX_NOCLAMP) lod = 0;
        else
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 1116, r->line, token_name(t),
                          "}");
        next(r);
    }
    next(r);
    ir_type type;
    ir_node *ops[MAX_OPERANDS] = {};
    uint32_t count;
    if (!read_type(r, &type) || !read_operands(r, ops, MAX_OPERANDS, &count, 1130))
        return 0;
    // Placed after the operands so that each pass consumes the same tokens.
    if (r->pass != 0)
        return 1;
    p[IR_TEX_BARRIER] = barrier;
    p[IR_TEX_FORMAT] = kind;
    p[IR_TEX_DIMENSION] = dim;
    // The first three parameters mean the same for every texture opcode; places 3 to 6 change
    // meaning with the opcode, and flags that do not apply to it are dropped here.
    switch (op) {
    case IR_OP_TEX_DELTA: p[3] = clamp; p[4] = axis; p[5] = fine; p[6] = 0; count = count > 1 ? 1 : count; break;
    case IR_OP_TEX_GRDESC: case IR_OP_TEX_GRDESC_DER:
        p[3] = 0; p[4] = bias; p[5] = lod; p[6] = 0; break;
    case IR_OP_TEX_TEX_GRD: p[3] = clamp; p[4] = mode; p[5] = bias; p[6] = lod; break;
    case IR_OP_TEX_MOV_TEX: p[3] = 0; p[4] = mode; p[5] = 0; p[6] = 0; break;
    default: p[3] = clamp; p[4] = mode; p[5] = 0; p[6] = 0; break;
    }
    // Operands beyond the opcode's limit are left out: an IR_OP_TEX_GRDESC written with five keeps
    // the first four.
    uint32_t limit = op == IR_OP_TEX_DELTA ? 1 : op == IR_OP_TEX_GRDESC ? 4 : op == IR_OP_TEX_MOV_TEX ? 6 : 5;
    if (count > limit)
        count = limit;
    *out = ir_new_texture(r->c, b, op, type, p, count, ops);
    return *out ? 1 : (r->out_of_memory = 1, 0);
}

// Conversions whose text has a rounding word between the opcode and the type.
int is_rounded(uint32_t op)
{
    return op == IR_OP_FPTOSI || op == IR_OP_FPTOUI || op == IR_OP_FPTRUNC || op == IR_OP_SITOFP || op == IR_OP_UITOFP;
}

// Conversions built through the constructor with a modifier. The two that are not rounded have no
// rounding word, so they are given 0.
int takes_modifier(uint32_t op)
{
    return is_rounded(op) || op == IR_OP_BTOFP || op == IR_OP_FPTOB;
}

// Reads "%id = opcode ..." in every pass and builds the node in pass 0. Each branch has to consume
// the same tokens whether it builds or not, otherwise the passes would lose step with each other.
int32_t read_node_line(reader *r, ir_block *b)
{
    ir_context *c = r->c;
    int64_t id;
    if (!read_node_id(r, &id, 2040) || !expect(r, IR_TOK_EQUALS, 2048))
        return 0;
    uint32_t tok = r->tok;
    if (tok < IR_TOK_OPCODE_FIRST || tok >= IR_TOK_OPCODE_END_MARKER)
        return report(r, "Unexpected token '%s' at line %u\n", token_name(tok), r->line);
    // Opcode tokens run in opcode order, so the difference is the opcode number itself.
    uint32_t op = tok - IR_TOK_OPCODE_FIRST;
    next(r);
    ir_node *n = nullptr;
    ir_node *ops[MAX_OPERANDS] = {};
    uint32_t count = 0;
    ir_type type = IR_TYPE_VOID;
    int build = r->pass == 0;
    if (ir_op_is_comparison(op)) {
        // The 17 condition words are consecutive tokens in the order of the IR_COND values, so
        // offsets 0 to 16 run from IR_COND_EQ to IR_COND_ORD.
        if (r->tok < IR_TOK_COND_FIRST || r->tok > IR_TOK_COND_FIRST + 16)
            return report(r, "Parse error at line %u: expected comparison operator, got %s\n", r->line,
                          token_name(r->tok));
        uint32_t cond = r->tok - IR_TOK_COND_FIRST;
        next(r);
        if (!read_type(r, &type) || !read_operands(r, ops, MAX_OPERANDS, &count, 956))
            return 0;
        if (build && !(n = ir_new_op2_mod(c, b, op, type, cond, ops[0], ops[1])))
            return r->out_of_memory = 1, 0;
    } else if (op == IR_OP_BITCAST || ir_op_is_conversion(op)) {
        // IR_OP_BITCAST shares this branch but has to be named in the test, because the conversion
        // class leaves it out.
        uint32_t rounding = 0;
        if (is_rounded(op)) {
            if (r->tok < IR_TOK_ROUND_FIRST || r->tok > IR_TOK_ROUND_FIRST + 3)
                return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 1240, r->line,
                              token_name(r->tok), "_rte");
            rounding = r->tok - IR_TOK_ROUND_FIRST;
            next(r);
        }
        if (!read_type(r, &type) || !read_operands(r, ops, 1, &count, op == IR_OP_BITCAST ? 1297 : 1261))
            return 0;
        if (build) {
            n = takes_modifier(op) ? ir_new_op1_mod(c, b, op, type, rounding, ops[0]) : ir_new_op1(c, b, op, type, ops[0]);
            if (!n)
                return r->out_of_memory = 1, 0;
        }
    } else if (op == IR_OP_ADDR_OF || op == IR_OP_BUFFER_OF || op == IR_OP_OFFSET_OF) {
        if (!read_type(r, &type))
            return 0;
        char *name = take_atstring(r, r->pool, 1921);
        if (!name)
            return 0;
        if (build) {
            // An address-of names its space through its pointer type, so the type has to be read
            // before the symbol is looked up. The other two opcodes search the uniform space.
            uint32_t space = op == IR_OP_ADDR_OF ? ir_type_address_space(type) : IR_SPACE_UNIFORM;
            ir_symbol *s = ir_module_find_symbol(c, name, space);
            if (!s)
                return report(r, "Use of undefined variable '%s' at line %u\n", name, r->line);
            n = op == IR_OP_ADDR_OF ? ir_new_addr_of(c, b, type, s)
                : op == IR_OP_BUFFER_OF ? ir_new_buffer_of(c, b, type, s) : ir_new_offset_of(c, b, type, s);
            if (!n)
                return r->out_of_memory = 1, 0;
        }
    } else if (op == IR_OP_CALL) {
        uint32_t noinline = 0;
        while (r->tok == IR_TOK_NOINLINE) {
            noinline = 1;
            next(r);
        }
        if (r->tok != IR_TOK_ATSTRING)
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 1630, r->line,
                          token_name(r->tok), token_name(IR_TOK_ATSTRING));
        // Functions are registered as their headers are read in pass 0, so a callee must be
        // defined above. A function may call itself, since its own entry is made before its body
        // is read.
        reader_function *callee = (reader_function *)dict_find(&r->functions, r->text, (int32_t)r->text_length);
        if (!callee) {
            char name[64];
            uint32_t len = r->text_length < 63 ? r->text_length : 63;
            memcpy(name, r->text, len);
            name[len] = 0;
            return report(r, "Use of undefined function '%s' at line %u\n", name, r->line);
        }
        next(r);
        // A callee without parameters has no operand list, so whatever follows is left for the
        // next line.
        if (callee->function->param_count && !read_operands(r, ops, MAX_OPERANDS, &count, 1641))
            return 0;
        if (build) {
            if (!(n = ir_new_call(c, b, callee->function, count, ops)))
                return r->out_of_memory = 1, 0;
            // Set after construction because the constructor has no argument for it.
            n->payload.u32[2] = noinline;
        }
    } else if (op == IR_OP_CONSTANT) {
        if (!read_type(r, &type))
            return 0;
        if (type == IR_TYPE_VOID || type == IR_TYPE_VARARGS)
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 507, r->line,
                          token_name(r->tok), "unknown");
        if (!read_constant(r, b, type, build ? &n : nullptr))
            return 0;
    } else if (op == IR_OP_GETPARAM) {
        int64_t index;
        if (!read_type(r, &type) || !expect_int(r, 1982, &index))
            return 0;
        if (build && !(n = ir_new_getparam(c, b, type, (uint32_t)index)))
            return r->out_of_memory = 1, 0;
    } else if (op == IR_OP_GETRESULT) {
        int64_t call_id, index;
        if (!read_type(r, &type) || !read_node_id(r, &call_id, 2011) || !expect(r, IR_TOK_COMMA, 2014) ||
            !expect_int(r, 2017, &index))
            return 0;
        // The call is looked up in all passes, so it has to stand above the line that takes its
        // result.
        ir_node *call = find_node(r, call_id);
        if (!call)
            return 0;
        if (build && !(n = ir_new_getresult(c, b, type, call, (uint32_t)index)))
            return r->out_of_memory = 1, 0;
    } else if (op == IR_OP_PHI) {
        if (!read_type(r, &type))
            return 0;
        // The PHI starts empty. Its inputs may come from nodes further down, as in a loop, so pass
        // 0 and pass 1 check just their form and pass 2 fills them in.
        if (build && !(n = ir_new_phi(c, b, type)))
            return r->out_of_memory = 1, 0;
        ir_node *phi = build ? n : nullptr;
        // In pass 2 the node made in pass 0 is fetched by its id, and the inputs below are added
        // to it.
        if (r->pass == 2 && !(phi = find_node(r, id)))
            return 0;
        int first = 1;
        // The first input may be absent, but after one input another needs a comma: a bracket
        // straight after a bracket enters the loop and fails at the comma check.
        while (r->tok == IR_TOK_LBRACKET || (!first && r->tok == IR_TOK_COMMA)) {
            if (!first && !expect(r, IR_TOK_COMMA, 1420))
                return 0;
            first = 0;
            int64_t value_id;
            ir_block *pred;
            if (!expect(r, IR_TOK_LBRACKET, 1398) || !read_node_id(r, &value_id, 1400) || !expect(r, IR_TOK_COMMA, 1408) ||
                !read_label_ref(r, 1410, &pred) || !expect(r, IR_TOK_RBRACKET, 1418))
                return 0;
            if (r->pass == 2) {
                ir_node *value = find_node(r, value_id);
                if (!value)
                    return 0;
                if (!ir_phi_add_incoming(c, b, phi, value, pred))
                    return r->out_of_memory = 1, 0;
            }
        }
    } else if (op == IR_OP_SWIZZLE || op == IR_OP_VECTOR_COMBINE) {
        uint8_t map[16];
        int swizzle = op == IR_OP_SWIZZLE;
        if (!read_type(r, &type) ||
            !read_lanes(r, swizzle ? IR_TOK_LIT_SWZ : IR_TOK_LIT_CMB, type, map, swizzle ? "Swizzle" : "Combiner") ||
            !read_operands(r, ops, swizzle ? 1 : 16, &count, swizzle ? 760 : 1350))
            return 0;
        if (build) {
            uint64_t lo, hi;
            // The 16 lane bytes travel as two 64-bit words, the form in which both constructors
            // take them.
            ir_swizzle_pack(map, &lo, &hi);
            n = swizzle ? ir_new_swizzle(c, b, type, lo, hi, ops[0]) : ir_new_vector_combine(c, b, type, lo, hi, count, ops);
            if (!n)
                return r->out_of_memory = 1, 0;
        }
    } else if (ir_op_is_texture(op)) {
        if (!read_texture(r, b, op, build ? &n : nullptr))
            return 0;
    } else if (op == IR_OP_BARRIER || op == IR_OP_MEMORY_FENCE) {
        // The words may come in any order and number. Each space sets the bit of its number, so
        // spaces 1 and 3 give the mask 2 + 8 = 10; with no word at all everything stays 0.
        uint32_t read = 0, write = 0, mask = 0;
        for (;;) {
            if (r->tok == IR_TOK_READ_FENCE) read = 1;
            else if (r->tok == IR_TOK_WRITE_FENCE) write = 1;
            else if (r->tok >= IR_TOK_SPACE_FIRST && r->tok <= IR_TOK_SPACE_FIRST + 10) mask |= 1u << (r->tok - IR_TOK_SPACE_FIRST);
            else break;
            next(r);
        }
        if (build && !(n = ir_new_fence(b, op, mask, read, write)))
            return r->out_of_memory = 1, 0;
    } else if (op == IR_OP_ALLOCA) {
        int64_t size, alignment;
        if (!read_type(r, &type) || !expect_int(r, 1881, &size) || !expect(r, IR_TOK_COMMA, 1884) ||
            !expect_int(r, 1886, &alignment))
            return 0;
        // An alignment written as 0 is taken as 1.
        if (build && !(n = ir_new_alloca(c, b, type, (uint64_t)size, alignment ? (uint32_t)alignment : 1)))
            return r->out_of_memory = 1, 0;
    } else {
        // Opcodes without a form of their own. Five memory opcodes may carry align(n) in front of
        // the type; for any other opcode that word is left to fail as a type.
        int has_align = 0;
        int64_t align = 0;
        if ((op == IR_OP_LOAD || op == IR_OP_STORE || op == IR_OP_VOLATILE_LOAD || op == IR_OP_VOLATILE_STORE ||
             op == IR_OP_MEMCPY) && r->tok == IR_TOK_ALIGN) {
            next(r);
            if (!expect(r, IR_TOK_LPAREN, 1455) || !expect_int(r, 1457, &align) || !expect(r, IR_TOK_RPAREN, 1460))
                return 0;
            has_align = 1;
        }
        if (!read_type(r, &type) || !read_operands(r, ops, MAX_GENERIC_OPERANDS, &count, 1488))
            return 0;
        if (build) {
            // Without align(n) the value is derived in this order: 1 for a uniform pointer or a
            // memcpy, four elements for three lanes, eight for six, else the full byte size. Three
            // 32-bit lanes thus give 16 and not 12, and six give 32.
            uint32_t access;
            if (has_align)
                access = (uint32_t)align;
            else if (count && ir_type_kind(ops[0]->type) == IR_KIND_POINTER &&
                     ir_type_address_space(ops[0]->type) == IR_SPACE_UNIFORM)
                access = 1;
            else if (op == IR_OP_MEMCPY)
                access = 1;
            else if (ir_type_lanes(type) == 3)
                access = 4 * ir_size_class_bytes(ir_type_size_class(type));
            else if (ir_type_lanes(type) == 6)
                access = 8 * ir_size_class_bytes(ir_type_size_class(type));
            else
                access = ir_type_byte_size(type);
            // A memory opcode must have exactly the operand count its constructor takes. Any other
            // count is reported, so it cannot reach the general constructors at the end.
            if ((op == IR_OP_LOAD || op == IR_OP_VOLATILE_LOAD) && count == 1)
                n = ir_new_mem_op1(c, b, op, type, access, ops[0]);
            else if ((op == IR_OP_STORE || op == IR_OP_VOLATILE_STORE) && count == 2)
                n = ir_new_mem_op2(c, b, op, type, access, ops[0], ops[1]);
            else if (op == IR_OP_MEMCPY && count == 5)
                n = ir_new_memcpy(c, b, access, ops[0], ops[1], ops[2], ops[3], ops[4]);
            else if (op == IR_OP_LOAD || op == IR_OP_VOLATILE_LOAD || op == IR_OP_STORE || op == IR_OP_VOLATILE_STORE ||
                     op == IR_OP_MEMCPY)
                return report(r, "Error at line %u, wrong operand count for %s\n", r->line, ir_opcode_name(op));
            else if (count == 0)
                n = ir_new_nullary(c, b, op, type);
            else
                n = ir_new_opn(c, b, op, type, count, ops);
            if (!n)
                return r->out_of_memory = 1, 0;
        }
    }
    // Pass 0 binds the new node to its id. Later passes only confirm that the id is known.
    if (build)
        return define_node(r, n, id);
    return find_node(r, id) != nullptr;
}

// Reads a control dependency line: a node, then optionally a colon and the nodes it depends on.
// The list is resolved in all passes, so those nodes must stand above; the first node is looked up
// in pass 2.
int32_t read_control_dep(reader *r)
{
    next(r);
    int64_t id;
    if (!read_node_id(r, &id, 1828))
        return 0;
    ir_node *deps[MAX_OPERANDS * 4];
    uint32_t count = 0;
    if (r->tok == IR_TOK_COLON) {
        next(r);
        if (!read_operands(r, deps, MAX_OPERANDS * 4, &count, 1841))
            return 0;
    }
    // Ordering is applied once, in the last pass, when all nodes and edges are in place.
    if (r->pass != 2)
        return 1;
    ir_node *n = find_node(r, id);
    if (!n)
        return 0;
    // Happens even when the list is empty, so the line without a colon just pins the node to its
    // block.
    ir_node_pin(n, n->block);
    // Pushed at the front: add the last first so the list reads as written.
    for (uint32_t i = count; i-- > 0;)
        if (!ir_node_add_dependency(n->block->function, deps[i], n))
            return r->out_of_memory = 1, 0;
    return 1;
}

// Reads either "label %x" or "%cond, label %a, label %b". The condition is resolved in all passes
// and so must be defined above, while the labels may lie ahead.
int32_t read_branch(reader *r, ir_block *b, uint32_t op)
{
    next(r);
    ir_block *first = nullptr, *second = nullptr;
    if (r->tok == IR_TOK_LABEL) {
        next(r);
        // The other branch opcodes are conditional and cannot do with one target.
        if (op != IR_OP_BR)
            return report(r, "Error at line %u, %s needs two labels\n", r->line, ir_opcode_name(op));
        if (!read_label_ref(r, 1698, &first))
            return 0;
        // Edges are made in pass 1, the first pass in which every label can be resolved.
        if (r->pass == 1 && !ir_block_set_terminator(r->c, b, op, nullptr, first, nullptr))
            return r->out_of_memory = 1, 0;
        return 1;
    }
    int64_t id;
    if (!read_node_id(r, &id, 1710))
        return 0;
    ir_node *cond = find_node(r, id);
    if (!cond || !expect(r, IR_TOK_COMMA, 1715) || !expect(r, IR_TOK_LABEL, 1719) ||
        !read_label_ref(r, 1721, &first) || !expect(r, IR_TOK_COMMA, 1729) || !expect(r, IR_TOK_LABEL, 1733) ||
        !read_label_ref(r, 1735, &second))
        return 0;
    if (r->pass == 1 && !ir_block_set_terminator(r->c, b, op, cond, first, second))
        return r->out_of_memory = 1, 0;
    return 1;
}

// The function's result count decides how many values are read; fewer, more or a missing comma
// gives the same report. The values are resolved in every pass but attached in pass 2.
int32_t read_return(reader *r, ir_block *b)
{
    next(r);
    uint32_t results = r->current->function->result_count;
    ir_node *values[MAX_OPERANDS];
    // Keeps the loop below inside the fixed array, since a function header may declare more
    // results than that.
    if (results > MAX_OPERANDS)
        return report(r, "Error at line %u, invalid return structure, expected %u arguments\n", r->line, results);
    for (uint32_t i = 0; i < results; ++i) {
        int64_t id;
        if (i && r->tok != IR_TOK_COMMA)
            return report(r, "Error at line %u, invalid return structure, expected %u arguments\n", r->line, results);
        if (i)
            next(r);
        if (r->tok != IR_TOK_VARREF)
            return report(r, "Error at line %u, invalid return structure, expected %u arguments\n", r->line, results);
        if (!read_node_id(r, &id, 1780) || !(values[i] = find_node(r, id)))
            return 0;
    }
    // Catches values beyond the declared count, which the loop has not looked at.
    if (r->tok == IR_TOK_VARREF || r->tok == IR_TOK_COMMA)
        return report(r, "Error at line %u, invalid return structure, expected %u arguments\n", r->line, results);
    if (r->pass == 2 && !ir_block_set_return(r->c, b, results, values))
        return r->out_of_memory = 1, 0;
    return 1;
}

// Reads comma-separated types up to the closing token and consumes that too. An empty list gives
// 0. The output must have room for MAX_TYPE_LIST entries.
int32_t read_type_list(reader *r, uint32_t close, ir_type *out, uint32_t *count, int32_t code)
{
    *count = 0;
    while (r->tok != close) {
        // read_type accepts the end of input as an empty type, so the list has to test for it and
        // can then name the bracket it lacks.
        if (r->tok == IR_TOK_EOF)
            return report(r, "Parse error (%d) at line %u, got 'eof', expected '%s'\n", code, r->line,
                          token_name(close));
        if (*count && !expect(r, IR_TOK_COMMA, code))
            return 0;
        // Tested before the slot is used, so entry 1025 is refused and not stored.
        if (*count == MAX_TYPE_LIST)
            return report(r, "Error at line %u, too many types\n", r->line);
        if (!read_type(r, &out[(*count)++]))
            return 0;
    }
    next(r);
    return 1;
}

// Reads one function. Pass 0 creates it with its blocks and nodes; passes 1 and 2 read the same
// text, find the record by name and use its blocks and nodes again.
int32_t read_function(reader *r)
{
    ir_context *c = r->c;
    if (!expect(r, IR_TOK_DEFINE, 2234))
        return 0;
    ir_type *results = (ir_type *)pool_alloc(r->pool, sizeof(ir_type) * MAX_TYPE_LIST);
    ir_type *params = (ir_type *)pool_alloc(r->pool, sizeof(ir_type) * MAX_TYPE_LIST);
    if (!results || !params)
        return r->out_of_memory = 1, 0;
    uint32_t result_count = 0, param_count = 0;
    // The results are a list in braces, one type, or nothing when the name follows at once.
    if (r->tok == IR_TOK_LBRACE) {
        next(r);
        if (!read_type_list(r, IR_TOK_RBRACE, results, &result_count, 2252))
            return 0;
    } else if (r->tok != IR_TOK_ATSTRING) {
        if (!read_type(r, &results[0]))
            return 0;
        // A single void means no results, so it is not kept as an entry.
        result_count = results[0] == IR_TYPE_VOID ? 0 : 1;
    }
    if (r->tok != IR_TOK_ATSTRING)
        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2271, r->line, token_name(r->tok),
                      token_name(IR_TOK_ATSTRING));
    const char *name_text = r->text;
    uint32_t name_length = r->text_length;
    char *name = copy_text(r->pool, name_text, name_length);
    if (!name)
        return r->out_of_memory = 1, 0;
    next(r);
    reader_function *rf = (reader_function *)dict_find(&r->functions, name, (int32_t)name_length);
    // The name must be new in pass 0 and known in the later ones.
    if (r->pass == 0 && rf)
        return report(r, "Re-definition of function '%s' at line %u\n", name, r->line);
    if (r->pass != 0 && !rf)
        return report(r, "Use of undefined function '%s' at line %u\n", name, r->line);
    if (!expect(r, IR_TOK_LPAREN, 2282) || !read_type_list(r, IR_TOK_RPAREN, params, &param_count, 2295))
        return 0;
    uint32_t entry = 0, noinline = 0;
    ir_meta_dict *meta = nullptr;
    // Header words and attribs may come in any order up to the opening brace; anything else is
    // reported, the end of input included.
    while (r->tok != IR_TOK_LBRACE) {
        if (r->tok == IR_TOK_ENTRYPOINT) {
            entry = 1;
            next(r);
        } else if (r->tok == IR_TOK_NOINLINE) {
            noinline = 1;
            next(r);
        } else if (r->tok == IR_TOK_ATTRIBS) {
            if (!read_attribs(r, &meta))
                return 0;
        } else {
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2314, r->line,
                          token_name(r->tok), "attribs");
        }
    }
    next(r);
    if (r->pass == 0) {
        ir_function *f = ir_function_create(c, result_count, results, name, entry, param_count, params);
        rf = (reader_function *)pool_alloc(r->pool, sizeof(reader_function));
        if (!f || !rf || !dict_init(&rf->labels, r->pool))
            return r->out_of_memory = 1, 0;
        f->noinline = noinline;
        if (meta)
            f->meta = meta;
        rf->function = f;
        ptr_map_init(&rf->nodes, r->pool, ptr_map_pool_alloc, nullptr);
        // Registered before the body is read, which is what lets a call inside the body find its
        // own function.
        if (!dict_insert(&r->functions, name, (int32_t)name_length, rf) || !ir_module_append_function(c->module, f))
            return r->out_of_memory = 1, 0;
    }
    // Labels and node ids below are resolved through this record, so it must be set before the
    // first block.
    r->current = rf;
    // Each round reads one block: its label, its lines and the terminator. Blocks are created in
    // pass 0 in the order of the text and fetched by label afterwards.
    while (r->tok == IR_TOK_LABELDEF) {
        ir_block *b;
        if (r->pass == 0) {
            if (dict_find(&rf->labels, r->text, (int32_t)r->text_length)) {
                char label[64];
                uint32_t n = r->text_length < 63 ? r->text_length : 63;
                memcpy(label, r->text, n);
                label[n] = 0;
                return report(r, "Re-definition of label '%s' at line %u\n", label, r->line);
            }
            b = ir_block_create(rf->function);
            if (!b || !dict_insert(&rf->labels, r->text, (int32_t)r->text_length, b))
                return r->out_of_memory = 1, 0;
        } else if (!(b = find_label(r, r->text, r->text_length))) {
            return 0;
        }
        next(r);
        // Runs until a terminator has been read. After that the next token must be another label
        // or the closing brace, so a block cannot go on behind its terminator.
        for (int done = 0; !done;) {
            uint32_t tok = r->tok;
            if (tok == IR_TOK_VARREF) {
                if (!read_node_line(r, b))
                    return 0;
            } else if (tok == IR_TOK_CONTROL_DEP) {
                if (!read_control_dep(r))
                    return 0;
            } else if (tok == IR_TOK_OPCODE_FIRST + IR_OP_BR || tok == IR_TOK_OPCODE_FIRST + IR_OP_BRD ||
                       tok == IR_TOK_OPCODE_FIRST + IR_OP_BRND || tok == IR_TOK_OPCODE_FIRST + IR_OP_BRNDOUT) {
                if (!read_branch(r, b, tok - IR_TOK_OPCODE_FIRST))
                    return 0;
                done = 1;
            } else if (tok == IR_TOK_OPCODE_FIRST + IR_OP_RET) {
                if (!read_return(r, b))
                    return 0;
                done = 1;
            } else if (tok == IR_TOK_OPCODE_FIRST + IR_OP_DISCARD) {
                if (r->pass == 2)
                    return report(r, "Unexpected token '%s' at line %u\n", "discard", r->line);
                next(r);
                done = 1;
            } else {
                return report(r, "Unexpected token '%s' at line %u\n", token_name(tok), r->line);
            }
        }
    }
    return expect(r, IR_TOK_RBRACE, 2352);
}

// ---- meta sections ----

int32_t read_section(reader *r)
{
    // Reads !target or !context with its key = value list. All passes check the form, while values
    // are judged and applied in pass 0.
    ir_context *c = r->c;
    // The text may have no closing zero, so the length is compared before the bytes.
    int is_target = r->text_length == 6 && !memcmp(r->text, "target", 6);
    int is_context = r->text_length == 7 && !memcmp(r->text, "context", 7);
    if (!is_target && !is_context)
        return report(r, "Parse error (%d) at line %u, unknown meta-data section %.*s\n", 2926, r->line,
                      (int)(r->text_length > 64 ? 64 : r->text_length), r->text);
    uint32_t bit = is_target ? 1u : 2u;
    if (r->seen_sections & bit)
        return report(r, "Parse error (%d) at line %u, duplicate meta-data section %.*s\n", 2935, r->line,
                      (int)r->text_length, r->text);
    r->seen_sections |= bit;
    next(r);
    if (!expect(r, IR_TOK_LBRACE, 2945))
        return 0;
    while (r->tok != IR_TOK_RBRACE) {
        if (r->tok != IR_TOK_ID)
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2867, r->line,
                          token_name(r->tok), "id");
        // Leaves a byte for the closing zero, so the copy below fits; a longer key is refused and
        // not cut.
        if (r->text_length >= META_KEY_BUFFER)
            return report(r, "Parse error at line %u, meta-data key too long\n", r->line);
        char key[META_KEY_BUFFER];
        memcpy(key, r->text, r->text_length);
        key[r->text_length] = 0;
        next(r);
        if (!expect(r, IR_TOK_EQUALS, 2874))
            return 0;
        // The token, its word and its number are saved before advancing, because the key's
        // handling below runs after next.
        uint32_t value = r->tok;
        char word[40];
        uint32_t word_length = 0;
        if (value == IR_TOK_ID) {
            // A longer word is cut to 39 characters. The longest word compared below has 30, so a
            // cut one cannot match by accident.
            word_length = r->text_length < sizeof(word) - 1 ? r->text_length : (uint32_t)sizeof(word) - 1;
            memcpy(word, r->text, word_length);
        }
        word[word_length] = 0;
        int64_t number = r->ival;
        if (value == IR_TOK_EOF)
            return report(r, "Parse error (%d) at line %u, got 'eof', expected '}'\n", 2947, r->line);
        next(r);
        if (r->pass == 0) {
            // A row sets either a context field or, where the field is null, a state bit. The code
            // goes into the message. The table is rebuilt on each use because it holds addresses
            // inside the current context.
            struct flag_row {
                const char *key;
                int32_t code;
                uint32_t state_bit;
                uint32_t *field;
            } flags[] = {
                {"ir_after_expand", 2591, IR_STATE_AFTER_EXPAND, nullptr},
                {"ir_after_late_expand", 2612, IR_STATE_AFTER_LATE_EXPAND, nullptr},
                {"ir_after_legalize_swizzle", 2633, IR_STATE_AFTER_LEGALIZE_SWIZZLE, nullptr},
                {"late_expansion", 2663, 0, &c->late_expansion},
                {"finite_math", 2683, 0, &c->finite_math},
                {"signed_zeros", 2703, 0, &c->signed_zeros},
                {"unsafe_math", 2723, 0, &c->unsafe_math},
            };
            int handled = 0;
            if (is_context) {
                for (const flag_row &row : flags) {
                    if (strcmp(key, row.key))
                        continue;
                    handled = 1;
                    if (value != IR_TOK_TRUE && value != IR_TOK_FALSE)
                        return report(r, "Parse error (%d) at line %u, got %s, expected %s or %s\n", row.code, r->line,
                                      token_name(value), "true", "false");
                    if (row.field)
                        *row.field = value == IR_TOK_TRUE;
                    else
                        ir_state_flag_set(c, row.state_bit, value == IR_TOK_TRUE);
                }
                // Both keys are accepted with any value and change nothing.
                if (!strcmp(key, "ir_cdeps_computed") || !strcmp(key, "ir_after_ir_copy")) {
                    handled = 1;
                } else if (!strcmp(key, "backend")) {
                    handled = 1;
                    if (value != IR_TOK_ID)
                        return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2756, r->line,
                                      token_name(value), "id");
                    if (!strcmp(word, "gles")) c->backend = IR_BACKEND_GLES;
                    else if (!strcmp(word, "cl")) c->backend = IR_BACKEND_CL;
                    else if (!strcmp(word, "d3d")) c->backend = IR_BACKEND_D3D;
                    else
                        return report(r, "Meta attribute error (%d) at line %u, got %s, expected d3d, gles or cl\n",
                                      2751, r->line, word);
                }
            } else if (!strcmp(key, "kind")) {
                handled = 1;
                static const char *const kStages[] = {"vertex_shader", "fragment_shader", "blend_shader",
                                                      "compute_shader", "tessellation_control_shader",
                                                      "tessellation_evaluation_shader", "geometry_shader"};
                if (value != IR_TOK_ID)
                    return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2801, r->line,
                                  token_name(value), "id");
                // Index plus one, so that 0 can mean no match: fragment_shader at index 1 gives
                // stage 2. The list must stay in the order of the stage numbers.
                uint32_t stage = 0;
                for (uint32_t i = 0; i < 7; ++i)
                    if (!strcmp(word, kStages[i]))
                        stage = i + 1;
                if (!stage)
                    return report(r, "Meta attribute error (%d) at line %u, got %s, expected vertex_shader, "
                                     "fragment_shader, blend_shader or compute_shader\n",
                                  2796, r->line, word);
                c->target->stage = stage;
            } else if (!strcmp(key, "hw_rev")) {
                handled = 1;
                if (value != IR_TOK_LIT_INT)
                    return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2813, r->line,
                                  token_name(value), "lit_int");
                c->target->options->slots[COMPILER_OPTION_HW_ID] = (uint32_t)number;
            }
            if (!handled)
                return report(r, "Parse error (%d) at line %u, unknown attribute %s\n", 2903, r->line, key);
        }
        // A comma is needed between entries and allowed after the last.
        if (r->tok == IR_TOK_COMMA)
            next(r);
        else if (r->tok != IR_TOK_RBRACE)
            return report(r, "Parse error (%d) at line %u, got '%s', expected '%s'\n", 2947, r->line,
                          token_name(r->tok), "}");
    }
    next(r);
    return 1;
}

// Creates an empty module in the context, with its metadata, call graph and side effect map. On
// failure it frees nothing itself, as all of it comes from the context's pool.
int32_t new_module(reader *r)
{
    ir_context *c = r->c;
    ir_module *m = (ir_module *)pool_alloc(c->pool, sizeof(ir_module));
    if (!m)
        return 0;
    m->context = c;
    m->target = c->target;
    c->module = m;
    m->meta = ir_meta_create(c->pool);
    m->call_graph = graph_arena_create(c->pool, nullptr, nullptr, 48, 56, 1);
    if (!m->meta || !m->call_graph)
        return 0;
    m->side_effects = (ptr_map *)pool_alloc(c->pool, sizeof(ptr_map));
    if (!m->side_effects)
        return 0;
    ptr_map_init(m->side_effects, c->pool, ptr_map_pool_alloc, nullptr);
    // A function with no parameters or results whose single block holds the nodes of symbol
    // initialisers, which belong to no function of the input. It is not appended to the module
    // here.
    ir_function *init = ir_function_create(c, 0, nullptr, "__sym_init_dummy_func", 0, 0, nullptr);
    return init && (c->init_block = ir_block_create(init)) != nullptr;
}

// Scans the whole input once per pass, in the order meta sections, module attribs, then symbols
// and functions mixed. Any failure ends the read with null at once.
ir_module *read_program(reader *r)
{
    if (!new_module(r) || !dict_init(&r->functions, r->pool))
        return nullptr;
    // The order matters: nodes and labels exist after pass 0, so pass 1 can connect blocks, and
    // pass 2 can add PHI inputs from nodes that came later in the text.
    for (r->pass = 0; r->pass < 3; ++r->pass) {
        r->pos = 0;
        r->line = 1;
        // Cleared with the position, or the duplicate check would refuse every section in pass 1.
        r->seen_sections = 0;
        r->current = nullptr;
        next(r);
        while (r->tok == IR_TOK_META)
            if (!read_section(r))
                return nullptr;
        if (r->tok == IR_TOK_ATTRIBS) {
            ir_meta_dict *meta;
            if (!read_attribs(r, &meta))
                return nullptr;
            if (r->pass == 0)
                r->c->module->meta = meta;
        }
        while (r->tok != IR_TOK_EOF) {
            // Anything that does not start with '@' goes to read_function, which reports it unless
            // it begins a definition. Both consume tokens or fail, so the loop ends.
            if (!(r->tok == IR_TOK_ATSTRING ? read_symbol(r) : read_function(r)))
                return nullptr;
        }
    }
    r->c->module->target = r->c->target;
    return r->c->module;
}

// Takes the place of a null free function, for callers whose allocator gives memory back as a
// whole.
void ir_read_free_noop(void *) {}

// Starts from all zeros, so fields not set here begin empty. The function dictionary is not ready
// yet; read_program sets it up.
void reader_init(reader *r, ir_context *c, const uint8_t *in, uint32_t length, uint32_t binary, mem_pool *pool,
                 ptr_map *node_ids)
{
    memset(r, 0, sizeof(*r));
    r->c = c;
    r->in = in;
    r->length = length;
    r->binary = binary;
    r->pool = pool;
    r->node_ids = node_ids;
    r->line = 1;
    // Empties the message, so text found there after the read belongs to this read.
    last_message[0] = 0;
}

} // namespace

// Reads an optional sign and a number in base 16 after 0x, base 8 after 0, else base 10, stopping
// at the first character that is no digit of the base. Values from 1 << 63 up keep their bits:
// sixteen hex digits f give -1.
int64_t ir_read_number(const char *text)
{
    const char *p = text;
    int negative = 0;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The leading 0 is left in place and read as a digit, so a lone 0 still gives 0.
        base = 8;
    }
    uint64_t value = 0;
    int overflow = 0;
    for (;; ++p) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9') digit = (uint32_t)(*p - '0');
        else if (*p >= 'a' && *p <= 'f') digit = (uint32_t)(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F') digit = (uint32_t)(*p - 'A' + 10);
        else break;
        if (digit >= base)
            break;
        // Asks whether value * base + digit would pass the 64-bit limit without computing it. In
        // base 16, fifteen f digits and one more still fit exactly; a seventeenth does not.
        if (value > (~0ull - digit) / base)
            overflow = 1;
        value = value * base + digit;
    }
    // The wrapped value is replaced by all ones, so the result does not depend on how far the
    // number ran over.
    if (overflow)
        value = ~0ull;
    return negative ? (int64_t)(0 - value) : (int64_t)value;
}

// Reads text or binary input into a new context and returns the context, with the module in
// c->module. On failure everything allocated here is released and null is returned.
ir_context *ir_read_module(const uint8_t *bytes, uint32_t length, mem_alloc_fn alloc, mem_free_fn free,
                           message_log *log)
{
    if (!bytes || length <= 3 || !alloc)
        return nullptr;
    if (!free)
        free = ir_read_free_noop;
    // These four bytes mark binary input and are skipped before scanning. Anything else is read as
    // text.
    uint32_t binary = length >= 4 && !memcmp(bytes, "BIR\x01", 4);
    // A separate root and pool for what the read needs only while it runs, so it can be released
    // without touching the context.
    mem_root scratch_root;
    mem_root_init(&scratch_root, alloc, free);
    mem_pool scratch;
    if (!pool_init(&scratch, 0, &scratch_root))
        return nullptr;
    // Comes straight from the allocator because the context contains its own pool. For the same
    // reason, it is freed after that pool has been released.
    ir_context *c = (ir_context *)alloc(sizeof(ir_context));
    if (!c) {
        pool_release(&scratch);
        return nullptr;
    }
    memset(c, 0, sizeof(*c));
    c->alloc = alloc;
    c->free = free;
    c->log = log;
    // The defaults are this backend, the vertex stage and hardware id 0; the meta sections of the
    // input may change them.
    c->backend = IR_BACKEND_GLES;
    mem_root_init(&c->root, alloc, free);
    c->pool = &c->pool_storage;
    if (!pool_init(c->pool, 0, &c->root)) {
        pool_release(&scratch);
        free(c);
        return nullptr;
    }
    compiler_options *options = compiler_options_create(c->pool);
    if (options)
        compiler_options_set_hw_id(options, 0);
    c->target = options ? ir_target_create(c->pool, IR_STAGE_VERTEX, options) : nullptr;
    reader r;
    reader_init(&r, c, bytes + (binary ? 4 : 0), length - (binary ? 4 : 0), binary, &scratch, nullptr);
    ir_module *m = c->target ? read_program(&r) : nullptr;
    // Released whether or not the read worked, so whatever the module keeps has to lie in c->pool
    // or have been copied there.
    pool_release(&scratch);
    // The root's failure flag is checked as well, so a module is not returned if the context's
    // memory root recorded a failure on the way.
    if (!m || c->root.failed) {
        pool_release(c->pool);
        free(c);
        return nullptr;
    }
    return c;
}

// Reads text into a context the caller already has, including its target. The context's pool also
// serves as scratch, so names and maps stay allocated until that pool goes. After a failure
// c->module may point at a partly built module.
ir_module *ir_read_string(ir_context *c, const char *text, ptr_map *node_ids)
{
    reader r;
    reader_init(&r, c, (const uint8_t *)text, (uint32_t)strlen(text), 0, c->pool, node_ids);
    return read_program(&r);
}

// Reads a whole file as text, from its start whatever the current position, so the stream must be
// seekable. The stream is left open for the caller.
ir_module *ir_read_file(ir_context *c, FILE *file, ptr_map *node_ids)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return nullptr;
    long size = ftell(file);
    // The reader keeps lengths in 32 bits, so a larger file is refused before the cast.
    if (size < 0 || size > 0x7fffffff || fseek(file, 0, SEEK_SET) != 0)
        return nullptr;
    // Token text points into this buffer during the read, so it is taken from the context's pool
    // and not freed here.
    uint8_t *bytes = (uint8_t *)pool_alloc(c->pool, (uint64_t)size + 1);
    if (!bytes || fread(bytes, 1, (size_t)size, file) != (size_t)size)
        return nullptr;
    reader r;
    reader_init(&r, c, bytes, (uint32_t)size, 0, c->pool, node_ids);
    return read_program(&r);
}

// Runs the scanner alone and stores the token numbers, unknown ones included, without the end
// token. Scanning uses neither context nor pools, so both can be null.
uint32_t ir_read_scan(const uint8_t *bytes, uint32_t length, uint32_t binary, uint32_t *tokens, uint32_t capacity)
{
    reader r;
    reader_init(&r, nullptr, bytes, length, binary, nullptr, nullptr);
    uint32_t count = 0;
    // The capacity is tested before the store. When the array is full the loop ends, so a result
    // equal to the capacity may mean that more tokens follow.
    for (next(&r); r.tok != IR_TOK_EOF && count < capacity; next(&r))
        tokens[count++] = r.tok;
    return count;
}

// Returns the calling thread's buffer, which the next read on that thread empties or overwrites;
// copy the text to keep it.
const char *ir_read_last_message()
{
    return last_message;
}
