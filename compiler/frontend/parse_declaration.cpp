// Declarations: qualifier sequences, type specifiers, structures, arrays,
// declarator lists, function prototypes, precision statements and the
// invariant and precise redeclarations.
#include <stdio.h>
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/lexer.h"
#include "frontend/message_kinds.h"
#include "frontend/parser.h"

namespace {

// The leading '<' cannot start an identifier in a shader. Code that sees it skips the scope lookup
// and insertion, so several nameless declarations do not collide.
const char kNoName[] = "<with no name>";

bool name_is(str_ref name, const char* text) {
  return strlen(text) == name.length && memcmp(text, name.text, name.length) == 0;
}

// These keywords can open an interface block, and apart from the block itself they can also end a
// standalone layout statement.
bool is_block_keyword(uint32_t k) {
  return k == TOK_IN || k == TOK_OUT || k == TOK_UNIFORM || k == TOK_BUFFER || k == TOK_PIXEL_LOCAL_EXT ||
         k == TOK_PIXEL_LOCAL_IN_EXT || k == TOK_PIXEL_LOCAL_OUT_EXT;
}

int popcount(uint32_t v) { return __builtin_popcount(v); }

// Collects a declaration's nodes: into the caller's list, or into a
// carrier that is unwrapped when it holds exactly one node.
struct node_sink {
  // Points at the caller's list when one was given, otherwise at a new carrier from the scratch
  // pool.
  ast_node* list;
  // True when the list is our own carrier, and so may be unwrapped by sink_result.
  bool own;
};

int sink_open(parser_state* p, node_sink* s, ast_node* list) {
  s->own = list == nullptr;
  s->list = list ? list : ast_new_statement_list(p->scratch);
  if (!s->list) return parser_out_of_memory(p);
  return 1;
}

int sink_add(parser_state* p, node_sink* s, ast_node* node) {
  if (!ast_node_append_child(p->log, s->list, node, p->scratch)) return parser_out_of_memory(p);
  return 1;
}

// Unwraps an own carrier that holds a single node. An own carrier with no node or several is
// returned itself, so a declaration that produces nothing still gives a non-null result and is not
// mistaken for a failure.
ast_node* sink_result(node_sink* s) {
  if (s->own && s->list->child_count == 1) return s->list->children[0];
  return s->list;
}

// Copies the name first because the message format needs zero-terminated text, while a str_ref is
// a pointer and a length. A failed copy returns 0 without printing the message.
int copy_error(parser_state* p, int32_t kind, const char* format, str_ref name) {
  char* copy = parser_copy_name(p, name.text, name.length);
  if (!copy) return 0;
  return parser_error(p, kind, format, copy);
}

// Reports at a stored position, for errors found after the parser has moved past the name, and
// returns 0 on each path.
int copy_error_at(parser_state* p, int32_t kind, int32_t position, const char* format, str_ref name) {
  char* copy = parser_copy_name(p, name.text, name.length);
  if (!copy) return 0;
  message_log_error(p->log, kind, position, format, copy);
  return 0;
}

// Accepts signed scalar types whose kind allows a default precision. `int` can pass, while `uint`
// fails on the unsigned test, `ivec2` on the vector size and a matrix on its column count.
uint32_t precision_of_type_kind_ok(const token_props& r) {
  return type_kind_allows_default_precision(uint32_t(r.type_kind)) && r.is_unsigned == 0 && r.vector_size == 1 &&
         r.columns == 0;
}

// Together these three tests cover the image kinds 42 to 59, each kind in exactly one of them.
// image_checks relies on that to pick one format range per image; a new image kind has to be added
// to one of the three.
bool image_kind_integer(uint32_t k) { return k == 43 || k == 46 || k == 49 || k == 53 || k == 54 || k == 58; }
bool image_kind_float(uint32_t k) { return k == 42 || k == 45 || k == 48 || k == 51 || k == 52 || k == 57; }
bool image_kind_unsigned(uint32_t k) { return k == 44 || k == 47 || k == 50 || k == 55 || k == 56 || k == 59; }

}  // namespace

// Tells names made up by the parser, such as the one for nameless declarations, from names written
// in a shader.
int symbol_name_is_internal(const ast_symbol* s) { return s->name_length > 0 && s->name[0] == '<'; }

// Reports a lack of memory itself, so callers just return on null without a message of their own.
ast_symbol* parser_new_variable(parser_state* p, str_ref name, ast_type* type, uint32_t state, uint32_t klass,
                                const qualifier_block* q, uint32_t builtin_id, int32_t position) {
  ast_symbol* s = ast_symbol_new_qualified_variable(p->pool, name.text, name.length, type, state, klass, q, builtin_id,
                                                    uint32_t(position));
  if (!s) parser_out_of_memory(p);
  return s;
}

int resolve_symbol(parser_state* p, ast_symbol** out, ast_symbol* found) {
  (void)p;
  // Built-in families are instantiated from the built-in function table once
  // it exists; until then the family symbol itself stands for the call.
  *out = found;
  return 1;
}

// ---------------------------------------------------------------------------
// look-ahead tests

static ast_symbol* type_symbol_named(parser_state* p, str_ref name) {
  ast_symbol* s = ast_scope_lookup(p->scope, name.text, uint32_t(name.length));
  return s && ast_symbol_kind(s) == SYMBOL_TYPE_NAME ? s : nullptr;
}

// Tests the next token without consuming it. A reserved word is reported here and gives 0, so a
// caller that continues after a 0 should look at `out_of_memory`. Identifiers count when they name
// a type in scope, so the answer depends on the declarations parsed so far.
int starts_type(parser_state* p) {
  str_ref text;
  uint32_t k = parser_peek(p, &text);
  if (token_is_reserved(p->lx, k)) {
    parser_reserved_check(p, k);
    return 0;
  }
  int32_t qc = p->props[k].qualifier_class;
  if (qc == QC_TYPE || qc == QC_INTERPOLATION || qc == QC_AUXILIARY || qc == QC_STORAGE || qc == QC_PRECISION)
    return 1;
  if (k == TOK_STRUCT) return 1;
  if (k == TOK_IDENTIFIER) return type_symbol_named(p, text) != nullptr;
  return 0;
}

int starts_declaration(parser_state* p) {
  uint32_t k = parser_peek(p, nullptr);
  if (k == TOK_PRECISION || k == TOK_INVARIANT || k == TOK_PRECISE) return 1;
  if (!starts_type(p)) return 0;
  // A type followed by a parenthesis is a constructor call such as `vec4(1.0)`, which belongs to
  // an expression and not to a declaration.
  return parser_peek2(p, nullptr) != TOK_LEFT_PAREN;
}

// ---------------------------------------------------------------------------
// type specifiers

int parse_precision_qualifier(parser_state* p, uint32_t* out) {
  // Consumes one token and returns its precision value. The caller must have checked that the
  // token is a precision qualifier, since the value is taken from the property table without
  // testing the class.
  str_ref text;
  uint32_t k = parser_peek(p, &text);
  if (!parser_reserved_check(p, k)) return 0;
  uint32_t ext = token_extension(p->lx, k);
  if (ext) {
    char* word = parser_copy_name(p, text.text, text.length);
    if (!word) return 0;
    extension_warn_use(p->ext, "Extension '%s' used, qualifier '%s' referred\n", ext, word, nullptr, p->position);
  }
  *out = uint32_t(p->props[k].value);
  parser_next(p, nullptr);
  return 1;
}

int parse_type_keyword(parser_state* p, ast_type* type) {
  str_ref text;
  uint32_t k = parser_peek(p, &text);
  const token_props& r = p->props[k];
  // The offending token is consumed before the message, which moves the parser past it. End of
  // input has no text to copy, so its token name is printed instead.
  if (r.qualifier_class != QC_TYPE) {
    parser_next(p, nullptr);
    if (k == TOK_EOF) return parser_error(p, MSG_L0001, "Typename expected, found '%s'\n", token_name(k));
    return copy_error(p, MSG_L0001, "Typename expected, found '%s'\n", text);
  }
  if (!parser_reserved_check(p, k)) return 0;
  uint32_t ext = token_extension(p->lx, k);
  // A type keyword of a disabled extension is left unread and the type keeps its unknown kind. The
  // caller's check for a name then meets the keyword and reports it.
  if (ext && extension_enabled(p->ext, ext) == EXTENSION_DISABLED) return 1;
  parser_next(p, nullptr);
  type->kind = uint32_t(r.type_kind);
  type->dims.vector_size = uint8_t(r.vector_size);
  type->is_unsigned = r.is_unsigned;
  // A matrix is stored as a count of column vectors. With 3 columns and a vector size of 2 in the
  // table, the element becomes a two-lane float vector, the count 3, and the matrix's own vector
  // size is set back to 0.
  if (r.columns) {
    ast_type* column = ast_type_new_basic(p->scratch, TYPE_FLOAT, uint32_t(r.vector_size), 0, 0);
    if (!column) return parser_out_of_memory(p);
    type->kind = TYPE_MATRIX;
    type->element = column;
    type->dims.count = uint32_t(r.columns);
    type->dims.vector_size = 0;
  }
  return 1;
}

// Fills `type` from a struct type named by an identifier. A token that starts no type is consumed
// and reported, and the function still returns 1 unless memory ran out, so the type stays unknown
// and parsing continues.
int parse_struct_type_name(parser_state* p, ast_type* type) {
  str_ref text;
  if (!starts_type(p)) {
    if (p->log->out_of_memory) return 0;
    parser_next(p, &text);
    copy_error(p, MSG_L0001, "Typename expected, found '%s'\n", text);
    return p->log->out_of_memory ? 0 : 1;
  }
  uint32_t k = parser_next(p, &text);
  if (k != TOK_IDENTIFIER)
    return parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
  ast_symbol* s = type_symbol_named(p, text);
  if (!s) return 0;
  s->descriptor = uint16_t(s->descriptor | SYMBOL_USED);
  // The whole-type copy overwrites `access`, where mode_checks has already stored the memory
  // qualifiers of this declaration. They are saved here and merged back afterwards.
  uint8_t access = type->access;
  *type = *s->type;
  type->access = uint8_t(type->access | access);
  // The new type gets its own chain of members, so relinking or changing one here leaves the
  // definition alone. The member types are still shared, and each copy keeps the index and owner
  // of the original.
  ast_member** tail = &type->members;
  for (ast_member* m = s->type->members; m; m = m->next) {
    ast_member* copy = static_cast<ast_member*>(pool_alloc(p->scratch, sizeof(ast_member)));
    if (!copy) return parser_out_of_memory(p);
    *copy = *m;
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return 1;
}

// Reads zero or more bracket pairs and wraps `element` in one unresolved array per pair. Without
// brackets the element itself comes back, and null means that an error has been reported.
ast_type* parse_array_suffixes(parser_state* p, ast_type* element) {
  enum { MAX_INLINE = 8 };
  ast_node* inline_sizes[MAX_INLINE];
  ast_node** sizes = inline_sizes;
  uint32_t count = 0, capacity = MAX_INLINE;
  while (parser_peek(p, nullptr) == TOK_LEFT_BRACKET) {
    parser_next(p, nullptr);
    // Empty brackets leave the size null. Such a level gets no TYPE_FLAG_SIZED below, and this is
    // how an unsized array is recognized later.
    ast_node* size = nullptr;
    if (parser_peek(p, nullptr) != TOK_RIGHT_BRACKET) {
      size = parse_expression(p, EXPR_MODE_PLAIN, TOK_RIGHT_BRACKET);
      if (!size) return nullptr;
    }
    if (!parser_expect(p, TOK_RIGHT_BRACKET)) return nullptr;
    if (count == capacity) {
      // Dimensions beyond the inline room go to the scratch pool, so a
      // long suffix cannot overrun a fixed buffer.
      ast_node** grown = static_cast<ast_node**>(pool_alloc(p->scratch, sizeof(ast_node*) * capacity * 2));
      if (!grown) {
        parser_out_of_memory(p);
        return nullptr;
      }
      memcpy(grown, sizes, sizeof(ast_node*) * count);
      sizes = grown;
      capacity *= 2;
    }
    sizes[count++] = size;
  }
  ast_type* t = element;
  // Wrapping runs from the last bracket to the first so that the first becomes the outermost
  // level. For `float a[2][3]` the sizes are {2, 3}: the loop first builds an array of 3 floats,
  // then an array of 2 of those.
  for (uint32_t i = count; i-- > 0;) {
    t = ast_type_new_unresolved_array(p->scratch, t, sizes[i]);
    if (!t) {
      parser_out_of_memory(p);
      return nullptr;
    }
    if (sizes[i]) t->parse_flags |= TYPE_FLAG_SIZED;
  }
  return t;
}

static bool type_is_array(const ast_type* t) {
  return t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY);
}

// ---------------------------------------------------------------------------
// structures and member lists

static ast_type* parse_struct_definition(parser_state* p, uint32_t mode, ast_type* type) {
  // Type syntax inside a block is refused before anything is consumed; the null result makes
  // parse_qualified_type fail.
  if (mode == MODE_BLOCK_MEMBER) {
    parser_error(p, MSG_L0001, "Structure definition is not allowed inside an interface block\n");
    return nullptr;
  }
  parser_next(p, nullptr);
  if (p->in_struct_definition) parser_error(p, MSG_L0001, "Embedded structure definition is not allowed\n");
  // Member lists lead back here through parse_qualified_type, so this limit bounds the recursion
  // on deeply nested input. The embedded definition just reported still goes on, which is why a
  // depth can build up at all.
  if (p->struct_depth >= PARSER_MAX_STRUCT_DEPTH) {
    parser_error(p, MSG_F0003, "Structure definitions nested too deeply. Maximum allowed depth is %u\n",
                 unsigned(PARSER_MAX_STRUCT_DEPTH));
    return nullptr;
  }
  str_ref name = {nullptr, 0};
  int32_t name_position = p->position;
  if (parser_peek(p, nullptr) == TOK_IDENTIFIER) {
    parser_next(p, &name);
    name_position = p->position;
    is_legal_identifier(p, name.text, uint32_t(name.length));
    if (p->log->out_of_memory) return nullptr;
  }
  if (!parser_expect(p, TOK_LEFT_BRACE)) return nullptr;
  type->kind = TYPE_STRUCT;
  type->struct_name = name.text ? name.text : "";
  // For a struct this field holds the length of its name, not a precision.
  // parse_external_declaration reads it back to print the name, so both places must agree.
  type->precision = int32_t(name.length);
  type->identity = uint64_t(uintptr_t(type));
  type->declared_in = p->scope;
  // The previous value is put back after the members, and not plain 0, since an embedded
  // definition returns into an outer one that is still open.
  int32_t saved = p->in_struct_definition;
  p->in_struct_definition = 1;
  ++p->struct_depth;
  ast_member* members = nullptr;
  int ok = parse_member_list(p, MODE_STRUCT_MEMBER, type, &members, nullptr);
  // Depth and flag are restored before the result is tested, so a failed member list leaves them
  // as they were on entry.
  --p->struct_depth;
  p->in_struct_definition = saved;
  if (!ok) return nullptr;
  if (!parser_expect(p, TOK_RIGHT_BRACE)) return nullptr;
  type->members = members;
  if (!members) {
    copy_error(p, MSG_L0001, "Struct '%s' has no members\n", name.text ? name : str_ref{"", 0});
    if (p->log->out_of_memory) return nullptr;
  }
  // The name enters the scope after the closing brace, so a struct cannot use itself as a member
  // type. A struct without a name gets no symbol.
  if (name.text) {
    // A clash in the same scope is reported and the first declaration is kept; the new type is
    // still returned and usable for the declarators that follow. A clash with an outer scope gives
    // a warning and the new name hides the old one.
    if (ast_scope_lookup_local(p->scope, name.text, uint32_t(name.length))) {
      copy_error_at(p, MSG_S0024, name_position, "Symbol '%s' redeclared\n", name);
      if (p->log->out_of_memory) return nullptr;
    } else {
      if (ast_scope_lookup(p->scope, name.text, uint32_t(name.length))) {
        char* copy = parser_copy_name(p, name.text, name.length);
        if (!copy) return nullptr;
        message_log_warning(p->log, MSG_S0024, name_position, "Symbol '%s' hides declaration in the outer scope\n",
                            copy);
      }
      ast_symbol* s = ast_symbol_new_type_name(p->pool, name.text, name.length, type, uint32_t(name_position));
      if (!s || !ast_scope_insert(p->scope, name.text, uint32_t(name.length), s)) {
        parser_out_of_memory(p);
        return nullptr;
      }
    }
  }
  return type;
}

// Reads members up to the closing brace, which is left for the caller to consume. `block` carries
// the qualifiers that block members start from and is null for a struct. On failure `out` may
// already hold the members read so far.
int parse_member_list(parser_state* p, uint32_t mode, ast_type* owner, ast_member** out, const qualifier_block* block) {
  *out = nullptr;
  ast_member** tail = out;
  ast_member* last = nullptr;
  uint32_t index = 0;
  // Members of gl_PerVertex have reserved names that the identifier check is there to refuse, so
  // the check is skipped for them. The caller must have set the block name before this call.
  bool per_vertex = owner && owner->block_name && owner->block_name_length == 12 &&
                    memcmp(owner->block_name, "gl_PerVertex", 12) == 0;
  while (parser_peek(p, nullptr) != TOK_RIGHT_BRACE) {
    // Without this test an unclosed list would reach the type parser at the end of input; here the
    // missing brace is named instead.
    if (parser_peek(p, nullptr) == TOK_EOF)
      return parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_RIGHT_BRACE),
                          token_name(TOK_EOF));
    qualifier_block q;
    memset(&q, 0, sizeof(q));
    layout_qualifiers_reset(&q);
    // The block's settings are copied first so that a member's own qualifiers can replace them.
    // Storage is treated differently: parse_qualified_type takes it out at its start, and
    // mode_checks merges it back after checking the member's own words.
    if (block) {
      qual_set(&q, QF_PACKING, qual_get(block, QF_PACKING));
      qual_set(&q, QF_MATRIX_ORDER, qual_get(block, QF_MATRIX_ORDER));
      qual_set(&q, QF_PIXEL_FORMAT, qual_get(block, QF_PIXEL_FORMAT));
      qual_set(&q, QF_STORAGE, qual_get(block, QF_STORAGE));
      qual_set(&q, QF_MEMORY, qual_get(block, QF_MEMORY));
      qual_set(&q, QF_AUXILIARY, qual_get(block, QF_AUXILIARY));
    }
    ast_type* type = parse_qualified_type(p, mode, &q);
    if (!type) return 0;
    for (;;) {
      str_ref name;
      uint32_t k = parser_peek(p, &name);
      if (k != TOK_IDENTIFIER)
        return parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER),
                            token_name(k));
      parser_next(p, nullptr);
      int32_t position = p->position;
      if (!per_vertex) {
        is_legal_identifier(p, name.text, uint32_t(name.length));
        if (p->log->out_of_memory) return 0;
      }
      // All names of one line share the base type, so a suffix wraps it for a single name: in
      // `float a[2], b;` the member b is still a plain float.
      ast_type* member_type = type;
      if (parser_peek(p, nullptr) == TOK_LEFT_BRACKET) {
        member_type = parse_array_suffixes(p, type);
        if (!member_type) return 0;
      }
      for (ast_member* m = *out; m; m = m->next) {
        if (m->name_length == name.length && memcmp(m->name, name.text, name.length) == 0)
          return copy_error(p, MSG_S0024,
                            mode == MODE_BLOCK_MEMBER ? "Duplicate interface block member '%s'\n"
                                                      : "Duplicate struct member '%s'\n",
                            name);
      }
      counted_name cn = {name.text, name.length};
      ast_member* m = ast_member_new(p->scratch, member_type, &cn, owner, uint32_t(position), &q);
      if (!m) return parser_out_of_memory(p);
      // Indices run over the whole list and not per line: `float a, b; vec2 c;` gives 0, 1 and 2.
      m->index = index++;
      *tail = m;
      tail = &m->next;
      last = m;
      if (parser_peek(p, nullptr) != TOK_COMMA) break;
      parser_next(p, nullptr);
    }
    if (!parser_expect(p, TOK_SEMICOLON)) return 0;
  }
  // In a buffer block, kind 2, a trailing array is marked as the last member. The type is copied
  // before it is flagged because it can be shared: in `float[] a, b;` both members point to one
  // type object, and a must not get the mark.
  if (last && owner && owner->kind == TYPE_INTERFACE_BLOCK && owner->block_kind == 2 && type_is_array(last->type)) {
    ast_type* copy = ast_type_copy(p->scratch, last->type);
    if (!copy) return parser_out_of_memory(p);
    copy->parse_flags |= TYPE_FLAG_LAST_MEMBER;
    last->type = copy;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// qualifier sequence

static int block_checks(parser_state* p, uint32_t k, uint32_t mode, const qualifier_block* q, uint32_t flags,
                        str_ref keyword) {
  // Tests what was written before the block keyword, which has not been consumed yet: the storage
  // words in `q` and the layout flags. It returns 1 when the block may go on and 0 after a
  // message.
  bool pixel = k == TOK_PIXEL_LOCAL_EXT || k == TOK_PIXEL_LOCAL_IN_EXT || k == TOK_PIXEL_LOCAL_OUT_EXT;
  if (mode == MODE_BLOCK_MEMBER) return parser_error(p, MSG_L0001, "Embedded interface block declaration is not allowed\n");
  if (popcount(qual_get(q, QF_STORAGE)) > 0)
    return parser_error(p, MSG_L0001, "Multiple interface block qualifiers specified\n");
  if (flags & LF_EARLY_FRAGMENT_TESTS)
    return parser_error(p, MSG_L0001, "Interface blocks cannot have 'early_fragment_tests' qualifier\n");
  if (flags & LF_BLEND) return parser_error(p, MSG_L0001, "Interface blocks cannot have blend qualifiers\n");
  if (flags & (LF_PRIMITIVE_MODE | LF_INPUT_PRIMITIVE | LF_OUTPUT_PRIMITIVE))
    return parser_error(p, MSG_L0001, "Interface blocks cannot have primitive mode qualifiers\n");
  if (flags & LF_VERTEX_SPACING)
    return parser_error(p, MSG_L0001, "Interface blocks cannot have vertex spacing qualifiers\n");
  if (flags & LF_ORDERING) return parser_error(p, MSG_L0001, "Interface blocks cannot have ordering qualifiers\n");
  if (flags & LF_POINT_MODE) return parser_error(p, MSG_L0001, "Interface blocks cannot have 'point_mode' qualifier\n");
  if (flags & LF_NUM_VIEWS) return parser_error(p, MSG_L0001, "Interface blocks cannot have 'num_views' qualifier\n");
  // Pixel-local blocks leave early because pixel format qualifiers are legal for them, while the
  // next check refuses those for the other block kinds.
  if (pixel) {
    if (flags & LF_IMAGE_FORMAT)
      return parser_error(p, MSG_S0060, "Image format layout qualifiers are illegal for local storage blocks\n");
    if (flags & LF_LOCATION) return parser_error(p, MSG_S0060, "Local storage blocks cannot have 'location' qualifier\n");
    return 1;
  }
  if (flags & (LF_PIXEL_FORMAT | LF_IMAGE_FORMAT | LF_SHARED_FORMAT))
    return parser_error(p, MSG_S0060, "Format qualifiers are illegal for this type of interface block\n");
  if (k == TOK_UNIFORM && (flags & LF_LOCATION))
    return parser_error(p, MSG_L0001, "Uniform blocks cannot have 'location' qualifier\n");
  if (k == TOK_BUFFER && (flags & LF_LOCATION))
    return parser_error(p, MSG_L0001, "Storage blocks cannot have 'location' qualifier\n");
  if (k == TOK_IN || k == TOK_OUT) {
    // Input and output blocks depend on an extension. When it is off, the keyword is reported as
    // invalid; when it is on, extension_warn_use is told about the use.
    if (extension_enabled(p->ext, EXT_OES_SHADER_IO_BLOCKS) == EXTENSION_DISABLED)
      return copy_error(p, MSG_L0001, "Invalid qualifier '%s' for interface block\n", keyword);
    if (flags & (LF_PACKING | LF_MATRIX_ORDER | LF_BINDING))
      return parser_error(p, MSG_L0001, "Uniform/buffer storage qualifiers are not allowed for input/output blocks\n");
    char* word = parser_copy_name(p, keyword.text, keyword.length);
    if (!word) return 0;
    extension_warn_use(p->ext, "Extension '%s' used, '%s' interface block declared\n", EXT_OES_SHADER_IO_BLOCKS, word,
                       nullptr, p->position);
  }
  return 1;
}

// Decides whether a storage keyword opens a block or an ordinary declaration. In `uniform Light
// l;` with Light a struct of the same scope, the name resolves to a type that is not a block, so
// this is a variable. An unknown name means that a new block follows.
static bool starts_interface_block(parser_state* p, uint32_t k) {
  if (p->version < LANGUAGE_ESSL300 || !is_block_keyword(k)) return false;
  str_ref name;
  if (parser_peek2(p, &name) != TOK_IDENTIFIER) return false;
  ast_symbol* s = ast_scope_lookup_local(p->scope, name.text, uint32_t(name.length));
  // A built-in block variable such as "gl_PerVertex" names its block type
  // too, so that the block can be redeclared.
  return !s || (s->type && s->type->kind == TYPE_INTERFACE_BLOCK);
}

// Checks that the qualifiers fit the place of the declaration, then normalizes them. It runs
// before the type keyword is read, so rules that depend on the type are left to image_checks.
// `inherited` is the storage of the enclosing block, or 0.
static int mode_checks(parser_state* p, uint32_t mode, qualifier_block* q, uint32_t flags, uint32_t inherited,
                       ast_type* type) {
  uint32_t storage = qual_get(q, QF_STORAGE);
  uint32_t aux = qual_get(q, QF_AUXILIARY);
  bool global = p->scope == p->global_scope;
  if (mode != MODE_PARAMETER) {
    if (p->version == LANGUAGE_ESSL100 && (storage & (STORAGE_IN | STORAGE_OUT | STORAGE_INOUT)))
      return parser_error(p, MSG_L0001, "Storage qualifier not allowed\n");
    if (storage & STORAGE_INOUT)
      return parser_error(p, MSG_L0001, "Parameter qualifier only allowed in parameter declarations\n");
  } else {
    const uint32_t allowed = STORAGE_CONST | STORAGE_ATTRIBUTE | STORAGE_VARYING | STORAGE_UNIFORM | STORAGE_IN |
                             STORAGE_OUT | STORAGE_INOUT;
    if (storage & ~allowed) return parser_error(p, MSG_L0001, "Storage qualifier not allowed in parameter declaration\n");
    if (aux == 1) return parser_error(p, MSG_L0001, "Qualifier 'centroid' not allowed in parameter declaration\n");
    if (qual_invariant(q))
      return parser_error(p, MSG_L0001, "Qualifier 'invariant' not allowed in parameter declaration\n");
    if (aux == 2) return parser_error(p, MSG_L0001, "Qualifier 'patch' not allowed in parameter declaration\n");
    if (aux == 3) return parser_error(p, MSG_L0001, "Qualifier 'sample' not allowed in parameter declaration\n");
  }
  // A parameter may combine `const` with one more word, so `const in float x` counts as one
  // qualifier. Elsewhere `const` is counted too, and `const in` is refused.
  uint32_t counted = mode == MODE_PARAMETER ? storage & ~STORAGE_CONST : storage;
  if (popcount(counted) >= 2) return parser_error(p, MSG_L0001, "Multiple variable qualifiers specified\n");
  if (mode == MODE_BLOCK_MEMBER && (storage & ~(STORAGE_IN | STORAGE_OUT | STORAGE_UNIFORM | STORAGE_BUFFER)))
    return parser_error(p, MSG_L0001, "Illegal qualifier for an interface block member\n");
  if (mode == MODE_DECLARATION) {
    if (global) {
      if (storage & STORAGE_BUFFER)
        return parser_error(p, MSG_L0001, "Buffer variable declared outside buffer storage block\n");
    } else {
      if (storage & STORAGE_ATTRIBUTE) return parser_error(p, MSG_S0045, "Attribute declared inside a function\n");
      if (storage & STORAGE_IN) return parser_error(p, MSG_S0045, "Input variable declared inside a function\n");
      if (storage & STORAGE_UNIFORM) return parser_error(p, MSG_S0046, "Uniform variable declared inside a function\n");
      if (storage & STORAGE_BUFFER) return parser_error(p, MSG_S0046, "Buffer variable declared inside a function\n");
      if (storage & STORAGE_VARYING) return parser_error(p, MSG_S0047, "Varying declared inside a function\n");
      if (storage & STORAGE_OUT) return parser_error(p, MSG_S0047, "Output variable declared inside a function\n");
    }
  }
  if (flags & LF_EARLY_FRAGMENT_TESTS)
    return parser_error(p, MSG_S0060,
                        "'early_fragment_tests' layout qualifier is only allowed for standalone interface qualifier 'in'\n");
  if (flags & (LF_PRIMITIVE_MODE | LF_INPUT_PRIMITIVE | LF_OUTPUT_PRIMITIVE))
    return parser_error(p, MSG_S0060,
                        "Primitive mode layout qualifiers are only allowed for standalone interface qualifier 'in'\n");
  if (flags & LF_VERTEX_SPACING)
    return parser_error(p, MSG_S0060,
                        "Vertex spacing layout qualifiers are only allowed for standalone interface qualifier 'in'\n");
  if (flags & LF_ORDERING)
    return parser_error(p, MSG_S0060,
                        "Ordering layout qualifiers are only allowed for standalone interface qualifier 'in'\n");
  if (flags & LF_POINT_MODE)
    return parser_error(p, MSG_S0060,
                        "'point_mode' layout qualifier is only allowed for standalone interface qualifier 'in'\n");
  if (flags & LF_BLEND)
    return parser_error(p, MSG_S0060,
                        "Blend support layout qualifier is only allowed for standalone interface qualifier 'out'\n");
  if (flags & LF_NUM_VIEWS)
    return parser_error(p, MSG_S0060,
                        "'num_views' layout qualifier is only allowed for standalone interface qualifier 'in'\n");
  if ((flags & LF_LOCATION) && (storage & STORAGE_BUFFER))
    return parser_error(p, MSG_L0001, "Unexpected location qualifier for storage buffer\n");
  if ((flags & (LF_PACKING | LF_MATRIX_ORDER | LF_BINDING)) && (storage & (STORAGE_IN | STORAGE_OUT)))
    return parser_error(p, MSG_L0001, "Unexpected qualifier on input/output variable\n");
  if (mode == MODE_STRUCT_MEMBER) {
    if (flags & ~(LF_BINDING | LF_IMAGE_FORMAT | LF_SHARED_FORMAT))
      return parser_error(p, MSG_L0001, "Unexpected layout qualifier on struct member\n");
    if (storage) return parser_error(p, MSG_L0001, "Unexpected storage qualifier for struct member\n");
  } else if (mode != MODE_BLOCK_MEMBER) {
    if (flags && !(storage & (STORAGE_UNIFORM | STORAGE_IN | STORAGE_OUT | STORAGE_BUFFER)))
      return parser_error(p, MSG_L0001, "Unexpected layout qualifier on non-interface variable\n");
  }
  // The inherited storage counts here, so `centroid vec2 uv;` is accepted inside an `in` block
  // although the member itself names no storage. The table is indexed by the auxiliary value,
  // whose entry 0 is never reached because of the test on `aux`.
  if (aux && !((storage | inherited) & (STORAGE_IN | STORAGE_OUT))) {
    static const char* const kAux[] = {nullptr, "'centroid' qualifier can be used only with 'in' and 'out' qualifiers\n",
                                       "'patch' qualifier can be used only with 'in' and 'out' qualifiers\n",
                                       "'sample' qualifier can be used only with 'in' and 'out' qualifiers\n"};
    return parser_error(p, MSG_L0001, "%s", kAux[aux]);
  }
  if (mode == MODE_BLOCK_MEMBER) {
    if (flags & (LF_PACKING | LF_BINDING))
      return parser_error(p, MSG_L0001, "Unexpected layout qualifier for an interface block member\n");
    // From here on the storage includes that of the block, so the location and format checks below
    // see where the member really lives.
    storage |= inherited;
    qual_set(q, QF_STORAGE, storage);
    if ((flags & LF_LOCATION) && !(storage & (STORAGE_IN | STORAGE_OUT)))
      return parser_error(p, MSG_L0001, "Unexpected 'location' qualifier for an interface block member\n");
    if (flags & (LF_PIXEL_FORMAT | LF_IMAGE_FORMAT | LF_SHARED_FORMAT)) {
      if (storage & STORAGE_UNIFORM)
        return parser_error(p, MSG_S0060, "Format qualifiers are not allowed for uniform block members\n");
      if (storage & STORAGE_BUFFER)
        return parser_error(p, MSG_S0060, "Format qualifiers are not allowed for storage block members\n");
      if (storage & (STORAGE_IN | STORAGE_OUT))
        return parser_error(p, MSG_S0060, "Format qualifiers are not allowed for io block members\n");
    }
  }
  if (mode == MODE_PARAMETER) {
    // The constant mark moves into the type's access bits. parse_struct_type_name later merges
    // those bits back, so the mark survives for struct parameters.
    if (storage & STORAGE_CONST) type->access = uint8_t(type->access | TYPE_ACCESS_CONST);
    // Turns the storage words into a direction: 1 for in, which is also the default, 2 for out and
    // 3 for inout. The words are then removed, so `out vec3 n` ends with direction 2 and no
    // storage.
    q->direction = (storage & STORAGE_OUT) ? 2 : (storage & STORAGE_INOUT) ? 3 : 1;
    storage &= ~(STORAGE_IN | STORAGE_OUT | STORAGE_INOUT);
    qual_set(q, QF_STORAGE, storage);
  }
  type->access = uint8_t(type->access | qual_get(q, QF_MEMORY));
  // parse_qualified_type cleared the storage field on entry, so a declaration that named none gets
  // the inherited value back here.
  if (!qual_get(q, QF_STORAGE)) qual_set(q, QF_STORAGE, inherited);
  return 1;
}

// Makes the checks that need the finished type, using the base kind so that the type inside an
// array or a struct lookup is judged. The flags come by pointer because a shared format is
// resolved here.
static int image_checks(parser_state* p, uint32_t mode, qualifier_block* q, uint32_t* flags, ast_type* type) {
  uint32_t kind = ast_type_base_kind(type);
  bool image = type_kind_is_image(kind);
  if (image && p->duplicate_image_format) return parser_error(p, MSG_S0060, "Duplicate image format qualifier\n");
  // A format name that is valid for both images and pixel-local storage can be classed once the
  // type is known. This has to come before the tests of the two specific flags.
  if (*flags & LF_SHARED_FORMAT) *flags |= image ? LF_IMAGE_FORMAT : LF_PIXEL_FORMAT;
  if ((*flags & LF_IMAGE_FORMAT) && !image)
    return parser_error(p, MSG_S0060, "Image format qualifiers can't be used for non-image types\n");
  if (image && (*flags & ~(LF_LOCATION | LF_BINDING | LF_IMAGE_FORMAT | LF_SHARED_FORMAT)))
    return parser_error(p, MSG_S0060, "Invalid layout qualifier for image type\n");
  if (mode != MODE_BLOCK_MEMBER && (*flags & (LF_PACKING | LF_MATRIX_ORDER | LF_PIXEL_FORMAT)) &&
      type->kind != TYPE_INTERFACE_BLOCK)
    parser_error(p, MSG_S0060, "Interface block layout qualifiers can't be used for non-block declarations\n");
  uint32_t precision = qual_get(q, QF_PRECISION);
  if (kind == TYPE_BOOL && precision)
    return parser_error(p, MSG_S0028, "Boolean variable can't have a precision qualifier\n");
  if (kind == TYPE_ATOMIC_UINT && precision && precision != PRECISION_HIGHP)
    return parser_error(p, MSG_S0028, "'atomic_uint' type requires 'highp' precision qualifier.\n");
  if (mode == MODE_STRUCT_MEMBER && (*flags & LF_BINDING) && !image && !type_kind_is_sampler(kind))
    return parser_error(p, MSG_L0001,
                        "Inside structures, 'binding' qualifier can be used only for samplers and image variables.\n");
  bool uniform = (qual_get(q, QF_STORAGE) & STORAGE_UNIFORM) != 0;
  // A format is required for image uniforms and for images in structs. Image parameters are not
  // covered by this branch, so they may leave it out.
  if (image && (mode == MODE_STRUCT_MEMBER || (mode == MODE_DECLARATION && uniform))) {
    uint32_t format = qual_get(q, QF_IMAGE_FORMAT);
    if (!format) return parser_error(p, MSG_S0001, "Image must specify a format layout qualifier.\n");
    // Each group of image kinds has its own format range: 6 to 9 for integer, 1 to 5 for floating
    // point and 10 to 13 for unsigned. Format 7 on a floating-point image is therefore refused.
    if (image_kind_integer(kind) && (format < 6 || format > 9))
      return parser_error(p, MSG_S0060, "Invalid format qualifier used with integer image type\n");
    if (image_kind_float(kind) && (format < 1 || format > 5))
      return parser_error(p, MSG_S0060, "Invalid format qualifier used with floating-point image type\n");
    if (image_kind_unsigned(kind) && (format < 10 || format > 13))
      return parser_error(p, MSG_S0060, "Invalid format qualifier used with unsigned integer image type\n");
    uint32_t memory = qual_get(q, QF_MEMORY);
    // One of the two memory bits is needed unless the format is 3, 8 or 12, one from each of the
    // three ranges above.
    if (!(memory & (16 | 32)) && format != 3 && format != 8 && format != 12)
      return parser_error(p, MSG_S0001, "Image has to be qualified as 'readonly', 'writeonly' or both.\n");
  }
  return 1;
}

// Reads qualifiers in a loop, checks them against `mode`, then reads the type and checks both
// together. The caller passes `q` reset, apart from anything to be inherited, and gets null once
// an error has been reported. `layout_flags` is left set for later readers.
ast_type* parse_qualified_type(parser_state* p, uint32_t mode, qualifier_block* q) {
  ast_type* type = ast_type_alloc(p->scratch);
  if (!type) {
    parser_out_of_memory(p);
    return nullptr;
  }
  type->kind = TYPE_UNKNOWN;
  type->dims.vector_size = 1;
  // The incoming storage is set aside so that the duplicate tests below see just the words written
  // in this declaration.
  uint32_t inherited = qual_get(q, QF_STORAGE);
  qual_set(q, QF_STORAGE, 0);
  uint32_t flags = 0;
  int32_t last_class = 0;
  bool invariant_seen = false, precise_seen = false, interpolation_seen = false, precision_seen = false;
  uint32_t block_keyword = 0;
  for (;;) {
    str_ref text;
    uint32_t k = parser_peek(p, &text);
    int32_t qc = p->props[k].qualifier_class;
    // Qualifier classes form one contiguous range from QC_INVARIANT to QC_MEMORY, and the first
    // token outside it ends the loop. A new class has to fall inside that range to be read here.
    if (qc < QC_INVARIANT || qc > QC_MEMORY) break;
    if (!parser_reserved_check(p, k)) return nullptr;
    if (qc == QC_STORAGE && starts_interface_block(p, k)) {
      if (!block_checks(p, k, mode, q, flags, text)) return nullptr;
      if (k == TOK_PIXEL_LOCAL_EXT || k == TOK_PIXEL_LOCAL_IN_EXT || k == TOK_PIXEL_LOCAL_OUT_EXT) {
        // The default format applies when the layout list named none. The index is the distance
        // from TOK_PIXEL_LOCAL_EXT, so the three pixel-local tokens must stay consecutive with
        // that one first.
        if (!(flags & (LF_PIXEL_FORMAT | LF_SHARED_FORMAT)))
          qual_set(q, QF_PIXEL_FORMAT, uint32_t(p->pixel_local_format[k - TOK_PIXEL_LOCAL_EXT]));
      }
      block_keyword = k;
      break;
    }
    // Before ESSL 3.10 the classes may not go down from one qualifier to the next, so the numeric
    // order of the class values is part of the grammar. Equal classes pass, which lets two storage
    // words such as `const in` follow each other.
    if (p->version < LANGUAGE_ESSL310 && qc < last_class) {
      parser_error(p, MSG_L0001,
                   "Qualifiers specified in incorrect order or the qualifier is not allowed for the specified type\n");
      return nullptr;
    }
    last_class = qc;
    uint32_t ext = token_extension(p->lx, k);
    // Precision words are left out because parse_precision_qualifier gives its own extension
    // warning, and the use would be reported twice.
    if (ext && qc != QC_PRECISION) {
      char* word = parser_copy_name(p, text.text, text.length);
      if (!word) return nullptr;
      extension_warn_use(p->ext, "Extension '%s' used, qualifier '%s' referred\n", ext, word, nullptr, p->position);
    }
    int32_t value = p->props[k].value;
    switch (qc) {
      case QC_INVARIANT:
        parser_next(p, nullptr);
        if (invariant_seen) parser_error(p, MSG_L0001, "invariant qualifier specified twice\n");
        invariant_seen = true;
        // Invariant is refused as soon as it appears inside a function, while a mere repetition at
        // global scope is reported and reading continues.
        if (p->scope != p->global_scope) {
          parser_error(p, MSG_S0035, "All uses of invariant must be at global scope\n");
          return nullptr;
        }
        q->word |= QUAL_INVARIANT;
        break;
      case QC_PRECISE:
        parser_next(p, nullptr);
        if (precise_seen) parser_error(p, MSG_L0001, "precise qualifier specified twice\n");
        precise_seen = true;
        q->word |= QUAL_PRECISE;
        break;
      case QC_INTERPOLATION:
        parser_next(p, nullptr);
        if (interpolation_seen) {
          parser_error(p, MSG_L0001, "Interpolation qualifier specified twice\n");
          return nullptr;
        }
        interpolation_seen = true;
        qual_set(q, QF_INTERPOLATION, uint32_t(value));
        break;
      case QC_LAYOUT:
        parser_next(p, nullptr);
        if (!parser_expect(p, TOK_LEFT_PAREN)) return nullptr;
        flags = 0;
        if (!parse_layout_qualifiers(p, q, &flags)) return nullptr;
        if (!parser_expect(p, TOK_RIGHT_PAREN)) return nullptr;
        break;
      case QC_AUXILIARY:
        parser_next(p, nullptr);
        if (qual_get(q, QF_AUXILIARY)) {
          parser_error(p, MSG_L0001, "Storage qualifier specified twice\n");
          return nullptr;
        }
        qual_set(q, QF_AUXILIARY, uint32_t(value));
        break;
      case QC_STORAGE: {
        parser_next(p, nullptr);
        if (value <= 0) break;
        uint32_t storage = qual_get(q, QF_STORAGE);
        if (storage & uint32_t(value)) {
          parser_error(p, MSG_L0001, "Variable qualifier specified twice\n");
          return nullptr;
        }
        // Up to ESSL 3.00 a parameter must put `const` first: `const in float x` passes because
        // the storage is still empty when `const` is read, and `in const float x` fails.
        if (mode == MODE_PARAMETER && p->version <= LANGUAGE_ESSL300 && value == int32_t(STORAGE_CONST) && storage) {
          parser_error(p, MSG_L0001, "'const' qualifier must be specified first\n");
          return nullptr;
        }
        qual_set(q, QF_STORAGE, storage | uint32_t(value));
        break;
      }
      case QC_PRECISION: {
        if (precision_seen) {
          parser_next(p, nullptr);
          parser_error(p, MSG_L0001, "Precision specified twice\n");
          return nullptr;
        }
        precision_seen = true;
        uint32_t precision = 0;
        if (!parse_precision_qualifier(p, &precision)) return nullptr;
        qual_set(q, QF_PRECISION, precision);
        break;
      }
      case QC_MEMORY:
        parser_next(p, nullptr);
        // Memory words are combined, so several of them can qualify one variable, and repeating
        // one changes nothing.
        qual_set(q, QF_MEMORY, qual_get(q, QF_MEMORY) | uint32_t(value));
        break;
    }
  }
  p->layout_flags = flags;
  // Uniform and buffer blocks take the defaults kept in the parser for packing and matrix order,
  // unless their own layout list named them. The two kinds of block have separate defaults.
  if (block_keyword == TOK_UNIFORM || block_keyword == TOK_BUFFER) {
    bool buffer = block_keyword == TOK_BUFFER;
    if (!(flags & LF_PACKING))
      qual_set(q, QF_PACKING, uint32_t(buffer ? p->buffer_packing : p->uniform_packing));
    if (!(flags & LF_MATRIX_ORDER))
      qual_set(q, QF_MATRIX_ORDER, uint32_t(buffer ? p->buffer_matrix_order : p->uniform_matrix_order));
  }
  // For a block the keyword is still the next token and the kind is still TYPE_UNKNOWN.
  // parse_external_declaration recognizes a block by exactly this pair.
  if (block_keyword) return type;
  if (!mode_checks(p, mode, q, flags, inherited, type)) return nullptr;
  uint32_t k = parser_peek(p, nullptr);
  if (k == TOK_STRUCT) {
    if (!parse_struct_definition(p, mode, type)) return nullptr;
  } else if (k == TOK_IDENTIFIER) {
    if (!parse_struct_type_name(p, type)) return nullptr;
  } else {
    if (!parse_type_keyword(p, type)) return nullptr;
  }
  if (!image_checks(p, mode, q, &flags, type)) return nullptr;
  // Stored again because image_checks may have added the flag that a shared format stands for.
  p->layout_flags = flags;
  // From ESSL 3.00 on the brackets may follow the type, as in `float[3] a`. For ESSL 1.00 they are
  // left unread, and the caller finds a bracket where it wants a name.
  if (p->version >= LANGUAGE_ESSL300 && parser_peek(p, nullptr) == TOK_LEFT_BRACKET) {
    type = parse_array_suffixes(p, type);
    if (!type) return nullptr;
  }
  return type;
}

// ---------------------------------------------------------------------------
// declarators

static bool same_name(const ast_symbol* s, const char* text) {
  return s->name_length == strlen(text) && memcmp(s->name, text, s->name_length) == 0;
}

// Compares copies with the precision cleared, so a built-in variable can be redeclared with a
// different precision but not with other storage, layout or location.
static bool qualifiers_compatible_but_precision(const qualifier_block* a, const qualifier_block* b) {
  qualifier_block x = *a, y = *b;
  qual_set(&x, QF_PRECISION, 0);
  qual_set(&y, QF_PRECISION, 0);
  return x.word == y.word && x.word2 == y.word2 && x.location == y.location && x.binding == y.binding &&
         x.offset == y.offset;
}

// Starts with the first name already consumed and reads the rest of the comma-separated list. The
// final semicolon is left for the caller. Each new variable gets a symbol and a declaration node
// in the sink.
ast_node* parse_init_declarators(parser_state* p, ast_type* type, str_ref name, int32_t name_position, ast_node* list,
                                 const qualifier_block* q) {
  node_sink sink;
  if (!sink_open(p, &sink, list)) return nullptr;
  for (;;) {
    // Each name starts again from the shared base type, so a suffix on one declarator does not
    // carry over to the next.
    ast_type* t = type;
    bool array = type_is_array(type);
    if (parser_peek(p, nullptr) == TOK_LEFT_BRACKET) {
      t = parse_array_suffixes(p, type);
      if (!t) return nullptr;
      array = true;
    }
    ast_node* init = nullptr;
    // ESSL 1.00 has no array initializers. The '=' is then left unread, so the list ends here and
    // the caller meets the unexpected token.
    if (parser_peek(p, nullptr) == TOK_ASSIGN && !(array && p->version == LANGUAGE_ESSL100)) {
      parser_next(p, nullptr);
      // The initializer is parsed before the new symbol exists, so in `int x = x;` the right-hand
      // x refers to a declaration in an outer scope.
      init = parse_expression(p, EXPR_MODE_DECLARATION, TOK_COMMA);
      if (!init) return nullptr;
    }
    // The lookup is limited to the current scope, since hiding a name of an outer scope is legal.
    // Internal names are not looked up at all.
    ast_symbol* existing = name.text[0] == '<' ? nullptr : ast_scope_lookup_local(p->scope, name.text, uint32_t(name.length));
    bool fetch = p->stage == STAGE_KIND_FRAGMENT &&
                 ((name_is(name, "gl_LastFragColorZRV") && extension_enabled(p->ext, 10) == EXTENSION_ENABLED) ||
                  ((name_is(name, "gl_LastFragDepthZRV") || name_is(name, "gl_LastFragStencilZRV")) &&
                   extension_enabled(p->ext, 11) == EXTENSION_ENABLED));
    bool frag_io = p->stage == STAGE_KIND_FRAGMENT && (name_is(name, "gl_FragCoord") || name_is(name, "gl_FragDepth")) &&
                   extension_enabled(p->ext, EXT_OES_SHADER_IO_BLOCKS) == EXTENSION_ENABLED;
    if (fetch) {
      // These built-ins need not be in the current scope, so the lookup goes outward. A matching
      // redeclaration changes the qualifiers of the built-in symbol in place, which keeps earlier
      // references valid, and no new symbol is made.
      ast_symbol* builtin = ast_scope_lookup(p->scope, name.text, uint32_t(name.length));
      if (p->scope != p->global_scope) {
        copy_error(p, MSG_S0024, "Symbol '%s' redeclared outside of the global scope\n", name);
      } else if (builtin && ast_type_equal(builtin->type, t, TYPE_EQUAL_SIGNEDNESS) &&
                 qualifiers_compatible_but_precision(&builtin->qualifiers, q)) {
        builtin->qualifiers = *q;
        ast_node* node = ast_new_variable_declaration(p->scratch, builtin, init);
        if (!node) return nullptr;
        node->position = uint32_t(name_position);
        if (!sink_add(p, &sink, node)) return nullptr;
      } else {
        copy_error(p, MSG_S0022, "Symbol '%s' redeclared\n", name);
      }
      if (p->log->out_of_memory) return nullptr;
    } else if (existing) {
      // The existing symbol is kept and merely flagged, and the flag makes a further redeclaration
      // an error. A different type or other qualifiers, apart from precision, count as an ordinary
      // name clash.
      if (frag_io && ast_type_equal(existing->type, t, TYPE_EQUAL_SIGNEDNESS) &&
          qualifiers_compatible_but_precision(&existing->qualifiers, q)) {
        if (existing->flags & SYMBOL_REDECLARED)
          copy_error(p, MSG_S0022, "Symbol '%s' redeclared more than once\n", name);
        existing->flags = uint16_t(existing->flags | SYMBOL_REDECLARED);
      } else {
        copy_error(p, MSG_S0022, "Symbol '%s' redeclared\n", name);
      }
      if (p->log->out_of_memory) return nullptr;
    } else {
      // Works on a copy of the qualifiers, because filling in a counter's offset must not affect
      // the other names in the same declaration.
      qualifier_block own = *q;
      if (ast_type_base_kind(t) == TYPE_ATOMIC_UINT && own.binding <= 7) {
        int32_t& slot = p->atomic_offsets[own.binding];
        // The offset 0xffffffff marks a counter without one of its own, which takes the value kept
        // for its binding. The slot is then set to -1, equal to that marker as an unsigned number,
        // so the next such counter on the binding keeps the marker.
        if (own.offset == 0xffffffffu) own.offset = uint32_t(slot);
        slot = -1;
      }
      ast_symbol* s = parser_new_variable(p, name, t, DECL_DECLARED, 0, &own, 0, name_position);
      if (!s) return nullptr;
      if (name.text[0] != '<' && !ast_scope_insert(p->scope, name.text, uint32_t(name.length), s)) {
        parser_out_of_memory(p);
        return nullptr;
      }
      ast_node* node = ast_new_variable_declaration(p->scratch, s, init);
      if (!node) {
        parser_out_of_memory(p);
        return nullptr;
      }
      node->position = uint32_t(name_position);
      if (!sink_add(p, &sink, node)) return nullptr;
    }
    // A block takes a single instance name, so a comma after it is left for the caller instead of
    // starting another declarator.
    if (type->kind == TYPE_INTERFACE_BLOCK || parser_peek(p, nullptr) != TOK_COMMA) break;
    parser_next(p, nullptr);
    uint32_t k = parser_peek(p, &name);
    if (k != TOK_IDENTIFIER) {
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
      return nullptr;
    }
    parser_next(p, nullptr);
    name_position = p->position;
    is_legal_identifier(p, name.text, uint32_t(name.length));
    if (p->log->out_of_memory) return nullptr;
  }
  return sink_result(&sink);
}

// ---------------------------------------------------------------------------
// function prototypes

static ast_node* parse_function_prototype(parser_state* p, ast_type* return_type, str_ref name, int32_t position,
                                          const qualifier_block* q, node_sink* sink) {
  parser_next(p, nullptr);  // "("
  // The name has been read as a function because of the parenthesis; such a declaration is
  // accepted at global scope alone.
  if (p->scope != p->global_scope) {
    copy_error(p, MSG_L0001, "Function '%s' declared or defined inside function\n", name);
    return nullptr;
  }
  ast_member* params = nullptr;
  ast_member** tail = &params;
  uint32_t count = 0;
  // `void` means an empty list just when the closing parenthesis follows directly; otherwise it is
  // read as the type of a first parameter.
  if (parser_peek(p, nullptr) == TOK_VOID && parser_peek2(p, nullptr) == TOK_RIGHT_PAREN) {
    parser_next(p, nullptr);
  } else if (parser_peek(p, nullptr) != TOK_RIGHT_PAREN) {
    for (;;) {
      qualifier_block pq;
      // Each parameter starts from fresh qualifiers, so nothing carries over from the one before.
      memset(&pq, 0, sizeof(pq));
      layout_qualifiers_reset(&pq);
      ast_type* t = parse_qualified_type(p, MODE_PARAMETER, &pq);
      if (!t) return nullptr;
      ++count;
      str_ref pname;
      int32_t ppos = 0;
      uint32_t k = parser_peek(p, &pname);
      if (k == TOK_IDENTIFIER) {
        parser_next(p, nullptr);
        ppos = p->position;
        is_legal_identifier(p, pname.text, uint32_t(pname.length));
        if (p->log->out_of_memory) return nullptr;
      } else if (k == TOK_COMMA || k == TOK_RIGHT_PAREN || k == TOK_LEFT_BRACKET) {
        char made[16];
        // An unnamed parameter is named after its position: the second one in `f(int a, float)`
        // becomes `$$2`. The prefix, ten digits and the end byte need 13 characters, so the buffer
        // is large enough. The name is copied because the member keeps a pointer to it.
        int n = snprintf(made, sizeof(made), "$$%u", count);
        char* copy = parser_copy_name(p, made, uint64_t(n));
        if (!copy) return nullptr;
        pname = str_ref{copy, uint32_t(n)};
      } else {
        parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
        return nullptr;
      }
      if (parser_peek(p, nullptr) == TOK_LEFT_BRACKET) {
        t = parse_array_suffixes(p, t);
        if (!t) return nullptr;
      }
      counted_name cn = {pname.text, pname.length};
      ast_member* m = ast_member_new(p->scratch, t, &cn, nullptr, uint32_t(ppos), &pq);
      if (!m) {
        parser_out_of_memory(p);
        return nullptr;
      }
      m->index = count - 1;
      *tail = m;
      tail = &m->next;
      if (parser_peek(p, nullptr) != TOK_COMMA) break;
      parser_next(p, nullptr);
    }
  }
  if (!parser_expect(p, TOK_RIGHT_PAREN)) return nullptr;
  // An earlier symbol of this name must be a function or a built-in, and it is chained behind the
  // new one. If the scope has none, the built-in functions of that name are looked up instead, so
  // a shader overload extends their chain.
  ast_symbol* existing = ast_scope_lookup_local(p->scope, name.text, uint32_t(name.length));
  if (existing) {
    if (!resolve_symbol(p, &existing, existing)) return nullptr;
    uint32_t kind = ast_symbol_kind(existing);
    if (kind < SYMBOL_FUNCTION || kind > SYMBOL_BUILTIN_FAMILY + 1) {
      copy_error(p, MSG_S0024, "Symbol '%s' redeclared as a function\n", name);
      return nullptr;
    }
  } else if (p->builtin_scope) {
    existing = parser_lookup_function(p, p->builtin_scope, name.text, uint32_t(name.length));
    if (p->log->out_of_memory) return nullptr;
  }
  ast_symbol* f = ast_symbol_new_function(p->pool, name.text, name.length, return_type, uint32_t(position), q);
  if (!f) {
    parser_out_of_memory(p);
    return nullptr;
  }
  // The scope will find the new symbol first, and this link is the way from it to the older
  // overloads.
  f->next = existing;
  f->parameters = params;
  if (!ast_scope_insert(p->scope, name.text, uint32_t(name.length), f)) {
    parser_out_of_memory(p);
    return nullptr;
  }
  ast_node* node = ast_new_function_definition(p->scratch, f);
  if (!node) {
    parser_out_of_memory(p);
    return nullptr;
  }
  // The node carries no children, so it stands for the prototype alone.
  node->child_count = 0;
  node->position = uint32_t(position);
  node->type = return_type;
  if (!sink_add(p, sink, node)) return nullptr;
  return sink_result(sink);
}

// ---------------------------------------------------------------------------
// invariant and precise redeclarations

static bool may_be_invariant(parser_state* p, ast_symbol* s) {
  // The set of variables allowed here depends on the language version: ESSL 1.00 goes by varyings
  // and later versions by outputs, each with its own list of built-in variable classes.
  uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
  uint32_t klass = s->variable_class;
  if (p->version == LANGUAGE_ESSL100)
    return (storage & STORAGE_VARYING) || klass == 2 || klass == 17 || klass == 18 || klass == 20 || klass == 25;
  return (storage & STORAGE_OUT) || klass == 6 || klass == 8 || klass == 17 || klass == 20 || klass == 25;
}

// Marks existing variables and adds no node to the sink, so with an own carrier the result is an
// empty list. Names before a faulty one keep the mark they have already received.
static ast_node* parse_invariant_list(parser_state* p, node_sink* sink) {
  for (;;) {
    str_ref name;
    uint32_t k = parser_peek(p, &name);
    if (k != TOK_IDENTIFIER) {
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
      return nullptr;
    }
    parser_next(p, nullptr);
    ast_symbol* s = ast_scope_lookup(p->scope, name.text, uint32_t(name.length));
    if (!s || ast_symbol_kind(s) != SYMBOL_VARIABLE) {
      copy_error(p, MSG_S0034, "Non-variable '%s' declared invariant\n", name);
      return nullptr;
    }
    if (p->version == LANGUAGE_ESSL100 && s->variable_class == CLASS_SYSTEM_IN && same_name(s, "gl_FrontFacing")) {
      parser_error(p, MSG_S0034, "'gl_FrontFacing' cannot be declared invariant\n");
      return nullptr;
    }
    if (!may_be_invariant(p, s)) {
      parser_error(p, MSG_S0034, "Variables of this kind cannot be declared invariant\n");
      return nullptr;
    }
    // Code that read the variable earlier was parsed without the qualifier, so it has to come
    // before the first use.
    if (s->descriptor & SYMBOL_USED) {
      copy_error(p, MSG_S0001, "invariant qualifier must be specified before any use of variable '%s'\n", name);
      return nullptr;
    }
    s->qualifiers.word |= QUAL_INVARIANT;
    if (parser_peek(p, nullptr) != TOK_COMMA) break;
    parser_next(p, nullptr);
  }
  return sink_result(sink);
}

static ast_node* parse_precise_list(parser_state* p, node_sink* sink) {
  for (;;) {
    str_ref name;
    // The first name can be taken without a test because the caller has seen an identifier, and
    // the loop checks again after each comma before coming back here.
    parser_next(p, &name);
    ast_symbol* s = ast_scope_lookup(p->scope, name.text, uint32_t(name.length));
    if (!s || ast_symbol_kind(s) != SYMBOL_VARIABLE) {
      copy_error(p, MSG_S0001, "Non-variable '%s' declared precise\n", name);
      return nullptr;
    }
    s->qualifiers.word |= QUAL_PRECISE;
    if (parser_peek(p, nullptr) != TOK_COMMA) break;
    parser_next(p, nullptr);
    uint32_t k = parser_peek(p, nullptr);
    if (k != TOK_IDENTIFIER) {
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
      return nullptr;
    }
  }
  return sink_result(sink);
}

// ---------------------------------------------------------------------------
// external declarations

static ast_node* parse_precision_statement(parser_state* p, node_sink* sink) {
  // Takes the `precision` keyword, which the caller has seen but not consumed.
  parser_next(p, nullptr);
  str_ref text;
  uint32_t k = parser_peek(p, &text);
  if (p->props[k].qualifier_class != QC_PRECISION) {
    parser_next(p, nullptr);
    copy_error(p, MSG_L0001, "Expected precision qualifier, got '%s'\n", text);
    return nullptr;
  }
  uint32_t precision = 0;
  if (!parse_precision_qualifier(p, &precision)) return nullptr;
  k = parser_peek(p, &text);
  const token_props& r = p->props[k];
  uint32_t ext = token_extension(p->lx, k);
  uint32_t type_kind = 0;
  // A type from a disabled extension is treated like an unknown word, so its name is reported
  // rather than accepted.
  if (r.qualifier_class == QC_TYPE && precision_of_type_kind_ok(r) &&
      (!ext || extension_enabled(p->ext, ext) != EXTENSION_DISABLED)) {
    parser_next(p, nullptr);
    type_kind = uint32_t(r.type_kind);
    if (type_kind == TYPE_ATOMIC_UINT && precision != PRECISION_HIGHP)
      parser_error(p, MSG_S0028, "'atomic_uint' type requires 'highp' precision qualifier.\n");
  } else {
    parser_next(p, nullptr);
    // After this message a node with type kind 0 is still made, so parsing continues after a wrong
    // type name. The log already holds the error.
    copy_error(p, MSG_S0028, "Expected type for precision qualifier, got '%s'\n", text);
    if (p->log->out_of_memory) return nullptr;
  }
  ast_node* node = ast_new_precision_declaration(p->scratch, type_kind, precision);
  if (!node) {
    parser_out_of_memory(p);
    return nullptr;
  }
  // The position is that of the last token consumed, the type name.
  node->position = uint32_t(p->position);
  if (!sink_add(p, sink, node)) return nullptr;
  return sink_result(sink);
}

static bool standalone_layout_ahead(parser_state* p) {
  // "layout" is the next token; find the keyword after its list.
  for (uint32_t i = 1;; ++i) {
    // Looks further and further ahead without consuming anything, and a semicolon, a brace or the
    // end of input stops the search, so it ends on broken input too.
    uint32_t k = parser_scan_ahead(p, i);
    if (k == TOK_EOF || k == TOK_SEMICOLON || k == TOK_LEFT_BRACE || k == TOK_RIGHT_BRACE) return false;
    if (is_block_keyword(k)) {
      uint32_t after = parser_scan_ahead(p, i + 1);
      // The first block keyword decides. `layout(std140) uniform;` is standalone, and so is a
      // `uniform atomic_uint;` form, while in `layout(location = 0) in vec4 p;` the keyword is
      // followed by a type and the answer is false.
      if (after == TOK_SEMICOLON) return true;
      return k == TOK_UNIFORM && after == TOK_ATOMIC_UINT && parser_scan_ahead(p, i + 2) == TOK_SEMICOLON;
    }
  }
}

// Reads one declaration without its closing semicolon and picks the form from the tokens ahead:
// precision statement, standalone layout, invariant or precise list, block, struct alone,
// variables or function. The result is `list` when one was passed in, and null after a failure.
ast_node* parse_external_declaration(parser_state* p, ast_node* list) {
  node_sink sink;
  if (!sink_open(p, &sink, list)) return nullptr;
  uint32_t k = parser_peek(p, nullptr);
  if (k == TOK_PRECISION) return parse_precision_statement(p, &sink);
  // This test must come before qualifiers are read, since parse_qualified_type would want a type
  // after the keyword.
  if (k == TOK_LAYOUT && standalone_layout_ahead(p)) return parse_standalone_layout(p, sink.list) ? sink_result(&sink) : nullptr;
  qualifier_block q;
  memset(&q, 0, sizeof(q));
  layout_qualifiers_reset(&q);
  bool invariant = false, precise = false;
  if (k == TOK_INVARIANT) {
    parser_next(p, nullptr);
    if (p->scope != p->global_scope) parser_error(p, MSG_S0035, "All uses of invariant must be at global scope\n");
    invariant = true;
    q.word |= QUAL_INVARIANT;
    // An identifier straight after `invariant` means a redeclaration of existing variables. A type
    // or a further qualifier means a new declaration, and the bit set above carries over to it.
    if (parser_peek(p, nullptr) == TOK_IDENTIFIER) return parse_invariant_list(p, &sink);
    // Read again so that `invariant precise` is recognized by the next test.
    k = parser_peek(p, nullptr);
  }
  if (k == TOK_PRECISE) {
    parser_next(p, nullptr);
    if (token_is_reserved(p->lx, k)) parser_error(p, MSG_L0003, "Keyword 'precise' is reserved\n");
    uint32_t ext = token_extension(p->lx, k);
    if (ext) extension_warn_use(p->ext, "Extension '%s' used, qualifier '%s' referred\n", ext, "precise", nullptr, p->position);
    precise = true;
    q.word |= QUAL_PRECISE;
    if (parser_peek(p, nullptr) == TOK_IDENTIFIER && !invariant) return parse_precise_list(p, &sink);
  }
  ast_type* type = parse_qualified_type(p, MODE_DECLARATION, &q);
  if (!type) return nullptr;
  if (invariant) q.word |= QUAL_INVARIANT;
  if (precise) q.word |= QUAL_PRECISE;
  str_ref name;
  k = parser_peek(p, &name);
  bool block = false;
  // The pair described in parse_qualified_type: an unknown kind with the block keyword still
  // unread.
  if (type->kind == TYPE_UNKNOWN && is_block_keyword(k)) {
    static const struct {
      uint32_t token, kind, bit;
    } kBlocks[] = {{TOK_IN, 3, STORAGE_IN},
                   {TOK_OUT, 4, STORAGE_OUT},
                   {TOK_UNIFORM, 1, STORAGE_UNIFORM},
                   {TOK_BUFFER, 2, STORAGE_BUFFER},
                   {TOK_PIXEL_LOCAL_IN_EXT, 0, STORAGE_PIXEL_LOCAL_IN},
                   {TOK_PIXEL_LOCAL_OUT_EXT, 0, STORAGE_PIXEL_LOCAL_OUT},
                   {TOK_PIXEL_LOCAL_EXT, 0, STORAGE_PIXEL_LOCAL}};
    // Sets the kind and storage before the members are parsed, because parse_member_list hands the
    // block's storage on to them. The pixel-local keywords share kind 0 and differ just in their
    // storage bit.
    for (const auto& b : kBlocks) {
      if (b.token != k) continue;
      type->kind = TYPE_INTERFACE_BLOCK;
      type->block_kind = b.kind;
      qual_set(&q, QF_STORAGE, b.bit);
    }
    parser_next(p, nullptr);
    if (!parse_interface_block(p, type, sink.list, &q)) return nullptr;
    // With a semicolon next, parse_interface_block has already added the needed declarations.
    // Otherwise an instance name follows and is handled like any declarator below.
    if (parser_peek(p, nullptr) == TOK_SEMICOLON) return sink_result(&sink);
    block = true;
    k = parser_peek(p, &name);
  }
  if (k != TOK_IDENTIFIER) {
    // A struct definition without variables is complete in itself and adds no node, as its type
    // name is already in scope. Unsized array members are reported here, and the declaration still
    // counts as parsed.
    if (type->kind == TYPE_STRUCT && (k == TOK_SEMICOLON)) {
      for (ast_member* m = type->members; m; m = m->next) {
        const ast_type* mt = m->type;
        if (mt->kind == TYPE_UNRESOLVED_ARRAY && !(mt->parse_flags & TYPE_FLAG_SIZED)) {
          char* sname = parser_copy_name(p, type->struct_name, uint64_t(type->precision));
          char* mname = parser_copy_name(p, m->name, m->name_length);
          if (!sname || !mname) return nullptr;
          parser_error(p, MSG_L0001, "Struct '%s' contains unsized array '%s'\n", sname, mname);
        }
      }
      return sink_result(&sink);
    }
    if (k == TOK_SEMICOLON) {
      // A declaration such as `float;` still gets a variable and a node, under the internal name
      // that is kept out of the scope.
      str_ref none = {kNoName, sizeof(kNoName) - 1};
      return parse_init_declarators(p, type, none, p->position, sink.list, &q) ? sink_result(&sink) : nullptr;
    }
    if (token_is_reserved(p->lx, k)) {
      parser_reserved_check(p, k);
      return nullptr;
    }
    char* text = parser_copy_name(p, name.text, name.length);
    if (!text) return nullptr;
    parser_error(p, MSG_L0001, "Expected identifier, found '%s'\n", k == TOK_EOF ? token_name(k) : text);
    return nullptr;
  }
  parser_next(p, nullptr);
  int32_t position = p->position;
  is_legal_identifier(p, name.text, uint32_t(name.length));
  if (p->log->out_of_memory) return nullptr;
  if (parser_peek(p, nullptr) != TOK_LEFT_PAREN)
    return parse_init_declarators(p, type, name, position, sink.list, &q) ? sink_result(&sink) : nullptr;
  // A block type cannot be a return type, so a parenthesis after its instance name is an error and
  // not a prototype.
  if (block) {
    parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_SEMICOLON), token_name(TOK_LEFT_PAREN));
    return nullptr;
  }
  if (invariant) {
    parser_error(p, MSG_S0034, "Only output values can be declared invariant\n");
    return nullptr;
  }
  return parse_function_prototype(p, type, name, position, &q, &sink);
}

// ---------------------------------------------------------------------------
// conditions

ast_node* parse_condition(parser_state* p) {
  // Chooses between an expression and a declaration such as `bool b = f()`. A type name followed
  // by a parenthesis is a constructor call and goes to the expression parser.
  if (!starts_type(p) || parser_peek2(p, nullptr) == TOK_LEFT_PAREN) {
    if (p->log->out_of_memory) return nullptr;
    return parse_expression(p, EXPR_MODE_PLAIN, TOK_RIGHT_PAREN);
  }
  qualifier_block q;
  memset(&q, 0, sizeof(q));
  layout_qualifiers_reset(&q);
  ast_type* type = parse_qualified_type(p, MODE_DECLARATION, &q);
  if (!type) return nullptr;
  str_ref name;
  uint32_t k = parser_peek(p, &name);
  if (k != TOK_IDENTIFIER) {
    parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
    return nullptr;
  }
  parser_next(p, nullptr);
  int32_t position = p->position;
  // In a condition the initializer is required and a single name is allowed, so this path does not
  // use parse_init_declarators.
  if (!parser_expect(p, TOK_ASSIGN)) return nullptr;
  ast_node* init = parse_expression(p, EXPR_MODE_DECLARATION, TOK_RIGHT_PAREN);
  if (!init) return nullptr;
  // The name is checked and inserted after the initializer, so the initializer cannot refer to the
  // variable being declared.
  if (ast_scope_lookup_local(p->scope, name.text, uint32_t(name.length))) {
    copy_error(p, MSG_S0024, "Symbol '%s' redeclared\n", name);
    return nullptr;
  }
  ast_symbol* s = parser_new_variable(p, name, type, DECL_DECLARED, 0, &q, 0, position);
  if (!s) return nullptr;
  if (!ast_scope_insert(p->scope, name.text, uint32_t(name.length), s)) {
    parser_out_of_memory(p);
    return nullptr;
  }
  ast_node* node = ast_new_variable_declaration(p->scratch, s, init);
  if (!node) {
    parser_out_of_memory(p);
    return nullptr;
  }
  node->position = uint32_t(position);
  return node;
}
