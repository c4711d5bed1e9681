#pragma once
// A real desktop GL context (4.5 compatibility profile) current on the
// calling thread, on a small pbuffer of the test's X display.
#include "XDisplay.h"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include "Skip.h"

#ifndef GLX_CONTEXT_MAJOR_VERSION_ARB
#define GLX_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define GLX_CONTEXT_MINOR_VERSION_ARB 0x2092
#define GLX_CONTEXT_PROFILE_MASK_ARB 0x9126
#define GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB 0x00000002
#endif

namespace vorn { namespace test {

class GLXContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ensureXDisplay();
        if (name.empty())
            VORN_SKIP_OR_FAIL("no X display");
        // One connection for the whole process: the GL library keeps data
        // per display, so closing and reopening between tests is avoided.
        static Display* shared = vorn::test::openXDisplay(name.c_str());
        m_display = shared;
        ASSERT_NE(nullptr, m_display);
        const int fbAttribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(m_display, DefaultScreen(m_display), fbAttribs, &count);
        ASSERT_TRUE(configs && count > 0);
        const GLXFBConfig config = configs[0];
        XFree(configs);
        using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
        auto create = reinterpret_cast<CreateContextAttribs>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        ASSERT_NE(nullptr, create);
        const int ctxAttribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 5,
                                  GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, None};
        m_context = create(m_display, config, nullptr, True, ctxAttribs);
        ASSERT_NE(nullptr, m_context);
        const int pbAttribs[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        m_pbuffer = glXCreatePbuffer(m_display, config, pbAttribs);
        ASSERT_TRUE(glXMakeContextCurrent(m_display, m_pbuffer, m_pbuffer, m_context));
    }

    void TearDown() override
    {
        if (m_display) {
            glXMakeContextCurrent(m_display, None, None, nullptr);
            if (m_pbuffer)
                glXDestroyPbuffer(m_display, m_pbuffer);
            if (m_context)
                glXDestroyContext(m_display, m_context);
        }
    }

    Display* m_display = nullptr;
    GLXContext m_context = nullptr;
    GLXPbuffer m_pbuffer = 0;
};

}} // namespace vorn::test
