#include <gtest/gtest.h>

#include <string>

#include "CheckerHarness.h"
#include "FrontendHarness.h"

using vorn::test::CheckerHarness;
using vorn::test::FrontendHarness;

namespace {

// Assigned to features_ before preprocess(), because the directives consult it while they are
// handled. Answering 1 whatever is asked lets rows that depend on a feature be switched on.
int every_feature(uint32_t, uint32_t) { return 1; }

// Kinds of the output tokens, without the end.
std::vector<uint32_t> kinds(const FrontendHarness& h) {
  // Works on a local vector, so the harness output is untouched. pop_back() needs at least one
  // element, which the end token supplies even when the source yields no other token.
  std::vector<uint32_t> k = h.output_kinds();
  k.pop_back();
  return k;
}

// No feature callback is set here, unlike in the tests that use every_feature, so rows that need a
// feature must stay disabled without any message about it.
TEST(Extensions, AllWarnSkipsExtensionsNeedingAMissingFeature) {
  FrontendHarness h;
  ASSERT_EQ(h.preprocess("#version 310 es\n#extension all : warn\n"), 1);
  // Only the reconciliation speaks: no extension was "not supported".
  EXPECT_EQ(h.log_text(),
            "0:1: Warning: Behavior of GL_OVR_multiview ignored, GL_OVR_multiview2 will be used with the "
            "specified behavior.\n"
            "0:1: Warning: GL_OES_EGL_image_external is deprecated in ESSL 3 and later versions\n");
  // Row 0 is left out: token_extension() returns 0 for a word that belongs to no extension, so
  // real rows start at 1.
  for (uint32_t n = 1; n < EXTENSION_COUNT; ++n) {
    SCOPED_TRACE(n);
    bool in_310 = extension_in_version(n, LANGUAGE_ESSL310);
    // Rows that need a feature, given by table position. The list holds both members of a pair,
    // such as 13 and 23 for geometry shaders or 19 and 31 for tessellation, so a reordered table
    // needs new numbers here.
    bool needs_feature = n == 2 || n == 13 || n == 15 || n == 19 || n == 23 || n == 25 || n == 31;
    int32_t expected = in_310 && !needs_feature ? EXTENSION_WARN : EXTENSION_DISABLED;
    if (n == EXT_OVR_MULTIVIEW) expected = EXTENSION_DISABLED;  // multiview2 wins
    EXPECT_EQ(extension_enabled(h.ext_, n), expected);
  }
}

// Two names for the same functionality share one state. In both halves the behaviour that holds at
// the end is the one the first directive asked for: enable then disable leaves rows 19 and 31
// enabled, and warn then enable leaves rows 13 and 23 at warn.
TEST(Extensions, PairsAndImpliedExtensions) {
  FrontendHarness h;
  h.features_ = every_feature;
  ASSERT_EQ(h.preprocess("#version 310 es\n"
                         "#extension GL_OES_tessellation_shader : enable\n"
                         "#extension GL_EXT_tessellation_shader : disable\n"
                         "patch\n"),
            1);
  // The kind alone does not prove that the extension is on, since "patch" gives TOK_PATCH as a
  // reserved word too. The state checks that follow settle it.
  EXPECT_EQ(kinds(h), std::vector<uint32_t>{TOK_PATCH});
  EXPECT_EQ(extension_enabled(h.ext_, 19), EXTENSION_ENABLED);
  EXPECT_EQ(extension_enabled(h.ext_, 31), EXTENSION_ENABLED);
  // The source never names this extension; enabling tessellation must bring it along.
  EXPECT_EQ(extension_enabled(h.ext_, EXT_OES_SHADER_IO_BLOCKS), EXTENSION_ENABLED);

  FrontendHarness warn;
  warn.features_ = every_feature;
  ASSERT_EQ(warn.preprocess("#version 310 es\n"
                            "#extension GL_EXT_geometry_shader : warn\n"
                            "#extension GL_OES_geometry_shader : enable\n"),
            1);
  EXPECT_EQ(extension_enabled(warn.ext_, 13), EXTENSION_WARN);
  EXPECT_EQ(extension_enabled(warn.ext_, 23), EXTENSION_WARN);
}

// A word can be reserved, a keyword owned by an extension, or a plain identifier. Reserved words
// and live keywords scan to the same kind, so token_is_reserved() is needed to tell them apart.
TEST(Extensions, KeywordsFollowTheExtensionState) {
  FrontendHarness off;
  off.features_ = every_feature;
  ASSERT_EQ(off.preprocess("#version 310 es\nsamplerBuffer patch\n"), 1);
  EXPECT_EQ(kinds(off), (std::vector<uint32_t>{TOK_SAMPLERBUFFER, TOK_PATCH}));  // reserved words
  EXPECT_TRUE(token_is_reserved(&off.lx_, TOK_SAMPLERBUFFER));

  FrontendHarness pack;
  pack.features_ = every_feature;
  ASSERT_EQ(pack.preprocess("#version 310 es\n#extension GL_ANDROID_extension_pack_es31a : enable\n"
                            "samplerCubeArray samplerBuffer patch precise\n"),
            1);
  EXPECT_EQ(kinds(pack), (std::vector<uint32_t>{TOK_SAMPLERCUBEARRAY, TOK_SAMPLERBUFFER, TOK_PATCH, TOK_PRECISE}));
  EXPECT_FALSE(token_is_reserved(&pack.lx_, TOK_PRECISE));
  // Enabling the pack clears the reserved flag and also records an owning row for the word, here
  // 24.
  EXPECT_EQ(token_extension(&pack.lx_, TOK_PRECISE), 24u);

  // The same word stands before and after the directive and gives two different kinds, so a
  // directive must act on the words that follow it and not on those already scanned.
  FrontendHarness external;
  ASSERT_EQ(external.preprocess("samplerExternalOES\n#extension GL_OES_EGL_image_external : enable\n"
                                "samplerExternalOES\n"),
            1);
  EXPECT_EQ(kinds(external), (std::vector<uint32_t>{TOK_IDENTIFIER, TOK_SAMPLEROESEXTERNAL}));
}

// The token table and keywords that one compile changes are its own: the
// next compile in the process starts from the ESSL 1.00 words again.
TEST(Extensions, KeywordChangesStayInTheirCompile) {
  {
    // Both harnesses are alive at once and change different words, which would show one compile
    // leaking into the other. The inner scope then destroys them before the third compile starts.
    FrontendHarness external;
    ASSERT_EQ(external.preprocess("#extension GL_OES_EGL_image_external : enable\nsamplerExternalOES\n"), 1);
    EXPECT_EQ(kinds(external), (std::vector<uint32_t>{TOK_SAMPLEROESEXTERNAL}));
    FrontendHarness v300;
    ASSERT_EQ(v300.preprocess("#version 300 es\nuint packed\n"), 1);
    // The two versions treat these words in opposite ways: ESSL 3.00 makes "uint" a keyword and
    // "packed" a plain identifier, while ESSL 1.00 below gives an identifier and then a reserved
    // word.
    EXPECT_EQ(kinds(v300), (std::vector<uint32_t>{TOK_UINT, TOK_IDENTIFIER}));
  }
  FrontendHarness next;
  ASSERT_EQ(next.preprocess("samplerExternalOES uint packed\n"), 1);
  EXPECT_EQ(kinds(next), (std::vector<uint32_t>{TOK_IDENTIFIER, TOK_IDENTIFIER, TOK_PACKED}));
  EXPECT_EQ(token_extension(&next.lx_, TOK_SAMPLEROESEXTERNAL), 0u);
  EXPECT_TRUE(token_is_reserved(&next.lx_, TOK_PACKED));
}

// The name in the directive matches two rows, and the version picks one: row 6 for ESSL 1.00, row
// 7 for ESSL 3.00. The other row must stay disabled, so code that asks by number has to ask for
// the row of its version.
TEST(Extensions, OneNameTwoRowsByVersion) {
  FrontendHarness v100;
  ASSERT_EQ(v100.preprocess("#extension GL_ZRV_framebuffer_write : enable\n"), 1);
  EXPECT_EQ(extension_enabled(v100.ext_, 6), EXTENSION_ENABLED);
  EXPECT_EQ(extension_enabled(v100.ext_, 7), EXTENSION_DISABLED);
  FrontendHarness v300;
  ASSERT_EQ(v300.preprocess("#version 300 es\n#extension GL_ZRV_framebuffer_write : enable\n"), 1);
  EXPECT_EQ(extension_enabled(v300.ext_, 6), EXTENSION_DISABLED);
  EXPECT_EQ(extension_enabled(v300.ext_, 7), EXTENSION_ENABLED);
}

TEST(Extensions, ReconciliationWarnings) {
  FrontendHarness h;
  ASSERT_EQ(h.preprocess("#version 300 es\n#extension GL_OVR_multiview : enable\n"
                         "#extension GL_OVR_multiview2 : enable\n"
                         "#extension GL_OES_EGL_image_external : enable\n"),
            1);
  EXPECT_EQ(h.log_text(),
            "0:1: Warning: Behavior of GL_OVR_multiview ignored, GL_OVR_multiview2 will be used with the "
            "specified behavior.\n"
            "0:1: Warning: GL_OES_EGL_image_external is deprecated in ESSL 3 and later versions\n");
  EXPECT_EQ(extension_enabled(h.ext_, EXT_OVR_MULTIVIEW), 0);
  EXPECT_EQ(extension_enabled(h.ext_, EXT_OVR_MULTIVIEW2), EXTENSION_ENABLED);
  // Both conflicts are only warnings, which is why preprocess() still returns 1.
  EXPECT_EQ(h.warnings(), 2);
  EXPECT_EQ(h.errors(), 0);
}

// An extension's macro expands to 1 when the extension exists in the version, without any
// #extension line. GL_OES_geometry_shader expands even though no feature callback is set, so the
// macro does not show that the extension can be enabled. Names from another version pass through
// unchanged.
TEST(Extensions, MacrosOfTheVersion) {
  FrontendHarness h;
  ASSERT_EQ(h.preprocess("#version 310 es\nGL_OES_geometry_shader GL_OES_texture_3D GL_ZRV_framebuffer_write\n"), 1);
  EXPECT_EQ(h.output(), "1 GL_OES_texture_3D 1");
  FrontendHarness v100;
  ASSERT_EQ(v100.preprocess("GL_OES_texture_3D GL_OES_geometry_shader debug_preprocessing_directives\n"), 1);
  EXPECT_EQ(v100.output(), "1 GL_OES_geometry_shader debug_preprocessing_directives");
}

TEST(Extensions, WarnUseNamesBothMembersOfAPair) {
  FrontendHarness h;
  h.features_ = every_feature;
  ASSERT_EQ(h.preprocess("#version 310 es\n#extension GL_EXT_geometry_shader : warn\n"), 1);
  // Row 23 is the OES name while the directive named the EXT one, so the warning depends on the
  // shared state of the pair. The format has quotes around a single %s, so the display name itself
  // must supply the inner "' or '" between the two names.
  EXPECT_EQ(extension_warn_use(h.ext_, "Extension '%s' used, variable '%s' referred\n", 23, "gl_in", nullptr, 0), 1);
  // Row 37 was not set to warn, so the call returns 0 and adds nothing to the log compared below.
  EXPECT_EQ(extension_warn_use(h.ext_, "Extension '%s' used\n", 37, nullptr, nullptr, 0), 0);
  EXPECT_EQ(h.log_text(),
            "0:1: Warning: Extension 'GL_OES_geometry_shader' or 'GL_EXT_geometry_shader' used, variable 'gl_in' "
            "referred\n");
  // An out-of-range number gives an empty text and not a null pointer. With 0 as second argument,
  // a paired row gives its own name alone.
  EXPECT_STREQ(extension_display_name(99, 1).text, "");
  EXPECT_STREQ(extension_display_name(23, 0).text, "GL_OES_geometry_shader");
}

struct pragma_case {
  const char* source;
  uint32_t stage;
  uint32_t invariant_all;
  const char* log;
};

TEST(Pragmas, TextsAndTheirEffects) {
  const pragma_case cases[] = {
      {"#pragma STDGL invariant(all)\n", STAGE_FRAGMENT, 1, ""},
      {"#pragma STDGL invariant ( all )\n", STAGE_FRAGMENT, 1, ""},
      {"#pragma STDGLinvariant(all)\n", STAGE_FRAGMENT, 1, ""},
      {"#pragma STDGL invariant(all) x\n", STAGE_FRAGMENT, 0, ""},
      {"#pragma STDGL invariant(none)\n", STAGE_FRAGMENT, 0, ""},
      {"#version 300 es\n#pragma STDGL invariant(all)\n", STAGE_VERTEX, 1, ""},
      {"#version 300 es\n#pragma STDGL invariant(all)\n", STAGE_FRAGMENT, 1,
       "0:2: P0001: '#pragma STDGL invariant (all)' declaration can't be used in fragment shaders\n"},
      {"#pragma optimize(on)\n#pragma debug ( off )\n", STAGE_VERTEX, 0, ""},
      {"#pragma debug\n", STAGE_VERTEX, 0, "0:1: P0001: '#pragma debug (on/off)' is specified incorrectly\n"},
      {"#pragma debug(maybe)\n", STAGE_VERTEX, 0, "0:1: P0001: '#pragma debug (on/off)' is specified incorrectly\n"},
      {"#pragma optimize(on) x\n", STAGE_VERTEX, 0,
       "0:1: P0001: '#pragma optimize (on/off)' is specified incorrectly\n"},
      {"#pragma something else\n", STAGE_VERTEX, 0, ""},
  };
  for (const pragma_case& c : cases) {
    SCOPED_TRACE(c.source);
    FrontendHarness h;
    ASSERT_EQ(h.preprocess(c.source, "", c.stage), 1);
    EXPECT_EQ(h.ext_->invariant_all, c.invariant_all);
    EXPECT_EQ(h.log_text(), c.log);
  }
  FrontendHarness flags;
  ASSERT_EQ(flags.preprocess("#pragma allow_gl_names\n#pragma disable_vertex_shader_output_rewrites  \n"), 1);
  EXPECT_EQ(flags.ext_->allow_gl_names, 1u);
  EXPECT_EQ(flags.ext_->disable_vertex_shader_output_rewrites, 1u);  // trailing blanks are cut
}

TEST(LanguageVersions, Table) {
  // The marker text shows that the first lookup really writes the profile. The lookup of "100"
  // must then replace "es" with null, since that version has no profile name, and an unknown
  // number such as "320" returns 0.
  const char* profile = "x";
  EXPECT_EQ(language_version_lookup("310", 3, &profile), 3u);
  EXPECT_STREQ(profile, "es");
  EXPECT_EQ(language_version_lookup("100", 3, &profile), 1u);
  EXPECT_EQ(profile, nullptr);
  EXPECT_EQ(language_version_lookup("320", 3, &profile), 0u);
  EXPECT_STREQ(language_version_text(0), "unknown version");
  EXPECT_STREQ(language_version_profile(2), "es");
}

}  // namespace

namespace {

// Disabling does not turn every word into an identifier. sampler3D falls back to a reserved word
// of ESSL 1.00 and keeps its token kind, while samplerExternalOES is unknown to that version and
// becomes an identifier with table state 0.
TEST(Extensions, DisablingRestoresTheVersionState) {
  FrontendHarness h;
  ASSERT_EQ(h.preprocess("#extension GL_OES_texture_3D : enable\n#extension GL_OES_EGL_image_external : enable\n"
                         "#extension GL_OES_texture_3D : disable\n#extension GL_OES_EGL_image_external : disable\n"
                         "sampler3D samplerExternalOES\n"),
            1);
  EXPECT_EQ(kinds(h), (std::vector<uint32_t>{TOK_SAMPLER3D, TOK_IDENTIFIER}));
  EXPECT_TRUE(token_is_reserved(&h.lx_, TOK_SAMPLER3D));  // reserved again in ESSL 1.00
  EXPECT_EQ(token_extension(&h.lx_, TOK_SAMPLER3D), 0u);
  EXPECT_EQ(h.lx_.table[TOK_SAMPLEROESEXTERNAL].state, 0u);
}

TEST(Extensions, MultiviewRulesApplyToVertexShaders) {
  FrontendHarness vertex;
  ASSERT_EQ(vertex.preprocess("#version 300 es\n#extension GL_OVR_multiview2 : enable\n", "", STAGE_VERTEX), 1);
  EXPECT_TRUE(multiview_vertex_active(vertex.ext_));
  // The flag is read at the time of the call, so setting it after preprocessing is enough to
  // change the answer.
  vertex.ext_->disable_multiview_rules = 1;
  EXPECT_FALSE(multiview_vertex_active(vertex.ext_));
  FrontendHarness fragment;
  ASSERT_EQ(fragment.preprocess("#version 300 es\n#extension GL_OVR_multiview : enable\n", "", STAGE_FRAGMENT), 1);
  EXPECT_FALSE(multiview_vertex_active(fragment.ext_));
}

// The functions of the compiler's own extensions are called by name once
// the extension is enabled, and are unknown without it.
TEST(Extensions, OwnExtensionFunctionsAreCallable) {
  struct Case {
    uint32_t stage;
    const char* extension;
    const char* source;
  };
  const Case kCases[] = {
      {STAGE_KIND_FRAGMENT, "GL_ZRV_color_space_conversion",
       "precision mediump float;\nvarying vec4 v;\n"
       "void main() { gl_FragColor = convert_lRGB_to_sRGB(v) + vec4(convert_sRGB_to_lRGB(v.xyz), 0.0); }\n"},
      {STAGE_KIND_FRAGMENT, "GL_ZRV_shader_framebuffer_fetch_raw_explicit",
       "precision highp float;\n"
       "void main() { gl_FragColor = tileBufferReadRGBA16ZRV(0, 1) + tileBufferReadRGBA32ZRV(1, 0)"
       " + vec4(tileBufferReadRG11B10ZRV(0, 2), 1.0); }\n"},
      {STAGE_KIND_COMPUTE, "GL_ZRV_explicit_attribute_access",
       "layout(local_size_x = 4) in;\nlayout(location = 0) in highp vec4 attr;\n"
       "layout(location = 1) out highp vec4 res;\n"
       "void main() { storeExplicitZRV(res, 1, loadExplicitZRV(attr, int(gl_LocalInvocationIndex))); }\n"},
  };
  for (const Case& c : kCases) {
    std::string version = c.stage == STAGE_KIND_COMPUTE ? "#version 310 es\n" : "";
    for (bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(c.extension) + (enabled ? " enabled" : " not enabled"));
      // The #version line has to come first, so the directive goes between it and the body. Both
      // runs share the same body, and the directive is the only difference between them.
      std::string source = version + (enabled ? "#extension " + std::string(c.extension) + " : enable\n" : "") + c.source;
      CheckerHarness h;
      bool parsed = h.check(source, c.stage);
      // One comparison covers both runs: with the extension the shader must parse and be accepted,
      // and without it either step may be the one that fails.
      EXPECT_EQ(enabled, parsed && h.accepted()) << h.log_text();
    }
  }
}

}  // namespace
