/*
 * Drives the test hooks, which read and switch internal state of a context, over a scripted
 * driver. The fixture makes an ES 3.0 context current, and its get helper calls the read hook and
 * returns the log texts written meanwhile, leaving the answer in the shared result pointer. Tests
 * preset that pointer to a marker value, so a hook that wrote nothing can be told from one that
 * wrote null. Successful reads must log nothing; failed ones must log their reason and leave the
 * marker alone.
 */
#include "ContextTestSupport.h"

#include "gles/IBufferObject.h"
#include "gles/IShaderObject.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/UnitTestHooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gles::test::ScriptedDriver;

class UnitTestHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoggingManager::expectedLevel = 0;
        context = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
        context->doOnMakeCurrent();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    // Runs the get hook and returns the log lines it wrote.
    std::vector<std::string> get(gles::_gles30_test_variable_id id, void* value, gles::IGlesContext* on)
    {
        vorn::test::LogCapture log("libGLESv2");
        gles::getTestVariable(on, id, value, &result);
        std::vector<std::string> lines;
        for (const auto& record : log.records()) {
            // Keeps only the text after the head, so expectations do not depend on what the head
            // holds.
            lines.push_back(record.message.substr(record.message.find(") ") + 2));
        }
        return lines;
    }

    gles::test::UnusedEglContext egl;
    // Declaration order matters from here: the installation refers to the driver, and members are
    // destroyed in reverse, so the context goes first, then the installation, then the driver.
    ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    // An arbitrary non-null marker that is only compared, never dereferenced.
    void* const untouched = reinterpret_cast<void*>(uintptr_t(0xC0FFEE));
    void* result = untouched;
};

TEST_F(UnitTestHooks, HandOutOnlyTheFunctionsTheyKnow)
{
    // Unknown ids must leave the caller's pointer as it was, not set it to null.
    for (int32_t id : {2, 4, 100}) {
        void* function = untouched;
        _unit_test_get_function_pointer(gles::_gles30_test_function_id(id), &function);
        EXPECT_EQ(untouched, function) << id;
    }
    void* helper = nullptr;
    _unit_test_get_function_pointer(gles::TEST_FUNCTION_CHECK_AND_ENABLE_AVAILABLE_EXTENSIONS, &helper);
    EXPECT_NE(nullptr, helper);
}

TEST_F(UnitTestHooks, TextureStorageSwitchAsksTheDesktopOnlyToTurnOn)
{
    const struct {
        bool request;
        std::set<std::string> desktop;
        // Serves twice: as the number handed back in the pointer itself, where 1 means on, and as
        // the expected extension state of the context.
        uintptr_t expected;
    } cases[] = {
        {true, {"GL_EXT_texture_storage"}, 1},
        {true, {"ARB_texture_storage"}, 1},
        {true, {"GL_ARB_texture_storage"}, 0},
        {false, {"GL_EXT_texture_storage"}, 0},
    };
    // The rows share one context, so state carries over. The second row leaves the switch on, and
    // the third then shows that a refused request turns it off.
    for (const auto& c : cases) {
        driver.gl->extensions = c.desktop;
        bool request = c.request;
        gles::setTestVariable(context.get(), gles::TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION, &request);
        // This variable needs no input, hence the null value; the answer arrives in result.
        EXPECT_TRUE(get(gles::TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION, nullptr, context.get()).empty());
        EXPECT_EQ(reinterpret_cast<void*>(c.expected), result);
        EXPECT_EQ(c.expected == 1, context->supportsExtension(gles::IGlesContext::TEXTURE_STORAGE));
    }
}

TEST_F(UnitTestHooks, BoundBufferDataIsItsAddress)
{
    const char bytes[] = "abcd";
    // sizeof counts the terminating zero, so five bytes are stored and the data can be read back
    // as a C string below.
    auto buffer = gles::IBufferObject::create(3, 30, sizeof(bytes), GL_STATIC_DRAW, bytes);
    context->setBufferObjectTargetBinding(GL_ARRAY_BUFFER, buffer);
    GLenum target = GL_ARRAY_BUFFER;
    EXPECT_TRUE(get(gles::TEST_VARIABLE_BOUND_BUFFER_DATA, &target, context.get()).empty());
    // The same address as the buffer's own storage, so the hook hands out no copy.
    EXPECT_EQ(static_cast<void*>(buffer->getData()), result);
    EXPECT_EQ(std::string("abcd"), static_cast<const char*>(result));

    result = untouched;
    // Nothing is bound to this target, so the marker set just before must survive.
    target = GL_UNIFORM_BUFFER;
    EXPECT_EQ(std::vector<std::string>{"Given target is not bound to any buffer object"},
              get(gles::TEST_VARIABLE_BOUND_BUFFER_DATA, &target, context.get()));
    EXPECT_EQ(untouched, result);
}

// The element array buffer comes from the bound vertex array; a bound name
// with no vertex array behind it is reported by the buffer entry points'
// own lookup and yields nothing, whatever the context's binding holds.
TEST_F(UnitTestHooks, BoundElementBufferIsTheVertexArraysAsTheEntryPointsSeeIt)
{
    const char contextBytes[] = "ctx", arrayBytes[] = "vao";
    auto contextBuffer = gles::IBufferObject::create(3, 30, sizeof(contextBytes), GL_STATIC_DRAW, contextBytes);
    auto arrayBuffer = gles::IBufferObject::create(4, 30, sizeof(arrayBytes), GL_STATIC_DRAW, arrayBytes);
    // Different buffers are bound in the context and in the vertex array, so the returned address
    // reveals which binding was consulted.
    context->setBufferObjectTargetBinding(GL_ELEMENT_ARRAY_BUFFER, contextBuffer);
    auto vertexArray = gles::IVertexArrayObject::create(16, 16);
    vertexArray->setElementArrayBuffer(arrayBuffer);
    context->setVertexArrayObject(5, vertexArray);
    GLenum target = GL_ELEMENT_ARRAY_BUFFER;

    context->setBoundVertexArrayObjectId(5);
    EXPECT_TRUE(get(gles::TEST_VARIABLE_BOUND_BUFFER_DATA, &target, context.get()).empty());
    EXPECT_EQ(static_cast<void*>(arrayBuffer->getData()), result);

    result = untouched;
    // No vertex array is stored under 7. The lookup logs its own line first and the hook adds the
    // second, although the context still has contextBuffer bound.
    context->setBoundVertexArrayObjectId(7);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ((std::vector<std::string>{"VAO [7] not found in context.",
                                        "Given target is not bound to any buffer object"}),
              get(gles::TEST_VARIABLE_BOUND_BUFFER_DATA, &target, context.get()));
    EXPECT_EQ(untouched, result);
}

TEST_F(UnitTestHooks, MissingThingsAreLoggedAndLeaveTheResult)
{
    // Created with size 0 and no data, so there is no converted region to find.
    auto buffer = gles::IBufferObject::create(3, 30, 0, GL_STATIC_DRAW, nullptr);
    context->setBufferObjectTargetBinding(GL_ARRAY_BUFFER, buffer);
    uint32_t region[3] = {0, 1, 0};
    EXPECT_EQ(std::vector<std::string>{"Region index [0] does not exist"},
              get(gles::TEST_VARIABLE_FIXED_REGION_CONVERTED_TO_FLOAT, region, context.get()));
    // No shader was stored under this name.
    GLuint notAShader = 77;
    EXPECT_EQ(std::vector<std::string>{"Given parameter is not shader object id"},
              get(gles::TEST_VARIABLE_SHADER_SOURCE_FOR_GL, &notAShader, context.get()));
    EXPECT_EQ(std::vector<std::string>{"Could not find active context."},
              get(gles::TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION, nullptr, nullptr));
    EXPECT_EQ(untouched, result);

    bool on = true;
    driver.gl->extensions = {"GL_EXT_texture_storage"};
    // Without a context the request has nothing to act on. The desktop offers the extension here,
    // so only the null context can explain why the switch stays off.
    gles::setTestVariable(nullptr, gles::TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION, &on);
    EXPECT_FALSE(context->supportsExtension(gles::IGlesContext::TEXTURE_STORAGE));
}

TEST_F(UnitTestHooks, ShaderSourceForTheDesktopIsHandedOutByAddress)
{
    auto& store = *context->getSharedContext();
    auto shader = gles::IShaderObject::create(12, GL_VERTEX_SHADER);
    store.setShaderObject(12, shader);
    // The hook takes the shader's name by address and looks it up among the context's shared
    // objects, where the shader was stored under 12.
    GLuint name = 12;
    EXPECT_EQ(std::vector<std::string>{"There is not any shader code for given shader object"},
              get(gles::TEST_VARIABLE_SHADER_SOURCE_FOR_GL, &name, context.get()));
    EXPECT_EQ(untouched, result);

    shader->setShaderSourceForGl("#version 330\nvoid main() {}\n");
    EXPECT_TRUE(get(gles::TEST_VARIABLE_SHADER_SOURCE_FOR_GL, &name, context.get()).empty());
    // Equal addresses mean the shader's own string is exposed, so the pointer is good only while
    // that string is neither replaced nor destroyed.
    EXPECT_EQ(static_cast<const void*>(shader->getShaderSourceForGl().data()), result);
}

} // namespace
