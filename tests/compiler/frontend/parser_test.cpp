// The parser: exact messages per rule, recovery, the tree it builds and
// the symbols it declares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ParserHarness.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/extension.h"

namespace {

// A core with the hardware feature that the tessellation and geometry
// extensions need.
int tess_geometry_core(uint32_t, uint32_t feature) { return feature == 21; }

// Hides the shared harness of the same name inside this namespace, so the tests here get the
// tessellation and geometry feature without asking for it. Objects are cheap to reason about one
// at a time: a test makes a fresh one per source, and symbols or log text from one parse cannot
// leak into the next.
class ParserHarness : public vorn::test::ParserHarness {
public:
  // Set in the constructor so that it is in place before parse() runs. A test that needs another
  // hardware profile overwrites features_ after construction and before its parse, as
  // FeatureGatedValues does.
  ParserHarness() { features_ = tess_geometry_core; }
};

// Returns the whole log as one string, with the messages in the order they were written. The
// fragment stage is the default, which matters for callers that leave the argument out, such as
// SecondImageFormatFailsTheNextImage.
std::string log_of(const std::string& source, uint32_t stage = STAGE_KIND_FRAGMENT) {
  ParserHarness h;
  // The result is dropped on purpose: most sources passed here are meant to fail, and the log text
  // is what the callers compare.
  h.parse(source, stage);
  return h.log_text();
}

// A compact picture of a subtree: kind (and operator for operator nodes),
// then the children in parentheses; names for variable references,
// values for integer constants.
std::string dump(const ast_node* n) {
  // A null child prints as a placeholder instead of being skipped, so the children after it keep
  // their place in the picture.
  if (!n) return "_";
  uint32_t kind = ast_node_kind_of(n);
  std::string out;
  switch (kind) {
    case AST_VARIABLE_REF: {
      // The symbol's address is stored as an integer in payload[0], hence the cast through
      // uintptr_t. The name is built from pointer and length, so nothing here relies on a
      // terminating zero.
      const ast_symbol* s = reinterpret_cast<const ast_symbol*>(uintptr_t(n->payload[0]));
      return std::string(s->name, s->name_length);
    }
    case AST_CONSTANT:
      // Read as signed, so a negative integer prints with its sign. Constants of other types, and
      // constants whose type is null, become a plain "c": the `true` in `a < b == true` shows up
      // that way.
      if (n->type && n->type->kind == TYPE_INT) return std::to_string(int64_t(n->payload[0]));
      return "c";
    // The three operator kinds get different letters because the number alone does not say which
    // node it sits in. `a += b++` gives "a62(a u7(b))": an assignment node holding a unary node.
    // The numbers are raw operator values, so renumbering the operators means changing the
    // expected strings too.
    case AST_UNARY:
      out = "u" + std::to_string(n->op);
      break;
    case AST_BINARY:
      out = "b" + std::to_string(n->op);
      break;
    case AST_ASSIGN:
      out = "a" + std::to_string(n->op);
      break;
    case AST_SELECT:
      out = "?";
      break;
    case AST_CALL: {
      // For a call, payload[0] holds the function's symbol and the children are the arguments, so
      // the callee's name is printed in front and is not counted among the children.
      const ast_symbol* s = reinterpret_cast<const ast_symbol*>(uintptr_t(n->payload[0]));
      out = "call:" + std::string(s->name, s->name_length);
      break;
    }
    // Kinds without a case of their own print their number only. An operator, if such a node has
    // one, is not shown, so check it separately where it matters.
    default:
      out = "k" + std::to_string(kind);
  }
  // Leaves return before the parentheses are added: a call without arguments prints "call:f" and
  // not "call:f()".
  if (n->child_count == 0) return out;
  out += "(";
  // Children are joined by single spaces in stored order, recursively. For `a + b * c` the root
  // adds "a", then the dump of the product, giving "b12(a b14(b c))".
  for (uint32_t i = 0; i < n->child_count; ++i) {
    if (i) out += " ";
    out += dump(n->children[i]);
  }
  return out + ")";
}

// The body statements of the function defined last.
const ast_node* last_body(const ParserHarness& h) {
  // root_node_ is dereferenced straight away, so call this only after a parse that has set it.
  const ast_node* root = h.root_node_;
  // Walks backwards with an unsigned index. The test comes before the decrement, so index 0 is
  // still visited and the loop ends without using a wrapped index; a root with no children falls
  // through to the null return.
  for (uint32_t i = root->child_count; i-- > 0;) {
    const ast_node* c = root->children[i];
    // The single child of the accepted definition is its body. Global declarations and definitions
    // with another child count are passed over, so helper functions written before main do not get
    // in the way.
    if (ast_node_kind_of(c) == AST_FUNCTION_DEFINITION && c->child_count == 1) return c->children[0];
  }
  return nullptr;
}

// One row of the tables below. `name` becomes part of the test's name, so it has to be unique
// within its table and use only letters, digits and underscores, as GoogleTest demands. `expected`
// is the complete log, not an excerpt.
struct message_case {
  const char* name;
  const char* source;
  uint32_t stage;
  const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of message_case. Without it a failing parameter would be printed as raw bytes or pointers
// instead of its row name.
void PrintTo(const message_case& c, std::ostream* os) { *os << c.name; }

// Carries no state. It exists so that the tables below can share one test body, with one
// instantiation per table.
class ParserMessages : public ::testing::TestWithParam<message_case> {};

// Compares the full log for equality, so an extra message, a missing one, a changed order or a
// different space fails the row. Warnings count as well, since they go to the same log. The source
// is streamed to identify the shader on failure.
TEST_P(ParserMessages, LogsExactly) {
  const message_case& c = GetParam();
  EXPECT_EQ(log_of(c.source, c.stage), c.expected) << c.source;
}

const uint32_t FRAG = STAGE_KIND_FRAGMENT, VERT = STAGE_KIND_VERTEX, GEOM = STAGE_KIND_GEOMETRY,
               TESC = STAGE_KIND_TESS_CONTROL, TESE = STAGE_KIND_TESS_EVALUATION, COMP = STAGE_KIND_COMPUTE;

// Top level, identifiers and recovery.
const message_case kCore[] = {
    {"EmptyGeometryShaderStillNeedsItsLayouts", "#version 310 es\n", GEOM,
     "0:1: S0001: No input primitive mode specified in geometry shader\n"
     "0:1: S0001: No output primitive mode specified in geometry shader\n"
     "0:1: S0060: Missing valid declaration of the output max vertices ('max_vertices' layout qualifier)\n"},
    {"TessControlNeedsVertices", "#version 310 es\n", TESC,
     "0:1: S0060: Missing valid declaration of the output patch vertex count ('vertices' layout qualifier)\n"},
    {"DoubleUnderscoreIsIllegal", "precision mediump float;\nfloat a__b;\n", FRAG,
     "0:2: L0006: Illegal identifier name 'a__b'\n"},
    {"GlPrefixIsIllegal", "precision mediump float;\nuniform float gl_x;\n", FRAG,
     "0:2: L0006: Illegal identifier name 'gl_x'\n"},
    {"MissingSemicolonAtGlobalScopeStops", "precision mediump float;\nfloat a\nfloat b\nfloat c;\n", FRAG,
     "0:3: L0001: Expected token ';', found 'float'\n"},
    {"MissingSemicolonInBodyGoesOn",
     "void main() {\n  int a = 1\n  int b = 2;\n  int c = 3\n  int d = 4;\n}\n", VERT,
     "0:3: L0001: Expected token ';', found 'int'\n0:5: L0001: Expected token ';', found 'int'\n"},
    {"ParameterNamedTwiceStopsAfterBody",
     "void f(int a, int a) { int x = 1 }\nint y\n", VERT,
     "0:1: S0022: Name 'a' used more than once as a parameter\n"},
    {"ParameterRedeclaredInBodyEssl3", "#version 300 es\nvoid f(int a) { float a; }\n", VERT,
     "0:2: S0022: Symbol 'a' redeclared\n"},
    {"ParameterHiddenInBodyEssl1", "void f(int a) { float a; }\n", VERT, ""},
    {"VersionTooLowForQualifier", "#version 300 es\nlayout(binding = 1) uniform B { float x; };\n", VERT,
     "0:2: S0059: 'binding' qualifier is not allowed in language version 300 es\n"},
    {"ReservedWordAsType", "precision mediump float;\nhalf x;\n", FRAG, "0:2: L0003: Keyword 'half' is reserved\n"},
    {"FunctionInsideFunction", "void main() { void g(); }\n", VERT,
     "0:1: L0001: Function 'g' declared or defined inside function\n"},
    {"RedeclaredAsFunction", "int f;\nvoid f() {}\n", VERT, "0:2: S0024: Symbol 'f' redeclared as a function\n"},
    {"UnexpectedEndInBody", "void main() {\n  if (true) {\n", VERT,
     "0:2: L0001: Expected token '}', found 'end of file'\n0:2: L0001: Expected token '}', found 'end of file'\n"},
};
INSTANTIATE_TEST_SUITE_P(Core, ParserMessages, ::testing::ValuesIn(kCore),
                         [](const auto& info) { return std::string(info.param.name); });

// Declarations and qualifiers.
const message_case kDeclarations[] = {
    {"PrecisionOfVectorType", "precision highp vec4;\n", FRAG,
     "0:1: S0028: Expected type for precision qualifier, got 'vec4'\n"},
    {"PrecisionWithoutQualifier", "precision float;\n", FRAG,
     "0:1: L0001: Expected precision qualifier, got 'float'\n"},
    {"AtomicPrecisionStatement", "#version 310 es\nprecision mediump atomic_uint;\n", FRAG,
     "0:2: S0028: 'atomic_uint' type requires 'highp' precision qualifier.\n"},
    // Counters are highp only, whether the precision comes before or after the storage word.
    {"AtomicMediumpBeforeUniform",
     "#version 310 es\nlayout(binding = 1, offset = 0) mediump uniform atomic_uint c;\nvoid main() {}\n", FRAG,
     "0:2: S0028: 'atomic_uint' type requires 'highp' precision qualifier.\n"},
    {"AtomicLowpArray", "#version 310 es\nlayout(binding = 0) uniform lowp atomic_uint c[2];\n", COMP,
     "0:2: S0028: 'atomic_uint' type requires 'highp' precision qualifier.\n"},
    {"AtomicMediumpParameter", "#version 310 es\nuint f(mediump atomic_uint c);\n", VERT,
     "0:2: S0028: 'atomic_uint' type requires 'highp' precision qualifier.\n"},
    {"AtomicHighp", "#version 310 es\nlayout(binding = 0) uniform highp atomic_uint c;\nuint f(highp atomic_uint a);\n",
     COMP, ""},
    {"QualifierOrderEssl300", "#version 300 es\nin highp flat int x;\n", FRAG,
     "0:2: L0001: Qualifiers specified in incorrect order or the qualifier is not allowed for the specified type\n"},
    {"QualifierOrderEssl310", "#version 310 es\nin highp flat int x;\n", FRAG, ""},
    {"ConstAfterInParameter", "#version 300 es\nvoid f(in const float x);\n", VERT,
     "0:2: L0001: 'const' qualifier must be specified first\n"},
    {"ConstBeforeInParameter", "#version 300 es\nvoid f(const in float x);\n", VERT, ""},
    {"InOutsideParameterEssl1", "in float x;\n", VERT, "0:1: L0001: Storage qualifier not allowed\n"},
    {"InoutOutsideParameter", "#version 300 es\ninout float x;\n", VERT,
     "0:2: L0001: Parameter qualifier only allowed in parameter declarations\n"},
    {"TwoStorageQualifiers", "#version 300 es\nuniform out float x;\n", VERT,
     "0:2: L0001: Multiple variable qualifiers specified\n"},
    {"SameStorageTwice", "#version 300 es\nuniform uniform float x;\n", VERT,
     "0:2: L0001: Variable qualifier specified twice\n"},
    {"InterpolationTwice", "#version 300 es\nflat smooth in float x;\n", FRAG,
     "0:2: L0001: Interpolation qualifier specified twice\n"},
    {"PrecisionTwice", "#version 300 es\nhighp mediump float x;\n", VERT, "0:2: L0001: Precision specified twice\n"},
    {"BoolWithPrecision", "mediump bool b;\n", VERT, "0:1: S0028: Boolean variable can't have a precision qualifier\n"},
    {"UniformInFunction", "void main() { uniform float u; }\n", VERT,
     "0:1: S0046: Uniform variable declared inside a function\n"},
    {"VaryingInFunction", "void main() { varying float u; }\n", VERT, "0:1: S0047: Varying declared inside a function\n"},
    {"AttributeInFunction", "void main() { attribute float u; }\n", VERT,
     "0:1: S0045: Attribute declared inside a function\n"},
    {"CentroidWithoutInOut", "#version 300 es\ncentroid float x;\n", VERT,
     "0:2: L0001: 'centroid' qualifier can be used only with 'in' and 'out' qualifiers\n"},
    {"LayoutOnPlainVariable", "#version 300 es\nlayout(location = 1) float x;\n", VERT,
     "0:2: L0001: Unexpected layout qualifier on non-interface variable\n"},
    {"InvariantInFunction", "#version 300 es\nvoid main() { invariant gl_Position; }\n", VERT,
     "0:2: S0035: All uses of invariant must be at global scope\n"},
    {"InvariantOfUniform", "uniform float u;\ninvariant u;\n", VERT,
     "0:2: S0034: Variables of this kind cannot be declared invariant\n"},
    {"InvariantOfFunction", "void f();\ninvariant f;\n", VERT, "0:2: S0034: Non-variable 'f' declared invariant\n"},
    {"InvariantAfterUse", "varying float v;\nfloat w = v;\ninvariant v;\n", VERT,
     "0:3: S0001: invariant qualifier must be specified before any use of variable 'v'\n"},
    {"InvariantFrontFacing", "invariant gl_FrontFacing;\n", FRAG,
     "0:1: S0034: 'gl_FrontFacing' cannot be declared invariant\n"},
    {"InvariantVaryingAccepted", "varying float v;\ninvariant v, gl_Position;\n", VERT, ""},
    {"InvariantFunction", "invariant float f();\n", VERT, "0:1: S0034: Only output values can be declared invariant\n"},
    {"StructWithoutMembers", "struct S {};\n", VERT, "0:1: L0001: Struct 'S' has no members\n"},
    {"DuplicateStructMember", "struct S { float a; int a; };\n", VERT, "0:1: S0024: Duplicate struct member 'a'\n"},
    {"StructRedeclared", "struct S { float a; };\nstruct S { float b; };\n", VERT,
     "0:2: S0024: Symbol 'S' redeclared\n"},
    {"StructHidesOuter", "struct S { float a; };\nvoid main() { struct S { int b; }; }\n", VERT,
     "0:2: S0024: Warning: Symbol 'S' hides declaration in the outer scope\n"},
    {"EmbeddedStructOnce", "struct S { struct T { float a; } t; };\n", VERT,
     "0:1: L0001: Embedded structure definition is not allowed\n"},
    {"UnsizedArrayInStruct", "#version 300 es\nstruct S { float a[]; };\n", VERT,
     "0:2: L0001: Struct 'S' contains unsized array 'a'\n"},
    {"VariableRedeclared", "float a;\nint a;\n", VERT, "0:2: S0022: Symbol 'a' redeclared\n"},
    {"MissingIdentifier", "float 3;\n", VERT, "0:1: L0001: Expected identifier, found '3'\n"},
    {"NotAType", "precision mediump float;\nfoo x;\n", FRAG, "0:2: L0001: Typename expected, found 'foo'\n"},
    {"EndAfterQualifier", "uniform", VERT, "0:1: L0001: Typename expected, found 'end of file'\n"},
    {"ArrayInitialiserEssl1", "float a[2] = 1.0;\n", VERT, "0:1: L0001: Expected token ';', found '='\n"},
    {"BindingOnStructMember", "#version 310 es\nstruct S { layout(binding = 1) float a; };\n", VERT,
     "0:2: L0001: Inside structures, 'binding' qualifier can be used only for samplers and image variables.\n"},
    {"ImageWithoutFormat", "#version 310 es\nuniform highp image2D img;\n", FRAG,
     "0:2: S0001: Image must specify a format layout qualifier.\n"},
    {"ImageFormatKind", "#version 310 es\nlayout(rgba32i) uniform highp readonly image2D img;\n", FRAG,
     "0:2: S0060: Invalid format qualifier used with floating-point image type\n"},
    {"ImageNeedsAccess", "#version 310 es\nlayout(rgba32f) uniform highp image2D img;\n", FRAG,
     "0:2: S0001: Image has to be qualified as 'readonly', 'writeonly' or both.\n"},
    {"ImageR32fNeedsNoAccess", "#version 310 es\nlayout(r32f) uniform highp image2D img;\n", FRAG, ""},
    {"FormatOnFloat", "#version 310 es\nlayout(rgba16f) uniform highp float f;\n", FRAG,
     "0:2: S0060: Image format qualifiers can't be used for non-image types\n"},
    {"PackingOnVariableGoesOn", "#version 300 es\nlayout(std140) uniform highp float f;\nint ;\n", VERT,
     "0:2: S0060: Interface block layout qualifiers can't be used for non-block declarations\n"},
};
INSTANTIATE_TEST_SUITE_P(Declarations, ParserMessages, ::testing::ValuesIn(kDeclarations),
                         [](const auto& info) { return std::string(info.param.name); });

// Statements.
const message_case kStatements[] = {
    {"ElseAtBodyStartGoesOn", "void main() {\n  else x = 1;\n  int y = ;\n}\n", VERT,
     "0:2: L0001: else statement not preceded by if\n0:3: L0001: Expected literal or '(', got ';'\n"},
    {"ContinueOutsideLoop", "void main() { continue; }\n", VERT, "0:1: L0001: continue used outside of loop body\n"},
    {"BreakOutsideLoop", "void main() { break; }\n", VERT, "0:1: L0001: break statement not within loop or switch\n"},
    {"BreakInSwitchContinueNot", "#version 300 es\nvoid main() { int i; switch (i) { case 0: break; continue; } }\n",
     VERT, "0:2: L0001: continue used outside of loop body\n"},
    {"SwitchEndsWithLabel", "#version 300 es\nvoid main() { int i; switch (i) { case 0: i = 1; default: } }\n", VERT,
     "0:2: L0001: no statement between a label and the end of the switch statement\n"},
    {"StatementBeforeFirstCase", "#version 300 es\nvoid main() { int i; switch (i) { i = 2; case 0: i = 1; } }\n",
     VERT, "0:2: L0001: no statements are allowed before first case statement\n"},
    {"TwoDefaults",
     "#version 300 es\nvoid main() { int i; switch (i) { default: i = 1; default: i = 2; } }\n", VERT,
     "0:2: L0001: multiple default labels in one switch\n"},
    {"CaseOutsideSwitch", "#version 300 es\nvoid main() { case 1: ; }\n", VERT,
     "0:2: L0001: case label not within a switch statement\n"},
    {"CaseUnderUnbracedIf",
     "#version 300 es\nvoid main() { int i; switch (i) { case 0: if (true) case 1: i = 2; } }\n", VERT,
     "0:2: L0001: case label can't be nested inside control flow\n"
     "0:2: L0001: Expected token '{', found 'case'\n"},
    {"NestedLabelInBlockPasses",
     "#version 300 es\nvoid main() { int i; switch (i) { case 0: { case 1: i = 2; } } }\n", VERT, ""},
    {"IfWithoutBranchBeforeBrace", "void main() { if (true) }\n", VERT,
     "0:1: L0001: Expected literal or '(', got '}'\n"},
    {"MissingParenAfterIf", "void main() { if true) {} int a = ; }\n", VERT,
     "0:1: L0001: Expected token '(', found 'true'\n0:1: L0001: Expected literal or '(', got ';'\n"},
    {"ForScopeEndsWithLoop", "void main() { for (int i = 0; i < 2; i++) {} i = 1; }\n", VERT,
     "0:1: L0002: Undeclared variable 'i'\n"},
    {"ConditionDeclaresVariable", "void main() { int j; while (bool b = j < 2) { j++; } }\n", VERT, ""},
    {"StrayBraceAtGlobalScope", "void main() { } }\n", VERT, "0:1: L0001: Typename expected, found '}'\n"},
};
// Several rows put everything on one line, so the order of the messages, not their position, shows
// how far the parser got. In MissingParenAfterIf the missing '(' comes first and the empty
// initialiser of `int a = ;` second, which proves that parsing resumed within the body.
// CaseUnderUnbracedIf gets two messages from one label: the nesting rule first, then the '{' that
// was expected there.
INSTANTIATE_TEST_SUITE_P(Statements, ParserMessages, ::testing::ValuesIn(kStatements),
                         [](const auto& info) { return std::string(info.param.name); });

// Expressions.
const message_case kExpressions[] = {
    {"OnlySemicolon", "void main() { ; int a = ; }\n", VERT, "0:1: L0001: Expected literal or '(', got ';'\n"},
    {"TwoOperands", "void main() { int a; int b; a b; }\n", VERT, "0:1: L0001: Expected token ';' \n"},
    {"UnknownFunction", "void main() { foo(1); }\n", VERT, "0:1: L0002: No matching function for call to 'foo'\n"},
    {"UnknownVariable", "void main() { x = 1; }\n", VERT, "0:1: L0002: Undeclared variable 'x'\n"},
    {"TypeAsVariable", "struct S { float a; };\nvoid main() { float f = S.a; }\n", VERT,
     "0:2: S0001: Type 'S' referred to as a variable\n"},
    {"NotAFunction", "void main() { int f; f(1); }\n", VERT, "0:1: S0001: 'f' is not a function\n"},
    {"UnclosedParen", "void main() { int a = (1 + 2; }\n", VERT, "0:1: L0001: No matching ')'\n"},
    {"UnmatchedCloseParen", "void main() { int a = 1 + 2); }\n", VERT, "0:1: L0001: No matching '('\n"},
    {"ColonWithoutQuestion", "void main() { int a = 1 : 2; }\n", VERT, "0:1: L0001: Expected token ';', found ':'\n"},
    {"QuestionWithoutColon", "void main() { int a = true ? 1; }\n", VERT, "0:1: L0001: No matching ':'\n"},
    {"TypeEndsInitialiser", "void main() { vec2 a = vec2; }\n", VERT,
     "0:1: L0001: Expected literal or '(', got 'vec2'\n"},
    {"ConstructorWithoutParen", "void main() { vec2 a; a = vec2; }\n", VERT,
     "0:1: L0001: Expected token '(', or '[' found ';'\n"},
    {"MissingOperand", "void main() { int a = 1 +; }\n", VERT, "0:1: L0001: Expected literal or '(', got ';'\n"},
    {"MissingArgument", "void main() { vec2 a = vec2(1.0, ); }\n", VERT,
     "0:1: L0001: Expected literal or '(', got ')'\n"},
    {"BraceInExpression", "void main() { int a = {1}; }\n", VERT, "0:1: L0001: Expected token ';', found '{'\n"},
    {"BarrierInControlFlow",
     "#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(vertices = 3) out;\n"
     "void main() { if (true) barrier(); }\n",
     TESC, "0:4: S0001: barrier() call within control flow\n0:4: L0001: Expected literal or '(', got '}'\n"},
    {"BarrierOutsideMain",
     "#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(vertices = 3) out;\n"
     "void f() { barrier(); }\n",
     TESC, "0:4: S0001: barrier() call from a function that is not 'main'\n"},
    {"BarrierAfterReturn",
     "#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(vertices = 3) out;\n"
     "void main() { return; barrier(); }\n",
     TESC, "0:4: S0001: barrier() call after a return statement\n"},
    {"BarrierInFragmentShader", "#version 310 es\nvoid main() { if (true) barrier(); }\n", FRAG, ""},
    // The bounding-box outputs exist only under their own directive, not under the tessellation one.
    {"BoundingBoxWithoutDirective",
     "#version 310 es\n#extension GL_EXT_tessellation_shader : enable\nlayout(vertices = 3) out;\n"
     "void main() { gl_BoundingBoxEXT[0] = vec4(0.0); }\n",
     TESC, "0:4: L0002: Undeclared variable 'gl_BoundingBoxEXT'\n"},
    {"BoundingBoxOesUnderExtDirective",
     "#version 310 es\n#extension GL_EXT_tessellation_shader : enable\n"
     "#extension GL_EXT_primitive_bounding_box : enable\nlayout(vertices = 3) out;\n"
     "void main() { gl_BoundingBoxOES[1] = vec4(1.0); }\n",
     TESC, "0:5: L0002: Undeclared variable 'gl_BoundingBoxOES'\n"},
    {"BoundingBoxWithDirective",
     "#version 310 es\n#extension GL_EXT_tessellation_shader : enable\n"
     "#extension GL_OES_primitive_bounding_box : require\nlayout(vertices = 3) out;\n"
     "void main() { gl_BoundingBoxOES[0] = vec4(0.0); gl_BoundingBoxOES[1] = vec4(1.0); }\n",
     TESC, ""},
};
// The same mistake can give different texts depending on where it stands. A bare `vec2` as an
// initialiser is reported as a missing literal, while in the assignment `a = vec2;` the parser
// asks for '(' or '['. In BarrierInControlFlow the rejected call leaves a second error at the
// closing brace. The text for TwoOperands ends in a space before the line break, and that space is
// compared as well.
INSTANTIATE_TEST_SUITE_P(Expressions, ParserMessages, ::testing::ValuesIn(kExpressions),
                         [](const auto& info) { return std::string(info.param.name); });

// Layout qualifiers and standalone layout declarations.
const message_case kLayouts[] = {
    {"LocationTooLarge", "#version 300 es\nlayout(location = 70000) in vec4 v;\n", VERT,
     "0:2: S0059: Value for 'location' qualifier should be smaller than 65535\n"},
    {"VerticesZero", "#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(vertices = 0) out;\n",
     TESC,
     "0:3: S0059: Value for 'vertices' qualifier should be in the range 1 to 32\n"
     "0:3: S0060: Missing valid declaration of the output patch vertex count ('vertices' layout qualifier)\n"},
    {"VerticesTooMany",
     "#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(vertices = 33) out;\n", TESC,
     "0:3: S0059: Value for 'vertices' qualifier should be in the range 1 to 32\n"},
    {"NumViewsTooMany", "#version 300 es\n#extension GL_OVR_multiview : enable\nlayout(num_views = 5) in;\n", VERT,
     "0:3: S0059: Value for 'num_views' qualifier should be in the range 1 to 4\n"},
    {"UnknownLayoutName", "#version 300 es\nlayout(foo) uniform B { float x; };\n", VERT,
     "0:2: S0059: Expected layout qualifier identifier, got 'foo'\n"},
    {"Std430InEssl300", "#version 300 es\nlayout(std430) uniform;\n", VERT,
     "0:2: S0059: Expected layout qualifier identifier, got 'std430'\n"},
    {"Std430OnUniformDefault", "#version 310 es\nlayout(std430) uniform;\n", VERT,
     "0:2: L0001: std430 layout qualifier can only be used in storage buffer layout declaration\n"},
    {"LayoutValueNotInteger", "#version 300 es\nlayout(location = x) in vec4 v;\n", VERT,
     "0:2: L0001: Expected token 'signed integer literal', or 'unsigned integer literal' found 'identifier'\n"},
    {"LayoutValueMissingAssign", "#version 300 es\nlayout(location 1) in vec4 v;\n", VERT,
     "0:2: L0001: Expected token '=', found 'signed integer literal'\n"},
    {"LayoutValueBeyond32Bits", "#version 300 es\nlayout(location = 4294967296) in vec4 v;\n", VERT,
     "0:2: L0005: Integer literal '4294967296' is too long\n"},
    {"MaxVertices256", "#version 310 es\n#extension GL_OES_geometry_shader : enable\n"
     "layout(points) in;\nlayout(points, max_vertices = 256) out;\n", GEOM, ""},
    {"MaxVertices257", "#version 310 es\n#extension GL_OES_geometry_shader : enable\n"
     "layout(points) in;\nlayout(points, max_vertices = 257) out;\n", GEOM,
     "0:4: L0001: Value of 'max_vertices' layout qualifier not allowed to exceed gl_MaxGeometryOutputVertices\n"},
    {"OrderingBetweenDeclarations",
     "#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(cw) in;\nlayout(ccw) in;\n", TESE,
     "0:4: S0060: Redeclaration of ordering layout qualifier with contradictory value between layout declarations\n"},
    {"OrderingInOneList", "#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(cw, ccw) in;\n",
     TESE, "0:3: S0060: Redeclaration of ordering layout qualifier with contradictory value in the same layout declaration\n"},
    {"LocalSizeOutsideCompute", "#version 310 es\nlayout(local_size_x = 2) in;\n", FRAG,
     "0:2: L0001: Work-group size qualifiers are allowed only in compute shaders\n"},
    {"LocalSizeDiffers", "#version 310 es\nlayout(local_size_x = 2) in;\nlayout(local_size_x = 4) in;\n", COMP,
     "0:3: L0001: local_size_x qualifier was not set in the first declaraton or had a different value\n"},
    {"LocalSizeUnsetDiffers", "#version 310 es\nlayout(local_size_x = 2) in;\nlayout(local_size_y = 4) in;\n", COMP,
     "0:3: L0001: local_size_x qualifier was not set in the first declaraton or had a different value\n"},
    {"LocalSizeRepeated", "#version 310 es\nlayout(local_size_x = 2) in;\nlayout(local_size_x = 2) in;\n", COMP, ""},
    {"UniformDefaultWithLocation", "#version 310 es\nlayout(location = 1) uniform;\n", VERT,
     "0:2: L0001: Unexpected layout qualifier(s) found for uniform block layout declaration\n"},
    {"AtomicDefaultWithoutBinding", "#version 310 es\nlayout(offset = 4) uniform atomic_uint;\n", VERT,
     "0:2: L0001: binding layout qualifier has to be specifed for uniform atomic_uint layout declaration\n"},
    {"AtomicDefaultBindingTooLarge", "#version 310 es\nlayout(binding = 9) uniform atomic_uint;\n", VERT,
     "0:2: S0059: Binding point in layout declaration (binding = 9) exceeds the number of atomic counter bindings "
     "(maximum allowed is 7)\n"},
    {"OutLayoutOutsideGeometry", "#version 310 es\n#extension GL_OES_geometry_shader : enable\n"
     "layout(max_vertices = 3) out;\n", VERT,
     "0:3: L0001: 'max_vertices' layout qualifier is allowed only in geometry shaders\n"},
    {"EarlyTestsOnVariable", "#version 310 es\nlayout(early_fragment_tests) in float x;\n", FRAG,
     "0:2: S0060: 'early_fragment_tests' layout qualifier is only allowed for standalone interface qualifier 'in'\n"},
};
// Out-of-range values do not all behave alike. `vertices = 0` is logged for its range and again as
// a missing declaration, while 33 gets the range message only. In LocalSizeUnsetDiffers the second
// list sets just y, so x goes from 2 to unset, and x is the one named. 4294967296 is 2 to the
// power of 32, the first value that no longer fits, and it is refused as a literal before a range
// rule for locations is reported.
INSTANTIATE_TEST_SUITE_P(Layouts, ParserMessages, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Interface blocks.
const message_case kBlocks[] = {
    {"MemberNameClashesWithGlobal", "#version 300 es\nuniform B { float x; };\nfloat x;\n", VERT,
     "0:3: S0022: Symbol 'x' redeclared\n"},
    {"BlockNameTwice", "#version 300 es\nuniform B { float x; } b1;\nuniform B { float y; } b2;\n", VERT,
     "0:3: S0024: Symbol 'B' redeclared\n"},
    {"UniformAndBufferBlocksOfOneName",
     "#version 310 es\nuniform B { float x; } b1;\nbuffer B { float y; } b2;\n", VERT, ""},
    {"EmptyBlock", "#version 300 es\nuniform B { } b;\n", VERT, "0:2: L0001: Interface block 'B' has no members\n"},
    {"DuplicateBlockMember", "#version 300 es\nuniform B { float x; float x; } b;\n", VERT,
     "0:2: S0024: Duplicate interface block member 'x'\n"},
    {"BlockInsideFunction", "#version 300 es\nvoid main() { uniform B { float x; } b; }\n", VERT,
     "0:2: L0001: Error declaring interface block 'B', interface blocks can be declared only at global scope"},
    {"InBlockNeedsExtension", "#version 310 es\nin B { float x; } b;\n", FRAG,
     "0:2: L0001: Invalid qualifier 'in' for interface block\n"},
    {"UniformBlockWithLocation", "#version 300 es\nlayout(location = 0) uniform B { float x; } b;\n", VERT,
     "0:2: L0001: Uniform blocks cannot have 'location' qualifier\n"},
    {"StructInBlock", "#version 300 es\nuniform B { struct S { float a; } s; } b;\n", VERT,
     "0:2: L0001: Structure definition is not allowed inside an interface block\n"},
    {"InstanceFollowedByParen", "#version 300 es\nuniform B { float x; } b(\n", VERT,
     "0:2: L0001: Expected token ';', found '('\n"},
    {"PerVertexRedeclaredTwice",
     "#version 310 es\n#extension GL_OES_shader_io_blocks : enable\n"
     "out gl_PerVertex { vec4 gl_Position; };\nout gl_PerVertex { vec4 gl_Position; };\n",
     VERT, "0:4: S0022: Symbol 'gl_PerVertex' redeclared more than once\n"},
    {"PerVertexUnknownMember",
     "#version 310 es\n#extension GL_OES_shader_io_blocks : enable\nout gl_PerVertex { vec4 gl_Color; };\n", VERT,
     "0:3: L0006: Member not part of the original block 'gl_PerVertex'\n"},
    {"PerVertexMemberOfOtherType",
     "#version 310 es\n#extension GL_OES_shader_io_blocks : enable\nout gl_PerVertex { vec3 gl_Position; };\n", VERT,
     "0:3: L0006: Member of the original block 'gl_PerVertex' declared with different type\n"},
    {"TessInputNeedsGlIn",
     "#version 310 es\n#extension GL_OES_tessellation_shader : enable\n#extension GL_OES_shader_io_blocks : enable\n"
     "layout(vertices = 3) out;\nin gl_PerVertex { vec4 gl_Position; } gl_out[];\n",
     TESC, "0:5: L0001: interface block 'gl_PerVertex' must be redeclared using its instance name\n"},
    {"TessInputRedeclared",
     "#version 310 es\n#extension GL_OES_tessellation_shader : enable\n#extension GL_OES_shader_io_blocks : enable\n"
     "layout(vertices = 3) out;\nin gl_PerVertex { vec4 gl_Position; } gl_in[gl_MaxPatchVertices];\n",
     TESC, ""},
};
// The text expected by BlockInsideFunction has no line break at its end, unlike the other messages
// here; adding one would break the comparison. In TessInputNeedsGlIn the block is an input but
// carries the instance name gl_out, which is what the message objects to. The gl_PerVertex rows
// check the member's name and its type against the built-in block separately.
INSTANTIATE_TEST_SUITE_P(Blocks, ParserMessages, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// trees

struct tree_case {
  // The last of these statements is the one that gets compared; those before it only declare the
  // names it uses.
  const char* source;  // statements inside main
  const char* expected;
};

// The shapes pin down precedence and grouping. `a - b - c` groups to the left as "b13(b13(a b)
// c)", `a = b = c` to the right as "a61(a a61(b c))", and the conditional operator nests in
// whichever operand holds the second one.
TEST(ParserTree, ExpressionShapes) {
  const tree_case cases[] = {
      {"int a; int b; int c; a = b = c;", "a61(a a61(b c))"},
      {"int a; int b; int c; int d = a - b - c;", "b13(b13(a b) c)"},
      {"int a; int b; int c; int d = -a * b;", "b14(u10(a) b)"},
      {"int a; int b; int d = a - -b;", "b13(a u10(b))"},
      {"bool p; bool q; int a; int b; int c; int d = p ? a : q ? b : c;", "?(p a ?(q b c))"},
      {"bool p; bool q; int a; int b; int c; int d = p ? q ? a : b : c;", "?(p ?(q a b) c)"},
      {"int a; int b; int c; int d = a + b * c;", "b12(a b14(b c))"},
      {"int a; int b; bool d = a < b == true;", "b19(b17(a b) c)"},
      {"int a; int b; a += b++;", "a62(a u7(b))"},
      {"int a; int b; int d = ++a + b;", "b12(u6(a) b)"},
      {"int a; int b; int c; int d = (a, b, c);", "b50(b50(a b) c)"},
  };
  for (const tree_case& c : cases) {
    // A new harness per case, because the cases declare the same names again and again.
    ParserHarness h;
    // main is the only function in the generated source, so last_body() is sure to pick the
    // statements of this case.
    std::string source = std::string("#version 300 es\nvoid main() { ") + c.source + " }\n";
    ASSERT_TRUE(h.parse(source, STAGE_KIND_VERTEX)) << c.source;
    EXPECT_EQ(h.log_text(), "") << c.source;
    const ast_node* body = last_body(h);
    ASSERT_NE(body, nullptr);
    // Needs at least one statement, since child_count is unsigned and zero minus one would wrap.
    // Every case above has several.
    const ast_node* last = body->children[body->child_count - 1];
    // A declaration is replaced by its first child, the initialiser. For `int d = a - b - c;` the
    // dump therefore starts at the subtraction; a plain assignment such as `a += b++;` is dumped
    // as it stands.
    if (ast_node_kind_of(last) == AST_VARIABLE_DECLARATION) last = last->children[0];
    EXPECT_EQ(dump(last), c.expected) << c.source;
  }
}

TEST(ParserTree, CallsConstructorsAndMethods) {
  // One program covers the cases, and the numbers in its comments are indexes into the body of
  // main. Inserting a statement there shifts the later indexes and the count checked below.
  ParserHarness h;
  ASSERT_TRUE(h.parse("#version 300 es\nprecision mediump float;\n"
                      "float f() { return 1.0; }\nfloat g(float x, float y) { return x; }\n"
                      "struct S { float a[2]; };\n"
                      "void main() {\n"
                      "  float a = f();\n"                       // 0: no arguments
                      "  float b = g((a, a), a);\n"              // 1: a comma expression is one argument
                      "  float c[3];\n"                          // 2
                      "  int n = c.length();\n"                  // 3: method with the object only
                      "  S s;\n"                                 // 4
                      "  float d = s.a[1];\n"                    // 5: index applies to the member
                      "  float e[] = float[](1.0, 2.0);\n"       // 6
                      "  float k[2] = float[2](1.0, 2.0);\n"     // 7
                      "}\n",
                      STAGE_KIND_VERTEX));
  ASSERT_EQ(h.log_text(), "");
  const ast_node* body = last_body(h);
  ASSERT_NE(body, nullptr);
  // Eight statements in main, one node each. Stopping here on a mismatch keeps the fixed indexes
  // below from reading past the children.
  ASSERT_EQ(body->child_count, 8u);
  // Gives the initialiser of statement i. Statements 2 and 4 declare c and s without one, so they
  // are not asked for.
  auto init = [&](uint32_t i) { return body->children[i]->children[0]; };
  EXPECT_EQ(dump(init(0)), "call:f");
  // Two arguments, not three: the comma inside the inner parentheses became operator 50, while the
  // one outside separated the arguments.
  EXPECT_EQ(dump(init(1)), "call:g(b50(a a) a)");
  // The object is the node's only child. The method is encoded in the operator number, so there is
  // no argument list to look at.
  EXPECT_EQ(dump(init(3)), "u2(c)");
  // The index is the root and the member access lies below it, which reads as (s.a)[1]. The dump
  // does not print the member's name, as only the operator and the children of a unary node are
  // shown.
  EXPECT_EQ(dump(init(5)), "b49(u1(s) 1)");
  const ast_node* unsized = init(6);
  EXPECT_EQ(ast_node_kind_of(unsized), uint32_t(AST_CONSTRUCTOR));
  ASSERT_NE(unsized->type, nullptr);
  // Right after parsing, the constructor's type is still an unresolved array. What separates
  // `float[]` from `float[2]` at this point is the sized flag, and the two values are already
  // counted as children.
  EXPECT_EQ(unsized->type->kind, uint32_t(TYPE_UNRESOLVED_ARRAY));
  EXPECT_FALSE(unsized->type->parse_flags & TYPE_FLAG_SIZED);
  EXPECT_EQ(unsized->child_count, 2u);
  const ast_node* sized = init(7);
  // With a written size the flag is set and the size is kept as an expression tree, here the
  // integer constant 2, instead of a finished number.
  EXPECT_TRUE(sized->type->parse_flags & TYPE_FLAG_SIZED);
  EXPECT_EQ(dump(sized->type->size_expression), "2");
}

TEST(ParserTree, DanglingElseBelongsToInnerIf) {
  // The first `if` has one else for two candidates. The second has a do-while as its unbraced
  // branch, where the semicolon after `while (q)` has to end the loop without ending the outer
  // `if`.
  ParserHarness h;
  ASSERT_TRUE(h.parse("void main() { bool p; bool q; int a;\n"
                      "  if (p) if (q) a = 1; else a = 2;\n"
                      "  if (p) do a = 3; while (q); else a = 4;\n"
                      "}\n",
                      STAGE_KIND_VERTEX));
  ASSERT_EQ(h.log_text(), "");
  const ast_node* body = last_body(h);
  // Three declarations and two ifs, so the statements of interest sit at indexes 3 and 4.
  ASSERT_EQ(body->child_count, 5u);
  const ast_node* first = body->children[3];
  ASSERT_EQ(ast_node_kind_of(first), uint32_t(AST_IF));
  // An if node has the slots condition, then-branch and else-branch. The third slot exists even
  // without an else and is null in that case, so code walking the tree has to expect null
  // children.
  EXPECT_EQ(first->children[2], nullptr);
  const ast_node* inner = first->children[1];
  ASSERT_EQ(ast_node_kind_of(inner), uint32_t(AST_IF));
  EXPECT_NE(inner->children[2], nullptr);
  const ast_node* second = body->children[4];
  ASSERT_EQ(ast_node_kind_of(second), uint32_t(AST_IF));
  // The loop took the `while (q)` as its own condition, so the else that follows is still free to
  // attach to the outer if.
  EXPECT_EQ(ast_node_kind_of(second->children[1]), uint32_t(AST_DO_WHILE));
  EXPECT_NE(second->children[2], nullptr);
}

TEST(ParserTree, LoopsAndSwitch) {
  ParserHarness h;
  ASSERT_TRUE(h.parse("#version 300 es\nvoid main() { int i;\n"
                      "  for (;;) { break; }\n"
                      "  switch (i) { case 1: i = 2; break; default: i = 3; }\n"
                      "}\n",
                      STAGE_KIND_VERTEX));
  ASSERT_EQ(h.log_text(), "");
  const ast_node* body = last_body(h);
  // The declaration of i, the for and the switch.
  ASSERT_EQ(body->child_count, 3u);
  const ast_node* loop = body->children[1];
  ASSERT_EQ(ast_node_kind_of(loop), uint32_t(AST_FOR));
  // The condition of `for (;;)` was left out in the source, yet slot 1 is not null: the parser
  // puts in a boolean constant with the value 1, so the loop reads as `for (; true;)`.
  const ast_node* condition = loop->children[1];
  ASSERT_EQ(ast_node_kind_of(condition), uint32_t(AST_CONSTANT));
  EXPECT_EQ(condition->type->kind, uint32_t(TYPE_BOOL));
  EXPECT_EQ(condition->payload[0], 1u);
  const ast_node* sw = body->children[2];
  ASSERT_EQ(ast_node_kind_of(sw), uint32_t(AST_SWITCH));
  // The labels hang directly under this list, and the statements after a label are children of
  // that label and not of the list. Two labels therefore give two children, however many
  // statements they hold.
  const ast_node* list = sw->children[1];
  ASSERT_EQ(list->child_count, 2u);
  EXPECT_EQ(ast_node_kind_of(list->children[0]), uint32_t(AST_CASE));
  EXPECT_EQ(list->children[0]->child_count, 3u);  // value, assignment, break
  EXPECT_EQ(ast_node_kind_of(list->children[1]), uint32_t(AST_DEFAULT));
  // A default label has no value node, so its one child is the assignment. The case label above
  // has the value in front of its two statements and thus three.
  EXPECT_EQ(list->children[1]->child_count, 1u);
}

// ---------------------------------------------------------------------------
// declarations

TEST(ParserDeclarations, SymbolsCarryQualifiersAndTypes) {
  // The order of lines in this source matters. tex stands before the precision statement, and the
  // counters that depend on a default offset stand after the declaration that sets it.
  ParserHarness h;
  ASSERT_TRUE(h.parse("#version 310 es\n"
                      "uniform sampler2D tex;\n"
                      "precision highp float;\n"
                      "float a[2][3];\n"
                      "float[2] b[3];\n"
                      "layout(binding = 1, offset = 4) uniform atomic_uint c0;\n"
                      "layout(binding = 1) uniform atomic_uint c1;\n"
                      "layout(binding = 2, offset = 8) uniform atomic_uint;\n"
                      "layout(binding = 2) uniform atomic_uint c2;\n"
                      "layout(binding = 2) uniform atomic_uint c3;\n",
                      STAGE_KIND_FRAGMENT));
  ASSERT_EQ(h.log_text(), "");
  ast_symbol* tex = h.global("tex");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(qual_get(&tex->qualifiers, QF_STORAGE), uint32_t(STORAGE_UNIFORM));
  // Nothing was written in front of sampler2D, and the qualifier field stays 0 to say so; it is
  // not filled in from a default.
  EXPECT_EQ(qual_get(&tex->qualifiers, QF_PRECISION), 0u);
  EXPECT_EQ(tex->type->kind, uint32_t(TYPE_SAMPLER2D));
  EXPECT_EQ(tex->variable_class, uint32_t(CLASS_UNIFORM));
  EXPECT_EQ(ast_symbol_level(tex), uint32_t(DECL_CLASSIFIED));

  const ast_node* root = h.root_node_;
  // Index 1 because the root keeps source order and `uniform sampler2D tex;` comes first.
  const ast_node* precision = root->children[1];
  ASSERT_EQ(ast_node_kind_of(precision), uint32_t(AST_PRECISION_DECLARATION));
  // Two values share one 64-bit payload: the type kind in the low 32 bits and the precision in the
  // high 32 bits, with 3 for highp. The casts come before the shift because shifting a 32-bit
  // value by 32 would be undefined.
  EXPECT_EQ(precision->payload[0], uint64_t(TYPE_FLOAT) | (uint64_t(3) << 32));

  // [2][3] is an array of 2 arrays of 3; float[2] b[3] an array of 3 of 2.
  auto outer_size = [](const ast_type* t) { return dump(t->size_expression); };
  const ast_type* a = h.global("a")->type;
  EXPECT_EQ(outer_size(a), "2");
  EXPECT_EQ(outer_size(a->element), "3");
  const ast_type* b = h.global("b")->type;
  EXPECT_EQ(outer_size(b), "3");
  EXPECT_EQ(outer_size(b->element), "2");

  EXPECT_EQ(h.global("c0")->qualifiers.offset, 4u);
  EXPECT_EQ(h.global("c1")->qualifiers.offset, 0xffffffffu);  // the binding's default is spent
  // c2 has no offset of its own and takes the 8 from the standalone declaration for binding 2.
  EXPECT_EQ(h.global("c2")->qualifiers.offset, 8u);
  // The default is used up by c2, so c3 on the same binding falls back to the all-ones value that
  // stands for "no offset given". A plain 0 could not serve as that mark, being a valid offset.
  EXPECT_EQ(h.global("c3")->qualifiers.offset, 0xffffffffu);
}

TEST(ParserDeclarations, BlocksTakeDefaultLayoutsAndMarkTheLastBufferArray) {
  // u0 comes before the standalone `uniform` layout and u1 after it, which shows that a default
  // reaches only the blocks that follow.
  ParserHarness h;
  ASSERT_TRUE(h.parse("#version 310 es\n"
                      "uniform U0 { highp float x; } u0;\n"
                      "layout(std140, row_major) uniform;\n"
                      "uniform U1 { highp float y[2]; } u1;\n"
                      "buffer S1 { highp float z; highp float w[]; } s1;\n"
                      "uniform N { highp float member; };\n",
                      STAGE_KIND_VERTEX));
  ASSERT_EQ(h.log_text(), "");
  // Blocks with an instance name are looked up by that name; the block variable carries the
  // qualifiers.
  auto packing = [&](const char* name) { return qual_get(&h.global(name)->qualifiers, QF_PACKING); };
  EXPECT_EQ(packing("u0"), 0u);
  EXPECT_EQ(packing("u1"), 2u);
  EXPECT_EQ(qual_get(&h.global("u1")->qualifiers, QF_MATRIX_ORDER), 1u);
  // y is the last member of its block and an array, but the block is a uniform block, so the mark
  // must be missing. It is meant for the trailing array of a buffer block.
  EXPECT_FALSE(h.global("u1")->type->members->type->parse_flags & TYPE_FLAG_LAST_MEMBER);
  // Members form a linked list in source order: the head is z and the next one is w.
  const ast_member* w = h.global("s1")->type->members->next;
  EXPECT_TRUE(w->type->parse_flags & TYPE_FLAG_LAST_MEMBER);
  // A nameless block makes its members globals, and the driver's member
  // dictionary maps them to the block variable.
  ast_symbol* member = h.global("member");
  ASSERT_NE(member, nullptr);
  // The block has no instance name, so its variable is found under the block name N. The key is
  // passed with its length, the six letters of "member".
  EXPECT_EQ(dict_find(&h.members_, "member", 6), h.global("N"));
}

TEST(ParserDeclarations, PerVertexRedeclarationHidesTheOtherMembers) {
  // The redeclaration names gl_Position alone. A shader doing this gives up the members it leaves
  // out, so gl_PointSize must no longer resolve, although the built-in block has it.
  ParserHarness h;
  ASSERT_TRUE(h.parse("#version 310 es\n#extension GL_OES_shader_io_blocks : enable\n"
                      "out gl_PerVertex { vec4 gl_Position; };\n",
                      STAGE_KIND_VERTEX));
  ASSERT_EQ(h.log_text(), "");
  EXPECT_NE(h.global("gl_Position"), nullptr);
  EXPECT_EQ(h.global("gl_PointSize"), nullptr);
  // The flag records that the one permitted redeclaration has happened. PerVertexRedeclaredTwice
  // in the block table covers the message for a second one.
  EXPECT_TRUE(h.global("gl_PerVertex")->flags & SYMBOL_REDECLARED);
}

TEST(ParserDeclarations, StorageClassesByStage) {
  // The declared variable has the name v in each row, so the loop can use a single lookup. The
  // field is spelled klass because `class` is a keyword.
  struct row {
    const char* source;
    uint32_t stage;
    uint32_t klass;
  } const rows[] = {
      {"#version 300 es\nin vec4 v;\n", STAGE_KIND_VERTEX, CLASS_VERTEX_IN},
      {"#version 300 es\nout vec4 v;\n", STAGE_KIND_VERTEX, CLASS_VERTEX_OUT},
      {"#version 300 es\nprecision mediump float;\nin vec4 v;\n", STAGE_KIND_FRAGMENT, CLASS_FRAGMENT_IN},
      {"#version 300 es\nprecision mediump float;\nout vec4 v;\n", STAGE_KIND_FRAGMENT, CLASS_FRAGMENT_OUT},
      {"varying vec4 v;\n", STAGE_KIND_VERTEX, CLASS_VERTEX_OUT},
      {"precision mediump float;\nvarying vec4 v;\n", STAGE_KIND_FRAGMENT, CLASS_FRAGMENT_IN},
      {"attribute vec4 v;\n", STAGE_KIND_VERTEX, CLASS_VERTEX_IN},
      {"#version 310 es\nshared vec4 v;\n", STAGE_KIND_COMPUTE, CLASS_SHARED},
      {"#version 310 es\nbuffer B { vec4 x; } v;\n", STAGE_KIND_COMPUTE, CLASS_BUFFER},
      {"#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(vertices = 3) out;\n"
       "patch out vec4 v;\n",
       STAGE_KIND_TESS_CONTROL, CLASS_PATCH_OUT},
      {"#version 310 es\n#extension GL_OES_tessellation_shader : enable\nin vec4 v[];\n",
       STAGE_KIND_TESS_EVALUATION, CLASS_PER_VERTEX_IN},
  };
  // The same word leads to different classes depending on the stage: `varying` is an output in a
  // vertex shader and an input in a fragment shader. The fragment rows also need a precision
  // statement, since GLSL ES has no default float precision there.
  for (const row& r : rows) {
    ParserHarness h;
    ASSERT_TRUE(h.parse(r.source, r.stage)) << r.source;
    EXPECT_EQ(h.log_text(), "") << r.source;
    ast_symbol* v = h.global("v");
    // Ends the test before v is dereferenced if the lookup failed.
    ASSERT_NE(v, nullptr) << r.source;
    EXPECT_EQ(v->variable_class, r.klass) << r.source;
    // The class is only meaningful once the symbol has reached this level, so both are checked
    // together.
    EXPECT_EQ(ast_symbol_level(v), uint32_t(DECL_CLASSIFIED)) << r.source;
  }
}

TEST(ParserDeclarations, InvariantAllMarksOutputs) {
  ParserHarness h;
  ASSERT_TRUE(h.parse("#pragma STDGL invariant(all)\nvarying vec4 v;\nuniform vec4 u;\n", STAGE_KIND_VERTEX));
  ASSERT_EQ(h.log_text(), "");
  EXPECT_TRUE(qual_invariant(&h.global("v")->qualifiers));
  EXPECT_FALSE(qual_invariant(&h.global("u")->qualifiers));
}

TEST(ParserDeclarations, LongIdentifierLoggedOnceInEssl3Only) {
  // One character more than the 1024 that the message allows.
  std::string name(1025, 'a');
  std::string three = log_of("#version 300 es\nfloat " + name + ";\n", STAGE_KIND_VERTEX);
  EXPECT_EQ(three, "0:2: L0004: Identifier name '" + name + "' is too long (1025 characters, allowed 1024) \n");
  ParserHarness h;
  ASSERT_TRUE(h.parse("float " + name + ";\n", STAGE_KIND_VERTEX));
  EXPECT_EQ(h.log_text(), "");
  // In the older language version the name is declared with its full length; the lookup uses all
  // 1025 characters, so a shortened name would not be found.
  EXPECT_NE(h.global(name.c_str()), nullptr);
}

// ---------------------------------------------------------------------------
// layout values

TEST(ParserLayouts, ValuesAreStoredWhatEverTheRangeMessage) {
  // The parse result is not checked because the first declaration is over the limit for locations.
  // The point is what is left in the qualifiers afterwards: reporting a value does not clear or
  // clamp it.
  ParserHarness h;
  h.parse("#version 310 es\n"
          "layout(location = 70000) in vec4 v;\n"
          "layout(binding = 1, binding = 2) uniform sampler2D s;\n"
          "layout(location = 4294967295) in vec4 w;\n",
          STAGE_KIND_VERTEX);
  EXPECT_EQ(h.global("v")->qualifiers.location, 70000u);
  // When a qualifier is repeated in one list, the later value replaces the earlier one: 1 is
  // overwritten by 2.
  EXPECT_EQ(h.global("s")->qualifiers.binding, 2u);
  // The largest 32-bit value is kept whole, not wrapped into a small one.
  EXPECT_EQ(h.global("w")->qualifiers.location, 4294967295u);
}

TEST(ParserLayouts, ShaderLevelSettings) {
  {
    // Separate scopes give each stage a harness, and thereby settings, of its own.
    ParserHarness h;
    ASSERT_TRUE(h.parse("#version 310 es\nlayout(local_size_x = 4) in;\n", STAGE_KIND_COMPUTE));
    ASSERT_EQ(h.log_text(), "");
    ASSERT_NE(h.settings_.work_group, nullptr);
    EXPECT_EQ(int64_t(h.settings_.work_group->payload[0]), 4);
    // The payload is unsigned, so the cast is needed to see -1. It marks a size that the shader
    // did not give; the parser does not put a 1 in its place here, which lets later declarations
    // tell unset from set.
    EXPECT_EQ(int64_t(h.settings_.work_group->payload[1]), -1);
    EXPECT_EQ(int64_t(h.settings_.work_group->payload[2]), -1);
    // Defaults applied at the end of the unit.
    EXPECT_EQ(h.settings_.vertex_spacing, 1);
    // The value used when no ordering was written. An explicit `cw`, tested in the last scope,
    // gives 1 instead.
    EXPECT_EQ(h.settings_.ordering, 2);
    EXPECT_EQ(h.settings_.invocations, 1);
  }
  {
    ParserHarness h;
    ASSERT_TRUE(h.parse("#version 310 es\n#extension GL_OES_geometry_shader : enable\n"
                        "layout(triangles, invocations = 70000) in;\nlayout(points, max_vertices = 4) out;\n",
                        STAGE_KIND_GEOMETRY));
    ASSERT_EQ(h.log_text(), "");
    // Input and output primitives are separate settings, filled from the `in` and the `out`
    // declaration: triangles is stored as 3 and points as 1.
    EXPECT_EQ(h.settings_.input_primitive, 3);
    EXPECT_EQ(h.settings_.output_primitive, 1);
    EXPECT_EQ(h.settings_.max_vertices, 4);
    // A count beyond the 16-bit field is kept large, not wrapped.
    EXPECT_EQ(h.settings_.invocations, 65534);
  }
  {
    ParserHarness h;
    ASSERT_TRUE(h.parse("#version 310 es\n#extension GL_OES_tessellation_shader : enable\n"
                        "layout(triangles, fractional_odd_spacing, cw, point_mode) in;\n",
                        STAGE_KIND_TESS_EVALUATION));
    ASSERT_EQ(h.log_text(), "");
    // All four settings come from a single list, which shows that the qualifiers are collected
    // independently and do not overwrite each other. The spacing of 3 replaces the default of 1
    // seen for the compute shader.
    EXPECT_EQ(h.settings_.primitive_mode, 1);
    EXPECT_EQ(h.settings_.vertex_spacing, 3);
    EXPECT_EQ(h.settings_.ordering, 1);
    EXPECT_EQ(h.settings_.point_mode, 1);
  }
}

TEST(ParserLayouts, SecondImageFormatFailsTheNextImage) {
  // Both formats stand in the same list, so the message is about the repetition and is the only
  // one expected. Nothing is said about the second format itself.
  EXPECT_EQ(log_of("#version 310 es\nlayout(rgba32f, rgba16f) uniform highp readonly image2D a;\n"),
            "0:2: S0060: Duplicate image format qualifier\n");
}

// ---------------------------------------------------------------------------
// built-ins

TEST(ParserBuiltins, ConstantsAndVariablesPerVersionAndStage) {
  // Constants are checked by value, variables by precision, and absent names by the lookup alone.
  // The precision column is therefore read only in the -1000 rows, and the 0 elsewhere is a
  // filler.
  struct row {
    const char* source;
    uint32_t stage;
    const char* name;
    // The markers must stay clear of real values. Negative constants do occur, such as the -8 of
    // gl_MinProgramTexelOffset, so a small negative marker could collide with one.
    int64_t value;  // constants; otherwise -1000 means present, -2000 absent
    int32_t precision;
  } const rows[] = {
      {"", STAGE_KIND_FRAGMENT, "gl_MaxDrawBuffers", 1, 0},
      {"#version 300 es\n", STAGE_KIND_FRAGMENT, "gl_MaxDrawBuffers", 4, 0},
      {"#version 300 es\n", STAGE_KIND_FRAGMENT, "gl_MinProgramTexelOffset", -8, 0},
      {"#version 310 es\n", STAGE_KIND_COMPUTE, "gl_MaxCombinedShaderOutputResources", 43, 0},
      {"", STAGE_KIND_FRAGMENT, "gl_FragData", -1000, PRECISION_HIGHP},
      {"#version 300 es\n", STAGE_KIND_FRAGMENT, "gl_FragData", -2000, 0},
      {"", STAGE_KIND_FRAGMENT, "gl_FrontFacing", -1000, PRECISION_MEDIUMP},
      {"#version 310 es\n", STAGE_KIND_FRAGMENT, "gl_HelperInvocation", -1000, PRECISION_MEDIUMP},
      {"", STAGE_KIND_VERTEX, "gl_PointSize", -1000, PRECISION_MEDIUMP},
      {"#version 300 es\n", STAGE_KIND_VERTEX, "gl_PointSize", -1000, PRECISION_HIGHP},
      {"#version 300 es\n", STAGE_KIND_VERTEX, "gl_VertexID", -1000, PRECISION_HIGHP},
      {"#version 310 es\n", STAGE_KIND_COMPUTE, "gl_LocalInvocationIndex", -1000, PRECISION_HIGHP},
      {"#version 310 es\n", STAGE_KIND_FRAGMENT, "gl_PrimitiveID", -2000, 0},
      {"#version 310 es\n#extension GL_OES_sample_variables : enable\n", STAGE_KIND_FRAGMENT, "gl_SampleID", -1000,
       PRECISION_MEDIUMP},
      {"#version 310 es\n#extension GL_OES_sample_variables : enable\n", STAGE_KIND_FRAGMENT, "gl_MaxSamples", 4, 0},
  };
  for (const row& r : rows) {
    ParserHarness h;
    ASSERT_TRUE(h.parse(r.source, r.stage)) << r.name;
    ASSERT_EQ(h.log_text(), "") << r.name;
    ast_symbol* s = h.global(r.name);
    // Absence is a result of its own here: gl_FragData exists in the older version but must not
    // resolve under 300 es, and gl_PrimitiveID must not appear in a fragment shader without an
    // extension.
    if (r.value == -2000) {
      EXPECT_EQ(s, nullptr) << r.name;
      continue;
    }
    ASSERT_NE(s, nullptr) << r.name;
    if (r.value == -1000) {
      // The precision is taken through the base of the type, not from the symbol's qualifiers, so
      // it also works for an array such as gl_FragData.
      EXPECT_EQ(ast_type_base_precision(s->type), r.precision) << r.name;
    } else {
      // A built-in constant keeps its value as a constant node in body, and the cast to signed
      // brings back negative values.
      ASSERT_NE(s->body, nullptr) << r.name;
      EXPECT_EQ(int64_t(s->body->payload[0]), r.value) << r.name;
    }
  }
}

TEST(ParserBuiltins, TessellationAndGeometryPerVertexArrays) {
  {
    // Tessellation control is the stage with both arrays, and they differ: the input has a fixed
    // size, while the output stays open.
    ParserHarness h;
    ASSERT_TRUE(h.parse("#version 310 es\n#extension GL_OES_tessellation_shader : enable\nlayout(vertices = 3) out;\n",
                        STAGE_KIND_TESS_CONTROL));
    ast_symbol* in = h.global("gl_in");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->type->kind, uint32_t(TYPE_ARRAY));
    // The size of gl_in does not follow the shader's own `vertices = 3`, which describes the
    // output patch.
    EXPECT_EQ(in->type->dims.count, 32u);
    EXPECT_EQ(h.global("gl_out")->type->kind, uint32_t(TYPE_UNRESOLVED_ARRAY));
  }
  {
    ParserHarness h;
    // The result is ignored because a geometry shader with no layouts is incomplete and logs the
    // three messages listed for EmptyGeometryShaderStillNeedsItsLayouts. The built-ins can be
    // looked up regardless.
    h.parse("#version 310 es\n", STAGE_KIND_GEOMETRY);
    EXPECT_EQ(h.global("gl_in")->type->kind, uint32_t(TYPE_UNRESOLVED_ARRAY));
  }
  {
    // With shader io blocks a vertex shader's outputs are block members.
    ParserHarness h;
    ASSERT_TRUE(h.parse("#version 310 es\n#extension GL_OES_shader_io_blocks : enable\n", STAGE_KIND_VERTEX));
    ASSERT_NE(h.global("gl_PerVertex"), nullptr);
    // The dictionary takes the key's length without the terminator: 11 characters for gl_Position
    // and 12 for gl_PointSize. The value found is the block variable, not the member.
    EXPECT_EQ(dict_find(&h.members_, "gl_Position", 11), h.global("gl_PerVertex"));
    EXPECT_EQ(dict_find(&h.members_, "gl_PointSize", 12), h.global("gl_PerVertex"));
  }
  {
    ParserHarness h;
    // The counterpart without the extension: no block is declared, so the member dictionary must
    // not know gl_Position either.
    ASSERT_TRUE(h.parse("#version 310 es\n", STAGE_KIND_VERTEX));
    EXPECT_EQ(h.global("gl_PerVertex"), nullptr);
    EXPECT_EQ(dict_find(&h.members_, "gl_Position", 11), nullptr);
  }
}

TEST(ParserBuiltins, FeatureGatedValues) {
  // Returns -1 both for a missing symbol and for one without a constant body. That is enough here,
  // as none of the expected values is -1.
  auto with_features = [](hw_feature_fn fn, const char* source, uint32_t stage, const char* name) -> int64_t {
    ParserHarness h;
    // Replaces the default from the constructor entirely, so feature 21 is off unless fn reports
    // it. It has to happen before parse().
    h.features_ = fn;
    h.parse(source, stage);
    ast_symbol* s = h.global(name);
    return s && s->body ? int64_t(s->body->payload[0]) : -1;
  };
  // These lambdas capture nothing and so convert to the plain function pointer type. The first
  // argument is ignored; only the feature number decides.
  hw_feature_fn f16 = [](uint32_t, uint32_t n) { return int(n == 16); };
  hw_feature_fn f6_21 = [](uint32_t, uint32_t n) { return int(n == 6 || n == 21); };
  hw_feature_fn f6 = [](uint32_t, uint32_t n) { return int(n == 6); };
  // The constant depends on the hardware: 47 with feature 16, against the 43 that the table in the
  // previous test expects from the default features.
  EXPECT_EQ(with_features(f16, "#version 310 es\n", STAGE_KIND_FRAGMENT, "gl_MaxCombinedShaderOutputResources"), 47);
  const char* samples = "#version 310 es\n#extension GL_OES_sample_variables : enable\n";
  EXPECT_EQ(with_features(f6_21, samples, STAGE_KIND_FRAGMENT, "gl_MaxSamples"), 4);
  // Feature 6 alone gives 16, but together with feature 21 the answer drops to 4. The pair of
  // checks shows that 21 takes precedence when both are present.
  EXPECT_EQ(with_features(f6, samples, STAGE_KIND_FRAGMENT, "gl_MaxSamples"), 16);
}

// ---------------------------------------------------------------------------
// folding

uint64_t bits(double d) {
  // Copies the bytes because reading a double through an integer pointer would break the aliasing
  // rules. Constant payloads hold floating-point values as these 64 bits.
  uint64_t b;
  std::memcpy(&b, &d, sizeof(b));
  return b;
}
double value(uint64_t b) {
  // The inverse of bits(), used to compare folded payloads as numbers.
  double d;
  std::memcpy(&d, &b, sizeof(d));
  return d;
}

TEST(ParserFolding, ScalarsBroadcastAndMatrixProductsGoToTheProductFolder) {
  // No parser takes part here: the test builds its nodes by hand and calls the folder directly.
  // The harness has to be opened before its pool is handed to the type store.
  vorn::test::FrontendHarness h;
  ASSERT_TRUE(h.open(""));
  type_store store;
  ASSERT_TRUE(type_store_init(&store, &h.pool_));
  // The payload is sized by the number of values, so the caller must pass as many as the type has
  // components: three for vec3 and four for mat2.
  auto constant = [&](ast_type* t, std::initializer_list<double> values) {
    ast_node* n = ast_new_constant(&h.pool_, uint32_t(values.size()));
    n->type = t;
    uint32_t i = 0;
    for (double v : values) n->payload[i++] = bits(v);
    return n;
  };
  ast_type* vec3 = type_store_get(&store, TYPE_FLOAT, 3, 3, 0);
  ast_type* vec2 = type_store_get(&store, TYPE_FLOAT, 2, 3, 0);
  ast_type* scalar = type_store_get(&store, TYPE_FLOAT, 1, 3, 0);
  // Two columns of type vec2, which is why the mat2 constants below carry four values.
  ast_type* mat2 = ast_type_new_matrix(&h.pool_, vec2, 2);
  // Counts the calls to the product callback. The callbacks cannot capture it, being plain
  // functions, so it reaches them through the user pointer at the end of the context.
  int products = 0;
  fold_context f = {&h.pool_, &h.log_,
                    [](void*, const ast_type*, uint32_t op, uint64_t a, uint64_t b, uint64_t, const ast_type*) {
                      // Knows two operations: 12 adds and anything else multiplies. That suffices
                      // because the test uses only 12 and 14.
                      return op == 12 ? bits(value(a) + value(b)) : bits(value(a) * value(b));
                    },
                    [](void* user, const ast_type*, uint32_t, uint64_t* out, uint32_t count, const uint64_t*,
                       const uint64_t*, const ast_type*, const ast_type*) {
                      // Records the call and fills the result with -1.0. The operands below are
                      // all positive, so a real product could not give this value, and finding it
                      // proves that the result came from here.
                      ++*static_cast<int*>(user);
                      for (uint32_t i = 0; i < count; ++i) out[i] = bits(-1.0);
                      return 1;
                    },
                    &products};
  // The scalar is repeated for each component: {1, 2, 3} + 1 gives {2, 3, 4}.
  ast_node* sum = ast_new_binary(&h.pool_, constant(vec3, {1.0, 2.0, 3.0}), 12, constant(scalar, {1.0}));
  // The result type is set by hand, since no type check has run on this node and the folder takes
  // the type from it.
  sum->type = vec3;
  // An arbitrary position other than zero, to show that the folded node inherits it and later
  // messages would still point at the source.
  sum->position = 7;
  ast_node* folded = fold_constant_operands(&f, sum);
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(folded->type, vec3);
  EXPECT_EQ(folded->position, 7u);
  EXPECT_EQ(value(folded->payload[0]), 2.0);
  EXPECT_EQ(value(folded->payload[1]), 3.0);
  EXPECT_EQ(value(folded->payload[2]), 4.0);

  // Operator 14 again has a matrix operand, but the other side is a scalar, so the work is done
  // per component: the last one is 2 * 4 = 8, and the product counter has to stay at 0.
  ast_node* scaled = ast_new_binary(&h.pool_, constant(scalar, {2.0}), 14, constant(mat2, {1.0, 2.0, 3.0, 4.0}));
  scaled->type = mat2;
  folded = fold_constant_operands(&f, scaled);
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(products, 0);
  EXPECT_EQ(value(folded->payload[3]), 8.0);

  // Same operator, but matrix times vector is a linear-algebra product. The operand types, not the
  // operator, send this one to the product callback.
  ast_node* product = ast_new_binary(&h.pool_, constant(mat2, {1.0, 2.0, 3.0, 4.0}), 14, constant(vec2, {1.0, 1.0}));
  product->type = vec2;
  folded = fold_constant_operands(&f, product);
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(products, 1);
  EXPECT_EQ(value(folded->payload[1]), -1.0);
}

// ---------------------------------------------------------------------------
// nesting limits

TEST(ParserLimits, DeepNestingIsAResourceErrorNotACrash) {
  // body goes inside main and holds the construct that is nested too deeply; message is the part
  // of the log to look for.
  struct row {
    std::string body;
    const char* message;
  };
  std::string unary = "int a = ";
  // The space matters: "--" without it would be read as a decrement operator. 600 is well above
  // the limit of 512.
  for (int i = 0; i < 600; ++i) unary += "- ";
  unary += "1;";
  std::string blocks;
  for (int i = 0; i < 600; ++i) blocks += "{";
  for (int i = 0; i < 600; ++i) blocks += "}";
  std::string ifs;
  // Nesting without braces, so the limit has to count statements and not just blocks.
  for (int i = 0; i < 600; ++i) ifs += "if (true) ";
  ifs += ";";
  std::string constructor = "float a = float";
  for (int i = 0; i < 40; ++i) constructor += "[1]";
  constructor += "(1.0);";
  std::string sum = "int a = 1";
  // There are no parentheses here, but addition groups to the left, so 600 additions make a tree
  // about 600 levels deep.
  for (int i = 0; i < 600; ++i) sum += " + 1";
  sum += ";";
  const row rows[] = {
      {unary, "F0003: Expression nested too deeply. Maximum allowed depth is 512\n"},
      {sum, "F0003: Expression nested too deeply. Maximum allowed depth is 512\n"},
      {blocks, "F0003: Statements nested too deeply. Maximum allowed depth is 512\n"},
      {ifs, "F0003: Statements nested too deeply. Maximum allowed depth is 512\n"},
      {constructor, "F0003: Array constructor has too many dimensions. Maximum allowed number is 32\n"},
  };
  for (const row& r : rows) {
    std::string log = log_of("#version 300 es\nvoid main() { " + r.body + " }\n", STAGE_KIND_VERTEX);
    // Searches instead of comparing, because further messages may follow once parsing has been cut
    // short. The failure output is limited to 200 characters, as the log could be long.
    EXPECT_NE(log.find(r.message), std::string::npos) << log.substr(0, 200);
  }
  std::string structs = "struct S0 { ";
  // 40 definitions, one opened inside the other and none closed. The limit of 16 is reached on the
  // way in, so the missing braces do not matter for the message looked for.
  for (int i = 1; i < 40; ++i) structs += "struct S" + std::to_string(i) + " { ";
  std::string log = log_of(structs + "float x;", STAGE_KIND_VERTEX);
  EXPECT_NE(log.find("F0003: Structure definitions nested too deeply. Maximum allowed depth is 16\n"),
            std::string::npos);
  // Parentheses alone add no tree depth and no stack depth.
  std::string parens = "int a = ";
  // A parser that called itself once per parenthesis would need 100000 levels of stack here.
  for (int i = 0; i < 100000; ++i) parens += "(";
  parens += "1";
  for (int i = 0; i < 100000; ++i) parens += ")";
  EXPECT_EQ(log_of("void main() { " + parens + "; }\n", STAGE_KIND_VERTEX), "");
  // Just inside the limits passes, and a long else-if chain fits.
  std::string fine = "int a = 1";
  // 500 additions stay below 512, where the 600 above do not, so the pair brackets the limit.
  for (int i = 0; i < 500; ++i) fine += " + 1";
  EXPECT_EQ(log_of("void main() { " + fine + "; }\n", STAGE_KIND_VERTEX), "");
  std::string chain = "int a; if (a == 0) a = 1;";
  // Each `else if` is an if statement in the else slot of the one before, so the chain is a
  // nesting of 200 further levels in the tree although it reads as flat.
  for (int i = 0; i < 200; ++i) chain += " else if (a == " + std::to_string(i + 1) + ") a = 2;";
  EXPECT_EQ(log_of("void main() { " + chain + " }\n", STAGE_KIND_VERTEX), "");
}

}  // namespace
