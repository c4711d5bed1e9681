// Operator typing: the result type of each accepted operand pair, and the
// exact message of each refused one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TypeStoreFixture.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/checker.h"
#include "frontend/const_fold.h"

namespace vorn::test {
namespace {

// Checks the typing rules one node at a time, without parsing: the helpers build operand nodes
// from type texts such as "mat2x3", hand a single operator or statement node to the checker, and
// turn the outcome into a string, either the result type or the log. The tables then compare that
// string. The context c, the harness h and the type store are shared by the helpers of a test, so
// before a new check they reopen the harness to empty the log and point c at it again. Two derived
// fixtures add helpers for unary operators and for statements.
class CheckOperatorsTest : public TypeStoreFixture {
public:
  // Runs before each test on a new fixture object, so changes a test makes to version, last_op or
  // the switch stack end with it.
  void SetUp() override {
    // Must come first: the lines below use the harness and the type store that the base fixture
    // prepares.
    TypeStoreFixture::SetUp();
    h.ext_->version = LANGUAGE_ESSL300;
    // Filled by position, so the values must follow the member order of checker_context; members
    // beyond these six are value-initialised. The context holds pointers into the fixture and is
    // valid no longer than the test.
    c = checker_context{&h.pool_, &h.scratch_, &h.log_, &store, 2, h.ext_};
  }
  // Types by their text: float, vecN, int, ivecN, uint, uvecN, bool, bvecN, matN, matCxR, T[n].
  ast_type* T(const std::string& s) {
    // Arrays are handled first by recursion on the text before the bracket: "float[5]" becomes
    // T("float") with length 5, as stoul stops at the closing bracket. Only the first bracket is
    // read, so a text carries one array level and deeper types are built by hand, as TypeTexts
    // does. Length 0 means an unsized array.
    size_t bracket = s.find('[');
    if (bracket != std::string::npos)
      return ast_type_new_array(&h.pool_, T(s.substr(0, bracket)), uint32_t(std::stoul(s.substr(bracket + 1))));
    // Has to precede the scalar and vector code, which would take "mat2" for a two-component
    // float.
    if (s.rfind("mat", 0) == 0) {
      // The first digit counts columns, the second rows, so "mat2x3" is two columns of type vec3.
      // The element type passed on is therefore a vector with one component per row.
      uint32_t cols = uint32_t(s[3] - '0');
      // More than four characters means the long form; "mat3" has no second digit and is square.
      uint32_t rows = s.size() > 4 ? uint32_t(s[5] - '0') : cols;
      return ast_type_new_matrix(&h.pool_, type_store_get(&store, TYPE_FLOAT, rows, PRECISION_HIGHP, 0), cols);
    }
    // Also ahead of the general path, where the final 'D' would make this a scalar float.
    if (s == "sampler2D") return ast_type_new_opaque(&store, TYPE_SAMPLER2D, 0);
    // The default covers "float" and "vecN"; the first letter of the text overrides it for the
    // other kinds.
    uint32_t kind = TYPE_FLOAT;
    int32_t is_unsigned = 0;
    std::string rest = s;
    if (s[0] == 'i' || s == "int") kind = TYPE_INT;
    // Unsigned is a flag on TYPE_INT and not a kind of its own, so "uvec3" and "ivec3" differ in
    // that flag alone.
    if (s[0] == 'u') kind = TYPE_INT, is_unsigned = 1;
    if (s[0] == 'b') kind = TYPE_BOOL;
    // A trailing digit is the component count and its absence means a scalar. The cast matters
    // because isdigit is undefined for negative char values.
    uint32_t n = isdigit(static_cast<unsigned char>(s.back())) ? uint32_t(s.back() - '0') : 1;
    return type_store_get(&store, kind, n, PRECISION_HIGHP, is_unsigned);
  }
  // A variable reference that has a type but no symbol. That is enough for operand typing; a check
  // that asks whether something may be written needs a real symbol, which is why Assignments
  // builds its own target.
  ast_node* operand(const std::string& type) {
    ast_node* n = ast_node_new(&h.pool_, AST_VARIABLE_REF, 0);
    n->type = T(type);
    return n;
  }
  // Negative values keep their bit pattern in the unsigned 64-bit slot: -1 is stored as all ones
  // and must still be reported as a negative subscript.
  ast_node* constant_int(int64_t v) {
    ast_node* n = ast_new_constant(&h.pool_, 1);
    n->type = T("int");
    ast_constant_slots(n)[0] = uint64_t(v);
    return n;
  }
  // The result type's text, or the log when refused.
  std::string check(ast_node* left, uint32_t op, ast_node* right, bool assignment = false) {
    EXPECT_TRUE(h.open(""));
    // Applied after open, so that the version the test asked for is in force whatever open leaves
    // behind.
    h.ext_->version = version;
    c.log = &h.log_;
    c.extensions = h.ext_;
    // The node kind is the sole difference between a plain and a compound operator here: op 14 on
    // float and vec3 gives vec3 as AST_BINARY but is refused as AST_ASSIGN, because a vec3 does
    // not fit back into the float.
    ast_node* n = ast_node_new(&h.pool_, assignment ? AST_ASSIGN : AST_BINARY, 2);
    n->op = op;
    n->children[0] = left;
    n->children[1] = right;
    ast_node* r = check_binary_operator(&c, n, op);
    if (!r) return h.log_text();
    // An accepted operator must also be silent; a message together with a result would otherwise
    // go unnoticed.
    EXPECT_TRUE(h.log_text().empty());
    // Read from the returned node because the checker may replace the operator. A refusal returns
    // earlier and leaves the previous value, so last_op says something only after an accepted
    // check.
    last_op = r->op;
    return ast_type_to_string(&h.pool_, r->type);
  }
  std::string check(const std::string& l, uint32_t op, const std::string& r, bool assignment = false) {
    return check(operand(l), op, operand(r), assignment);
  }

  checker_context c{};
  uint32_t last_op = 0;
  // Picked up by the next call of check, so a test can change it midway.
  uint32_t version = LANGUAGE_ESSL300;
};

// The common start of the arithmetic mismatch messages; each case appends the two quoted types in
// operand order and the newline.
const std::string kMismatch = "0:1: S0001: Type mismatch in arithmetic operation between ";

// The matrix rows follow from columns and rows. For mat2x3 times mat3x2, the left's 2 columns
// match the right's 2 rows and the result has 3 columns of 3 rows, mat3; swapped, it is mat2.
// mat2x3 times itself fails because 2 columns meet 3 rows. A vector on the left acts as a row, so
// vec3 times mat2x3 gives vec2.
TEST_F(CheckOperatorsTest, ArithmeticTyping) {
  struct Case {
    const char* left;
    uint32_t op;
    const char* right;
    // Selects the compound form, where the result must have the left operand's type. So mat2 with
    // vec2 is refused although the plain product exists: it would be a vec2.
    bool assignment;
    std::string expected;
  } cases[] = {
      {"vec3", 12, "vec3", false, "vec3"},
      {"vec3", 14, "float", false, "vec3"},
      {"float", 14, "vec3", false, "vec3"},
      {"float", 14, "vec3", true, kMismatch + "'float' and 'vec3'\n"},
      {"int", 12, "float", false, kMismatch + "'int' and 'float'\n"},
      {"uvec2", 12, "int", false, kMismatch + "'uvec2' and 'int'\n"},
      {"mat2", 14, "vec3", false, kMismatch + "'mat2' and 'vec3'\n"},
      {"vec3", 14, "mat2x3", false, "vec2"},
      {"mat2x3", 14, "vec2", false, "vec3"},
      {"mat2x3", 14, "vec2", true, kMismatch + "'mat2x3' and 'vec2'\n"},
      {"mat2", 14, "vec2", true, kMismatch + "'mat2' and 'vec2'\n"},
      {"mat2x3", 14, "mat3x2", false, "mat3"},
      {"mat3x2", 14, "mat2x3", false, "mat2"},
      {"mat2x3", 14, "mat2x3", false, "0:1: S0001: Type mismatch in multiplication between 'mat2x3' and 'mat2x3'\n"},
      {"mat2x3", 12, "mat3x2", false, kMismatch + "'mat2x3' and 'mat3x2'\n"},
      {"float", 12, "mat2", false, "mat2"},
      {"mat2", 15, "float", false, "mat2"},
      {"bool", 12, "bool", false, "0:1: S0004: Arithmetic operations not allowed on this type\n"},
      {"float[2]", 12, "float[2]", false, "0:1: S0004: Arithmetic operations not allowed on this type\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.left) + " op " + std::to_string(k.op) + " " + k.right);
    EXPECT_EQ(k.expected, check(k.left, k.op, k.right, k.assignment));
  }
}

// Signedness is treated in two ways. Remainder and bitwise operators demand equal signs, while
// shifts allow a mix, as in uvec3 shifted by int, and take the left operand's type. A scalar on
// the left may be widened to a vector for remainder, but not for shifts.
TEST_F(CheckOperatorsTest, IntegerOperators) {
  struct Case {
    const char* left;
    uint32_t op;
    const char* right;
    bool assignment;
    std::string expected;
  } cases[] = {
      {"ivec3", 16, "int", false, "ivec3"},
      {"int", 16, "ivec3", false, "ivec3"},
      {"int", 16, "ivec3", true, kMismatch + "'int' and 'ivec3'\n"},
      {"float", 16, "float", false, "0:1: S0004: Remainder operands must be of signed/unsigned integer types.\n"},
      {"uint", 16, "int", false, "0:1: S0001: Remainder operands signs must match.\n"},
      {"ivec2", 16, "ivec3", false, "0:1: S0001: Remainder operands cannot be vectors of differing size.\n"},
      {"uvec2", 54, "uint", false, "uvec2"},
      {"int", 55, "uint", false, "0:1: S0001: Bitwise operations operands signs must match.\n"},
      {"ivec4", 56, "ivec2", false, "0:1: S0001: Bitwise operation operands cannot be vectors of different sizes.\n"},
      {"bool", 54, "bool", false, "0:1: S0004: Bitwise operations operands must be of signed/unsigned integer types.\n"},
      {"uvec3", 58, "int", false, "uvec3"},
      {"int", 59, "uint", false, "int"},
      {"int", 58, "ivec2",
       false, "0:1: S0001: The first operand of the shift operation is scalar, the second must be scalar as well.\n"},
      {"ivec2", 58, "ivec3", false, "0:1: S0001: Shift operation operands cannot be vectors of different sizes.\n"},
      {"float", 58, "int", false, "0:1: S0004: Shift operands must be of signed/unsigned integer types.\n"},
      {"bool", 51, "bool", false, "bool"},
      {"bvec2", 52, "bool", false, "0:1: S0004: Operands to &&, || and ^^ must have boolean type.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.left) + " op " + std::to_string(k.op) + " " + k.right);
    EXPECT_EQ(k.expected, check(k.left, k.op, k.right, k.assignment));
  }
}

// The checker replaces a general comparison with one specific to the operand type. For float, 17,
// 21 and 22 become 33, 37 and 38; for uint, 17 and 22 become 29 and 32, so no single offset fits
// all kinds. Ordering applies to numeric scalars alone, whereas equality also takes vectors,
// matrices and, from ESSL 3.00, arrays.
TEST_F(CheckOperatorsTest, ComparisonsBecomeTypedOperators) {
  struct Case {
    const char* left;
    uint32_t op;
    const char* right;
    std::string expected;
    // 0 means the operator is not compared, as in the refused rows, where last_op would still hold
    // an earlier case's value.
    uint32_t typed_op;
  } cases[] = {
      {"float", 17, "float", "bool", 33}, {"float", 22, "float", "bool", 38}, {"float", 21, "float", "bool", 37},
      {"int", 18, "int", "bool", 26},     {"uint", 17, "uint", "bool", 29},   {"uint", 22, "uint", "bool", 32},
      {"int", 19, "uint", "0:1: S0001: Cannot compare 'int' with 'uint'\n", 0},
      {"vec2", 17, "vec2", "0:1: S0004: Cannot compare vectors or matrices\n", 0},
      {"bool", 17, "bool", "0:1: S0004: Cannot compare non-scalar types\n", 0},
      {"sampler2D", 19, "sampler2D", "0:1: S0004: Cannot compare samplers\n", 0},
      {"vec3", 19, "vec3", "bool", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.left) + " op " + std::to_string(k.op) + " " + k.right);
    EXPECT_EQ(k.expected, check(k.left, k.op, k.right));
    if (k.typed_op) EXPECT_EQ(k.typed_op, last_op);
  }
  // Asserted, since last_op below is meaningful only if this check was accepted.
  ASSERT_EQ("bool", check("mat2", 19, "mat2"));
  // For composite types the expected operator is asked from the same type, so the test does not
  // fix its number.
  EXPECT_EQ(ast_equality_operator_for_type(T("mat2")), last_op);
  ASSERT_EQ("bool", check("float[3]", 20, "float[3]"));
  EXPECT_EQ(ast_inequality_operator_for_type(T("float[3]")), last_op);
  // The same array type was accepted a few lines above with the other equality operator; under
  // 1.00 it must be refused. This comes last because the version stays changed for later checks.
  version = LANGUAGE_ESSL100;
  EXPECT_EQ("0:1: S0004: Cannot compare arrays\n", check("float[3]", 19, "float[3]"));
}

// A constant index is checked against the size, so each kind is tried at its last valid index and
// one past it. Indexing a matrix selects a column: mat3x2 has three, so 2 is the last valid index
// and yields a vec2. An unsized array has no upper bound to check, hence 1000 passes on float[0].
TEST_F(CheckOperatorsTest, Indexing) {
  struct Case {
    const char* base;
    int64_t index;
    std::string expected;
  } cases[] = {
      {"float[5]", 4, "float"},
      {"float[5]", 5, "0:1: S0020: Array subscript too big\n"},
      {"float[5]", -1, "0:1: S0021: Negative array subscript\n"},
      {"float[0]", 1000, "float"},
      {"mat3x2", 2, "vec2"},
      {"mat3x2", 3, "0:1: S0020: Matrix subscript too big\n"},
      {"ivec3", 2, "int"},
      {"ivec3", 3, "0:1: S0020: Vector subscript too big\n"},
      {"bvec2", -1, "0:1: S0021: Negative vector subscript\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.base) + "[" + std::to_string(k.index) + "]");
    EXPECT_EQ(k.expected, check(operand(k.base), OP_INDEX, constant_int(k.index)));
  }
  EXPECT_EQ("0:1: S0002: Only integer expression allowed as array subscripts\n", check("vec4", OP_INDEX, "float"));
  // The index here is a variable and not a constant, so there is no value to compare with the size
  // and its integer type suffices.
  EXPECT_EQ("float", check("vec4", OP_INDEX, "uint"));
  EXPECT_EQ("0:1: S0001: Only arrays, vectors and matrices can be indexed.\n", check("sampler2D", OP_INDEX, "int"));
}

TEST_F(CheckOperatorsTest, TypeTexts) {
  EXPECT_STREQ("mat2x3", ast_type_to_string(&h.pool_, T("mat2x3")));
  EXPECT_STREQ("mat4", ast_type_to_string(&h.pool_, T("mat4")));
  EXPECT_STREQ("float[4]", ast_type_to_string(&h.pool_, T("float[4]")));
  EXPECT_STREQ("float[0]", ast_type_to_string(&h.pool_, T("float[0]")));
  EXPECT_STREQ("uvec3", ast_type_to_string(&h.pool_, T("uvec3")));
  EXPECT_STREQ("bvec2", ast_type_to_string(&h.pool_, T("bvec2")));
  EXPECT_STREQ("sampler2D", ast_type_to_string(&h.pool_, T("sampler2D")));
  ast_type* s = ast_type_alloc(&h.pool_);
  s->kind = TYPE_STRUCT;
  s->struct_name = "S";
  // On a struct this field decides whether the name is shown: with 1 the text is "struct S", with
  // 0 it is "unnamed struct" although struct_name is still set.
  s->precision = 1;
  EXPECT_STREQ("struct S", ast_type_to_string(&h.pool_, s));
  s->precision = 0;
  EXPECT_STREQ("unnamed struct", ast_type_to_string(&h.pool_, s));
  // Non-struct texts are cut at 27 characters.
  ast_type* deep = T("mat2x3");
  // The full text would be "mat2x3" followed by six times "[1000]", 6 + 36 = 42 characters, well
  // past the cut.
  for (int i = 0; i < 6; ++i) deep = ast_type_new_array(&h.pool_, deep, 1000);
  EXPECT_EQ(27u, strlen(ast_type_to_string(&h.pool_, deep)));
}


// Goes through check_assignment, which judges the target as well as the types. Compound forms
// follow the binary rules: vec2 with op 64 and a mat2 is a row vector times a matrix and stays a
// vec2, while the reverse would turn the mat2 target into a vec2 and is refused.
TEST_F(CheckOperatorsTest, Assignments) {
  struct Case {
    const char* target;
    uint32_t op;
    const char* value;
    uint32_t version;
    // 0 is an ordinary writable variable; the messages show 4 to be a uniform and 5 an input.
    uint32_t variable_class;
    std::string expected;
  } cases[] = {
      {"vec3", OP_ASSIGN, "vec3", LANGUAGE_ESSL300, 0, "vec3"},
      {"vec3", OP_ASSIGN, "vec2", LANGUAGE_ESSL300, 0, "0:1: S0001: Type mismatch, cannot convert from 'vec2' to 'vec3'\n"},
      {"uint", OP_ASSIGN, "int", LANGUAGE_ESSL300, 0, "0:1: S0001: Type mismatch, cannot convert from 'int' to 'uint'\n"},
      {"vec2", 64, "mat2", LANGUAGE_ESSL300, 0, "vec2"},
      {"mat2", 64, "vec2", LANGUAGE_ESSL300, 0, kMismatch + "'mat2' and 'vec2'\n"},
      {"float", 62, "vec2", LANGUAGE_ESSL300, 0, kMismatch + "'float' and 'vec2'\n"},
      {"ivec2", 67, "int", LANGUAGE_ESSL300, 0, "ivec2"},
      {"int", 71, "uint", LANGUAGE_ESSL300, 0, "0:1: S0001: Bitwise operations operands signs must match.\n"},
      {"float[2]", OP_ASSIGN, "float[2]", LANGUAGE_ESSL300, 0, "float[2]"},
      {"float[2]", OP_ASSIGN, "float[2]", LANGUAGE_ESSL100, 0, "0:1: S0027: Cannot assign to arrays or structs with arrays\n"},
      {"float[0]", OP_ASSIGN, "float[0]", LANGUAGE_ESSL310, 0,
       "0:1: S0001: Assignment of SSBO arrays is allowed only between two statically-sized arrays of same type and size.\n"},
      {"sampler2D", OP_ASSIGN, "sampler2D", LANGUAGE_ESSL300, 0, "0:1: S0027: Cannot modify sampler variable\n"},
      {"vec4", OP_ASSIGN, "vec4", LANGUAGE_ESSL300, 4, "0:1: S0027: Cannot modify a uniform variable\n"},
      {"vec4", OP_ASSIGN, "vec4", LANGUAGE_ESSL300, 5, "0:1: S0027: Cannot modify an input variable\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.target) + " op " + std::to_string(k.op) + " " + k.value);
    version = k.version;
    // The target needs a symbol because the uniform and input rules depend on its variable class,
    // which a bare operand does not have.
    ast_symbol* s = ast_symbol_new_variable(&h.pool_, "t", 1, T(k.target), 1, k.variable_class, 0, 0);
    EXPECT_TRUE(h.open(""));
    h.ext_->version = version;
    c.log = &h.log_;
    c.extensions = h.ext_;
    ast_node* n = ast_new_assign(&h.pool_, ast_new_variable_ref(&h.pool_, s), k.op, operand(k.value));
    ast_node* r = check_assignment(&c, n);
    // The std::string gives both arms one type, so the result is compared by content.
    EXPECT_EQ(k.expected, r ? std::string(ast_type_to_string(&h.pool_, r->type)) : h.log_text());
  }
}

class CheckUnaryTest : public CheckOperatorsTest {
public:
  // A field selection with the selector on the given operand type; the
  // result type's text (with the lane map) or the log.
  std::string select(const std::string& type, const char* selector, ast_node** out = nullptr) {
    EXPECT_TRUE(h.open(""));
    c.log = &h.log_;
    ast_node* n = ast_new_unary(&h.pool_, OP_FIELD, operand(type));
    // The selector travels as a pointer and a separate length, so the text must stay alive until
    // the check is done; the string literals in the tests do.
    n->payload[0] = uintptr_t(selector);
    n->payload[1] = strlen(selector);
    ast_node* r = check_unary_operator(&c, n);
    // Lets a test look at the rewritten node. It is set to null on a refusal, so the caller must
    // check the returned text first.
    if (out) *out = r;
    if (!r) return h.log_text();
    return ast_type_to_string(&h.pool_, r->type);
  }
  std::string unary(uint32_t op, const std::string& type) {
    EXPECT_TRUE(h.open(""));
    c.log = &h.log_;
    ast_node* r = check_unary_operator(&c, ast_new_unary(&h.pool_, op, operand(type)));
    return r ? ast_type_to_string(&h.pool_, r->type) : h.log_text();
  }
};

// The letters form three sets, xyzw, rgba and stpq, and one selector must stay within one of them:
// "ts" is fine, "xg" is not. Each letter must also exist in the operand, so w, component 3, is out
// of range for a vec3.
TEST_F(CheckUnaryTest, FieldSelections) {
  struct Case {
    const char* type;
    const char* selector;
    std::string expected;
  } cases[] = {
      {"vec3", "zyx", "vec3"},
      {"vec4", "x", "float"},
      {"ivec2", "ts", "ivec2"},
      {"vec3", "xyzw", "0:1: S0026: Swizzle field selector out of range\n"},
      {"vec4", "xg", "0:1: S0025: Vector swizzle \"xg\" mixes components from different sets\n"},
      {"vec4", "xyzwx", "0:1: S0026: Vector swizzle \"xyzwx\" is bigger than 4.\n"},
      {"vec4", "xk", "0:1: S0026: Swizzle field selector 'k' unknown\n"},
      {"float", "x", "0:1: S0004: Member reference or swizzle attempted on non-structure and non-vector\n"},
      {"float[2]", "x", "0:1: S0004: Request for member \"x\" of an array\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.type) + "." + k.selector);
    EXPECT_EQ(k.expected, select(k.type, k.selector));
  }
  ast_node* n = nullptr;
  ASSERT_EQ("vec2", select("vec4", "wy", &n));
  // The general field operator has been replaced by a swizzle with a lane map: "wy" becomes 3 and
  // 1, and 255 marks the lanes not in use.
  EXPECT_EQ(uint32_t(OP_SWIZZLE), n->op);
  EXPECT_EQ(3, ast_node_lanes(n)[0]);
  EXPECT_EQ(1, ast_node_lanes(n)[1]);
  EXPECT_EQ(255, ast_node_lanes(n)[2]);
}

TEST_F(CheckUnaryTest, StructMembers) {
  ast_type* s = ast_type_alloc(&h.pool_);
  s->kind = TYPE_STRUCT;
  s->struct_name = "S";
  // Marks the struct as named, which the quoted "struct S" in the message at the end relies on.
  s->precision = 1;
  counted_name name{"m", 1};
  s->members = ast_member_new(&h.pool_, T("ivec2"), &name, s, 0, nullptr);
  // The struct value is a call result, so member selection is exercised without a variable behind
  // it.
  ast_node* call = ast_node_new(&h.pool_, AST_CALL, 0);
  call->type = s;
  ast_node* n = ast_new_unary(&h.pool_, OP_FIELD, call);
  n->payload[0] = uintptr_t("m");
  n->payload[1] = 1;
  // The node is rewritten in place and returned itself, so pointers held by a parent stay valid.
  ASSERT_EQ(n, check_unary_operator(&c, n));
  EXPECT_EQ(uint32_t(OP_MEMBER), n->op);
  // Selecting a member records its use on the struct type, not on the selecting node.
  EXPECT_EQ(1u, s->members->usage);
  EXPECT_STREQ("ivec2", ast_type_to_string(&h.pool_, n->type));
  ast_node* missing = ast_new_unary(&h.pool_, OP_FIELD, call);
  missing->payload[0] = uintptr_t("q");
  missing->payload[1] = 1;
  EXPECT_EQ(nullptr, check_unary_operator(&c, missing));
  // The harness was not reopened in between, so this also shows that the successful selection
  // wrote nothing.
  EXPECT_EQ("0:1: S0026: Struct \"struct S\" has no member named \"q\".\n", h.log_text());
}

TEST_F(CheckUnaryTest, OperatorsSelectAndLvalues) {
  EXPECT_EQ("bool", unary(5, "bool"));
  // The logical operator takes a scalar only; a bvec2 is refused even though its components are
  // bool.
  EXPECT_EQ("0:1: S0004: Operand to ! must have boolean type.\n", unary(5, "bvec2"));
  EXPECT_EQ("mat3", unary(10, "mat3"));
  EXPECT_EQ("0:1: S0004: Arithmetic unary operations only work with integer and floating-point values.\n",
            unary(10, "bool"));
  EXPECT_EQ("uvec2", unary(57, "uvec2"));
  EXPECT_EQ("0:1: S0004: The one's complement operator operands must be of signed/unsigned integer types.\n",
            unary(57, "float"));

  ASSERT_TRUE(h.open(""));
  c.log = &h.log_;
  // The condition is valid here, so the differing arms alone cause the refusal. The second select
  // has equal arms and a vector condition for the same reason.
  ast_node* sel = ast_new_select(&h.pool_, OP_CONDITIONAL, operand("bool"), operand("vec2"), operand("vec3"));
  EXPECT_EQ(nullptr, check_select(&c, sel));
  EXPECT_EQ("0:1: S0006: 2nd and 3rd parameters of ?: must have the same type.\n", h.log_text());
  ASSERT_TRUE(h.open(""));
  c.log = &h.log_;
  sel = ast_new_select(&h.pool_, OP_CONDITIONAL, operand("bvec2"), operand("vec2"), operand("vec2"));
  EXPECT_EQ(nullptr, check_select(&c, sel));
  EXPECT_EQ("0:1: S0005: ?: parameter must be of scalar type.\n", h.log_text());

  // Writing through a swizzle that names a component twice.
  ASSERT_TRUE(h.open(""));
  c.log = &h.log_;
  ast_symbol* v = ast_symbol_new_variable(&h.pool_, "v", 1, T("vec4"), 1, 0, 0, 0);
  ast_node* ref = ast_new_variable_ref(&h.pool_, v);
  ast_node* xx = ast_new_unary(&h.pool_, OP_SWIZZLE, ref);
  // This swizzle skips the field check that would fill its lanes, so all 16 are marked unused
  // before the first two are set. Lanes 0 and 0 make it .xx.
  memset(ast_node_lanes(xx), 255, 16);
  ast_node_lanes(xx)[0] = 0;
  ast_node_lanes(xx)[1] = 0;
  EXPECT_EQ(0, check_lvalue(&c, xx));
  EXPECT_EQ("0:1: S0037: L-value swizzle contains duplicate components.\n", h.log_text());
  // Now .xy, with no component repeated, so the same node becomes writable.
  ast_node_lanes(xx)[1] = 1;
  EXPECT_EQ(1, check_lvalue(&c, xx));
  // The check looks through the swizzle to the variable below and records the write there.
  EXPECT_TRUE(v->flags & SYMBOL_FLAG_WRITTEN);
  // Turns the same variable into a uniform, so the swizzle that was just writable must now be
  // refused because of its base.
  v->variable_class = 4;
  ASSERT_TRUE(h.open(""));
  c.log = &h.log_;
  EXPECT_EQ(0, check_lvalue(&c, xx));
  EXPECT_EQ("0:1: S0027: Cannot modify a uniform variable\n", h.log_text());
  ASSERT_TRUE(h.open(""));
  c.log = &h.log_;
  EXPECT_EQ(0, check_lvalue(&c, constant_int(1)));
  EXPECT_EQ("0:1: S0027: L-value is constant.\n", h.log_text());
}


class CheckStatementTest : public CheckOperatorsTest {
public:
  // Returns "ok" or the log. The stage is set on each call, so the discard case with stage 1 does
  // not affect later calls; the default 2 is the one where discard is allowed.
  std::string statement(uint32_t kind, std::vector<ast_node*> children, uint32_t stage = 2) {
    EXPECT_TRUE(h.open(""));
    c.log = &h.log_;
    c.stage = stage;
    ast_node* n = ast_node_new(&h.pool_, kind, uint32_t(children.size()));
    for (size_t i = 0; i < children.size(); ++i) n->children[i] = children[i];
    ast_node* r = check_statement(&c, n);
    return r ? "ok" : h.log_text();
  }
  // Unlike constant_int it takes the type and a source position, since label messages depend on
  // both.
  ast_node* label(const std::string& type, int64_t v, uint32_t position = 0) {
    ast_node* n = ast_new_constant(&h.pool_, 1);
    n->type = T(type);
    ast_constant_slots(n)[0] = uint64_t(v);
    n->position = position;  // a source offset plus one
    return n;
  }
  ast_node* case_node(ast_node* l) {
    ast_node* n = ast_new_case(&h.pool_, l);
    // Case node and label share one position, so a message names the same line whichever of the
    // two it is reported at.
    n->position = l->position;
    return n;
  }
};

TEST_F(CheckStatementTest, Conditions) {
  struct Case {
    uint32_t kind;
    // The condition is not always the first child: do-while has its body before it, and for has
    // its initialiser.
    uint32_t condition_child;
    const char* type;
    std::string expected;
  } cases[] = {
      {AST_IF, 0, "bool", "ok"},
      {AST_IF, 0, "int", "0:1: S0003: if() condition must be of boolean type.\n"},
      {AST_IF, 0, "bvec2", "0:1: S0003: if() condition must be of boolean type.\n"},
      {AST_WHILE, 0, "float", "0:1: S0003: while() condition must be of boolean type.\n"},
      {AST_DO_WHILE, 1, "int", "0:1: S0003: while() condition must be of boolean type.\n"},
      {AST_FOR, 1, "uint", "0:1: S0003: for() condition must be of boolean type.\n"},
      {AST_FOR, 1, "bool", "ok"},
      {AST_SWITCH, 0, "uint", "ok"},
      {AST_SWITCH, 0, "float", "0:1: S0057: switch() condition must be a scalar integer.\n"},
      {AST_SWITCH, 0, "ivec2", "0:1: S0057: switch() condition must be a scalar integer.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.type) + " in kind " + std::to_string(k.kind));
    // Four children are enough for a for loop, the longest form here. All start as bool, so only
    // the one replaced below can cause the message.
    std::vector<ast_node*> children = {operand("bool"), operand("bool"), operand("bool"), operand("bool")};
    children[k.condition_child] = operand(k.type);
    EXPECT_EQ(k.expected, statement(k.kind, children));
  }
  // A node whose type was never set must be refused like a wrong type.
  ast_node* untyped = ast_node_new(&h.pool_, AST_VARIABLE_REF, 0);
  EXPECT_EQ("0:1: S0057: switch() condition must be a scalar integer.\n", statement(AST_SWITCH, {untyped, operand("int")}));
  EXPECT_EQ("ok", statement(AST_DISCARD, {}, 2));
  EXPECT_EQ("0:1: L0001: 'discard' can only be used in fragment shaders.\n", statement(AST_DISCARD, {}, 1));
}

TEST_F(CheckStatementTest, CaseLabels) {
  ASSERT_TRUE(h.open("a\nb\nc\nd\n"));
  c.log = &h.log_;
  // A case label is checked against the switch on top of this stack: its type against the
  // condition, its value against the labels seen so far.
  ASSERT_TRUE(checker_push_switch(&c));
  c.switches->condition = operand("uint");
  EXPECT_NE(nullptr, check_statement(&c, case_node(label("uint", 1, 1))));
  EXPECT_NE(nullptr, check_statement(&c, case_node(label("uint", 0, 3))));
  EXPECT_EQ(nullptr, check_statement(&c, case_node(label("int", 2, 5))));
  EXPECT_EQ("0:3: S0001: Switch condition and case label must be of same type, cannot convert from 'uint' to 'int'\n",
            h.log_text());
  // An inner switch has labels of its own.
  ASSERT_TRUE(checker_push_switch(&c));
  c.switches->condition = operand("uint");
  // The value 1 is already used in the outer switch and must still be accepted here.
  EXPECT_NE(nullptr, check_statement(&c, case_node(label("uint", 1, 5))));
  checker_pop_switch(&c);
  // Clears the log but not the labels, which belong to the context. The same text is opened again
  // so that the old positions still map to the right lines.
  ASSERT_TRUE(h.open("a\nb\nc\nd\n"));
  c.log = &h.log_;
  EXPECT_EQ(nullptr, check_statement(&c, case_node(label("uint", 0, 7))));
  EXPECT_EQ("0:4: L0001: Duplicate case label\n0:2: L0001: previously used here\n", h.log_text());
  ASSERT_TRUE(h.open("a\nb\nc\nd\n"));
  c.log = &h.log_;
  EXPECT_EQ(nullptr, check_statement(&c, case_node(label("uint", 1, 7))));
  EXPECT_EQ("0:4: L0001: Duplicate case label\n0:1: L0001: previously used here\n", h.log_text());
  ASSERT_TRUE(h.open(""));
  c.log = &h.log_;
  EXPECT_EQ(nullptr, check_statement(&c, case_node(operand("uint"))));
  EXPECT_EQ("0:1: S0012: case label must be a constant integer expression.\n", h.log_text());
  checker_pop_switch(&c);
  // As many pops as pushes leave the stack empty.
  EXPECT_EQ(nullptr, c.switches);
}

}  // namespace
}  // namespace vorn::test
