/*
 * Checks that the state blocks of a context start with the expected defaults and that each setter
 * changes nothing but its own value. Pixel-store values and check switches are described by tables
 * of member function pointers, and the tests compare every row with every other row of its table.
 * Each iteration creates a new object, so no change carries over from one row to the next. A value
 * added to a table is covered by these loops without further test code.
 */
#include "gles/ContextStateBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(BlendingInfo, StartsWithOpenGlEsDefaults)
{
    auto blending = gles::IBlendingInfo::create();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(0.0f, blending->getBlendingColor(i)) << i;
    }
    EXPECT_EQ(0x8006u, blending->getBlendEquationRgb());
    EXPECT_EQ(0x8006u, blending->getBlendEquationAlpha());
    EXPECT_EQ(1u, blending->getPixelArithmeticForSrcRgb());
    EXPECT_EQ(1u, blending->getPixelArithmeticForSrcAlpha());
    EXPECT_EQ(0u, blending->getPixelArithmeticForDstRgb());
    EXPECT_EQ(0u, blending->getPixelArithmeticForDstAlpha());
}

// The values written differ from the defaults, so a setter that reached a neighbouring field would
// show. Comparing floats exactly is sound here, as 0.5 and 0 have exact binary forms.
TEST(BlendingInfo, SettersTouchOnlyTheirOwnField)
{
    auto blending = gles::IBlendingInfo::create();
    blending->setBlendingColor(2, 0.5f);
    EXPECT_EQ(0.0f, blending->getBlendingColor(0));
    EXPECT_EQ(0.0f, blending->getBlendingColor(1));
    EXPECT_EQ(0.5f, blending->getBlendingColor(2));
    EXPECT_EQ(0.0f, blending->getBlendingColor(3));

    // Only the alpha equation and the alpha destination factor are set; their RGB twins must keep
    // the defaults, which catches a setter that writes both halves.
    blending->setBlendEquationAlpha(0x800B);
    blending->setPixelArithmeticForDstAlpha(0x0303);
    EXPECT_EQ(0x8006u, blending->getBlendEquationRgb());
    EXPECT_EQ(0x800Bu, blending->getBlendEquationAlpha());
    EXPECT_EQ(0u, blending->getPixelArithmeticForDstRgb());
    EXPECT_EQ(0x0303u, blending->getPixelArithmeticForDstAlpha());
}

// One row per pixel-store value: its getter, its setter and its default.
struct PixelStoreRow {
    const char* name;
    // Getters return signed values while setters take unsigned ones, so the two pointer types
    // differ and a row cannot have them swapped.
    int32_t (gles::IPixelStoreProperties::*get)() const;
    void (gles::IPixelStoreProperties::*set)(uint32_t);
    int32_t initial;
};

// The initial column serves twice: as the expected value of a new store and as the value the row
// must keep while another row is set. With 10 rows, each is checked against the 9 others.
const PixelStoreRow kPixelStoreRows[] = {
    {"pack alignment", &gles::IPixelStoreProperties::getPackAlignment, &gles::IPixelStoreProperties::setPackAlignment, 4},
    {"pack row length", &gles::IPixelStoreProperties::getPackRowLength, &gles::IPixelStoreProperties::setPackRowLength, 0},
    {"pack skip pixels", &gles::IPixelStoreProperties::getPackSkipPixels, &gles::IPixelStoreProperties::setPackSkipPixels, 0},
    {"pack skip rows", &gles::IPixelStoreProperties::getPackSkipRows, &gles::IPixelStoreProperties::setPackSkipRows, 0},
    {"unpack alignment", &gles::IPixelStoreProperties::getUnpackAlignment, &gles::IPixelStoreProperties::setUnpackAlignment, 4},
    {"unpack image height", &gles::IPixelStoreProperties::getUnpackImageHeight, &gles::IPixelStoreProperties::setUnpackImageHeight, 0},
    {"unpack row length", &gles::IPixelStoreProperties::getUnpackRowLength, &gles::IPixelStoreProperties::setUnpackRowLength, 0},
    {"unpack skip images", &gles::IPixelStoreProperties::getUnpackSkipImages, &gles::IPixelStoreProperties::setUnpackSkipImages, 0},
    {"unpack skip pixels", &gles::IPixelStoreProperties::getUnpackSkipPixels, &gles::IPixelStoreProperties::setUnpackSkipPixels, 0},
    {"unpack skip rows", &gles::IPixelStoreProperties::getUnpackSkipRows, &gles::IPixelStoreProperties::setUnpackSkipRows, 0},
};

TEST(PixelStoreProperties, EachValueStartsAtItsDefaultAndChangesAlone)
{
    for (const PixelStoreRow& row : kPixelStoreRows) {
        SCOPED_TRACE(row.name);
        auto store = gles::IPixelStoreProperties::create();
        // The outer parentheses are required because a call binds tighter than the member pointer
        // operator. Inside them, store is dereferenced and row.get is read before the two are
        // joined.
        EXPECT_EQ(row.initial, (*store.*row.get)());
        (*store.*row.set)(7);
        // 7 differs from both defaults in the table, 0 and 4, so the change is visible in every
        // row. It is not a legal OpenGL alignment, so the block is expected to keep what it is
        // given without validating it.
        EXPECT_EQ(7, (*store.*row.get)());
        for (const PixelStoreRow& other : kPixelStoreRows) {
            // Rows are told apart by address, so both loops must iterate by reference; a copy
            // would never equal its own row.
            if (&other != &row) {
                EXPECT_EQ(other.initial, (*store.*other.get)()) << other.name;
            }
        }
    }
}

// Same scheme as PixelStoreRow, for on/off switches. There is no initial column because every
// switch is expected to start on.
struct ModifierRow {
    const char* name;
    bool (gles::IContextModifiers::*get)() const;
    void (gles::IContextModifiers::*set)(bool);
};

const ModifierRow kCheckSwitches[] = {
    {"bind framebuffer", &gles::IContextModifiers::shouldExecuteGlBindFramebufferApiChecks,
     &gles::IContextModifiers::setExecuteGlBindFramebufferApiChecks},
    {"blit framebuffer", &gles::IContextModifiers::shouldExecuteGlBlitFramebufferApiChecks,
     &gles::IContextModifiers::setExecuteGlBlitFramebufferApiChecks},
    {"framebuffer renderbuffer", &gles::IContextModifiers::shouldExecuteGlFramebufferRenderbufferApiChecks,
     &gles::IContextModifiers::setExecuteGlFramebufferRenderbufferApiChecks},
    {"framebuffer texture 2D", &gles::IContextModifiers::shouldExecuteGlFramebufferTexture2DApiChecks,
     &gles::IContextModifiers::setExecuteGlFramebufferTexture2DApiChecks},
    {"read buffer", &gles::IContextModifiers::shouldExecuteGlReadBufferApiChecks,
     &gles::IContextModifiers::setExecuteGlReadBufferApiChecks},
    {"read pixels", &gles::IContextModifiers::shouldExecuteGlReadPixelsApiChecks,
     &gles::IContextModifiers::setExecuteGlReadPixelsApiChecks},
    {"renderbuffer storage", &gles::IContextModifiers::shouldExecuteGlRenderbufferStorageApiChecks,
     &gles::IContextModifiers::setExecuteGlRenderbufferStorageApiChecks},
};

// The version passed to create decides the luminance flag: off for GLES20, on for 30, 31 and 32.
// The check switches are on whatever the version.
TEST(ContextModifiers, LuminanceDepthModeFollowsTheVersionAndChecksStartOn)
{
    const struct {
        gles::ContextType type;
        bool luminance;
    } cases[] = {{gles::CONTEXT_TYPE_GLES20, false},
                 {gles::CONTEXT_TYPE_GLES30, true},
                 {gles::CONTEXT_TYPE_GLES31, true},
                 {gles::CONTEXT_TYPE_GLES32, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        auto modifiers = gles::IContextModifiers::create(c.type);
        EXPECT_EQ(c.luminance, modifiers->shouldUseLuminanceDepthTextureMode());
        for (const ModifierRow& row : kCheckSwitches) {
            EXPECT_TRUE((*modifiers.*row.get)()) << row.name;
        }
    }
}

TEST(ContextModifiers, EachSwitchTurnsOffAlone)
{
    for (const ModifierRow& row : kCheckSwitches) {
        SCOPED_TRACE(row.name);
        auto modifiers = gles::IContextModifiers::create(gles::CONTEXT_TYPE_GLES30);
        (*modifiers.*row.set)(false);
        for (const ModifierRow& other : kCheckSwitches) {
            // The expected value is false for the row that was turned off and true for all others,
            // so one comparison covers both. With "read pixels" off, the other six must still
            // answer true.
            EXPECT_EQ(&other != &row, (*modifiers.*other.get)()) << other.name;
        }
        // This flag has no row in the table and is checked separately. GLES30 is used because the
        // flag starts on there, so a switch that cleared it by mistake would be noticed.
        EXPECT_TRUE(modifiers->shouldUseLuminanceDepthTextureMode());
    }
}

} // namespace
