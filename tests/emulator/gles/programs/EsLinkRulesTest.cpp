// The ES link rules that the desktop linker does not apply, on pairs of ES
// texts whose verdicts follow from the ES shading-language specifications
// (invariance and linkage, uniform precision across stages, fragment inputs
// without a vertex output).
#include "gles/EsLinkRules.h"

#include <gtest/gtest.h>

namespace {

// One pair of shader texts and the verdict expected for it. The texts go to the checker as they
// are, so each must be complete, and a #version line has to open its string because the language
// allows nothing but comments and white space before it.
struct LinkCase {
    // Shown in the trace of a failing row. A prefix such as "3.00:" is for the reader only; the
    // language version comes from the text itself, and a text without a #version line is ES 1.00.
    const char* what;
    // In a vertex shader float defaults to highp. A bare "uniform vec4 c" here therefore conflicts
    // with "uniform mediump vec4 c" in the fragment text, although no precision is written on this
    // side.
    const char* vertex;
    // A fragment shader has no default precision for float, so these texts set one or qualify the
    // declaration wherever they declare float variables. In the 3.00 rows an input needs a vertex
    // output of the same name only if it is read: "o = a * b" is refused when only a is written,
    // and "o = a" passes with b still declared. The order within a list does not matter, so "a,
    // b[2]" matches "b[2], a".
    const char* fragment;
    const char* refusal; // a part of the info log, or null when the pair links
};

// Refused rows have near misses beside them that change one condition, so a rule that is too
// strict fails as well as one that is too lax. With f highp in the vertex text and mediump in the
// fragment text, 1.00 refuses the pair if both stages use f and accepts it if the vertex shader
// does not, while 3.00 refuses it even then. A name in a comment or behind a dot, as in s.f, is no
// use of the variable, and an input that depends on an #ifdef gets no verdict.
const LinkCase cases[] = {
    {"invariant gl_FragCoord without invariant gl_Position", "void main() { gl_Position = vec4(0.0); }",
     "invariant gl_FragCoord;\nvoid main() { gl_FragColor = vec4(gl_FragCoord.x); }", "gl_FragCoord"},
    {"invariant gl_FragCoord with invariant gl_Position",
     "invariant gl_Position;\nvoid main() { gl_Position = vec4(0.0); }",
     "invariant gl_FragCoord;\nvoid main() { gl_FragColor = vec4(gl_FragCoord.x); }", nullptr},
    {"invariant gl_FragCoord with every output invariant",
     "#pragma STDGL invariant(all)\nvoid main() { gl_Position = vec4(0.0); }",
     "invariant gl_FragCoord;\nvoid main() { gl_FragColor = vec4(gl_FragCoord.x); }", nullptr},
    {"invariant gl_PointCoord without invariant gl_PointSize",
     "invariant gl_Position;\nvoid main() { gl_PointSize = 1.0; gl_Position = vec4(0.0); }",
     "invariant gl_PointCoord;\nvoid main() { gl_FragColor = vec4(gl_PointCoord.x); }", "gl_PointCoord"},
    {"invariant gl_PointCoord with invariant gl_PointSize",
     "invariant gl_PointSize;\nvoid main() { gl_PointSize = 1.0; gl_Position = vec4(0.0); }",
     "invariant gl_PointCoord;\nvoid main() { gl_FragColor = vec4(gl_PointCoord.x); }", nullptr},
    {"an invariance only mentioned in a comment",
     "void main() { gl_Position = vec4(0.0); }",
     "// invariant gl_FragCoord;\nvoid main() { gl_FragColor = vec4(gl_FragCoord.x); }", nullptr},
    {"1.00: differing precisions, the uniform used by both stages",
     "precision highp float;\nuniform float f;\nvoid main() { gl_Position = vec4(f); }",
     "precision mediump float;\nuniform float f;\nvoid main() { gl_FragColor = vec4(f); }", "uniform f"},
    {"1.00: differing precisions, the vertex shader does not use it",
     "precision highp float;\nuniform float f;\nvoid main() { gl_Position = vec4(1.0); }",
     "precision mediump float;\nuniform float f;\nvoid main() { gl_FragColor = vec4(f); }", nullptr},
    {"1.00: the vertex default (highp) against an explicit mediump, both used",
     "uniform vec4 c;\nvoid main() { gl_Position = c; }",
     "uniform mediump vec4 c;\nvoid main() { gl_FragColor = c; }", "uniform c"},
    {"1.00: a member named like the uniform is not a use of it",
     "struct S { float f; };\nuniform S s;\nuniform highp float f;\nvoid main() { gl_Position = vec4(s.f); }",
     "precision mediump float;\nuniform float f;\nvoid main() { gl_FragColor = vec4(f); }", nullptr},
    {"1.00: the same precision, explicit and by default",
     "uniform float f;\nvoid main() { gl_Position = vec4(f); }",
     "precision highp float;\nuniform float f;\nvoid main() { gl_FragColor = vec4(f); }", nullptr},
    {"1.00: differing sampler precisions, both used",
     "uniform sampler2D t;\nvoid main() { gl_Position = texture2DLod(t, vec2(0.0), 0.0); }",
     "uniform mediump sampler2D t;\nvoid main() { gl_FragColor = texture2D(t, vec2(0.0)); }", "uniform t"},
    {"3.00: differing precisions, the vertex shader does not use it",
     "#version 300 es\nprecision highp float;\nuniform float f;\nvoid main() { gl_Position = vec4(1.0); }",
     "#version 300 es\nprecision mediump float;\nuniform float f;\nout vec4 o;\nvoid main() { o = vec4(f); }",
     "uniform f"},
    {"3.00: differing precisions in a list of arrays",
     "#version 300 es\nuniform highp float a[2], b[3];\nvoid main() { gl_Position = vec4(b[0]); }",
     "#version 300 es\nuniform highp float a[2];\nuniform lowp float b[3];\nout vec4 o;\nvoid main() { o = vec4(0.0); }",
     "uniform b"},
    {"3.00: a uniform of one stage only",
     "#version 300 es\nuniform highp float f;\nvoid main() { gl_Position = vec4(f); }",
     "#version 300 es\nprecision mediump float;\nuniform float g;\nout vec4 o;\nvoid main() { o = vec4(g); }", nullptr},
    {"3.00: layout-qualified uniforms of the same precision",
     "#version 300 es\nlayout(location = 0) uniform highp mat4 m;\nvoid main() { gl_Position = m[0]; }",
     "#version 300 es\nprecision highp float;\nlayout(location = 0) uniform mat4 m;\nout vec4 o;\nvoid main() { o = m[1]; }",
     nullptr},
    {"3.00: a fragment input read without a vertex output",
     "#version 300 es\nout highp vec4 a;\nvoid main() { a = vec4(1.0); gl_Position = a; }",
     "#version 300 es\nprecision mediump float;\nin vec4 a;\nin vec4 b;\nout vec4 o;\nvoid main() { o = a * b; }",
     "input b"},
    {"3.00: a fragment input declared and not read",
     "#version 300 es\nout highp vec4 a;\nvoid main() { a = vec4(1.0); gl_Position = a; }",
     "#version 300 es\nprecision mediump float;\nin vec4 a;\nin vec4 b;\nout vec4 o;\nvoid main() { o = a; }",
     nullptr},
    {"3.00: qualified lists and arrays on both sides",
     "#version 300 es\ninvariant centroid out highp vec4 a, b[2];\nflat out int c;\n"
     "void main() { a = vec4(1.0); b[0] = a; b[1] = a; c = 1; gl_Position = a; }",
     "#version 300 es\nprecision mediump float;\ncentroid in vec4 b[2], a;\nflat in int c;\nout vec4 o;\n"
     "void main() { o = a + b[1] + float(c); }",
     nullptr},
    {"3.00: a struct member named like a missing input is not a read of it",
     "#version 300 es\nout highp vec4 a;\nvoid main() { a = vec4(1.0); gl_Position = a; }",
     "#version 300 es\nprecision mediump float;\nstruct S { vec4 b; };\nuniform S s;\nin vec4 a;\nin vec4 b;\n"
     "out vec4 o;\nvoid main() { o = a + s.b; }",
     nullptr},
    {"3.00: conditional code is not judged",
     "#version 300 es\nout highp vec4 a;\nvoid main() { a = vec4(1.0); gl_Position = a; }",
     "#version 300 es\nprecision mediump float;\nin vec4 a;\n#ifdef WITH_B\nin vec4 b;\n#endif\nout vec4 o;\n"
     "void main() {\n#ifdef WITH_B\no = b;\n#else\no = a;\n#endif\n}",
     nullptr},
    {"3.10: inputs may match by location, which is not judged here",
     "#version 310 es\nlayout(location = 0) out highp vec4 a;\nvoid main() { a = vec4(1.0); gl_Position = a; }",
     "#version 310 es\nprecision mediump float;\nlayout(location = 0) in vec4 b;\nout vec4 o;\nvoid main() { o = b; }",
     nullptr},
};

// The checker takes two strings and returns a string, so these verdicts need neither a GL context
// nor a compiled shader.
TEST(EsLinkRules, VerdictsFollowTheEsShadingLanguage)
{
    for (const auto& c : cases) {
        // All rows share the assertions below, so without this trace a failure would not tell
        // which pair caused it.
        SCOPED_TRACE(c.what);
        // An empty log means that none of these rules objects to the pair; any other text is the
        // reason for refusing it.
        const std::string log = gles::findEsLinkRuleViolation(c.vertex, c.fragment);
        if (c.refusal) {
            // Only a part is compared, which leaves the wording free but still requires the right
            // culprit. In the row with lists of arrays, a is highp on both sides and b is highp
            // against lowp, so the log has to contain "uniform b".
            EXPECT_NE(std::string::npos, log.find(c.refusal)) << log;
        } else {
            // Compared with the empty string, not merely searched, so that an objection of any
            // kind fails the row and is printed.
            EXPECT_EQ("", log);
        }
    }
}

} // namespace
