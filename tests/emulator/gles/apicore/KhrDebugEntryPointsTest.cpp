// The KHR_debug entry points on a context's API object: insertion limits,
// filters, groups, callback, log retrieval and object labels.
#include "ApiCoreTestSupport.h"

#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/ITextureObject.h"
#include "gles/TextureObjectContainer.h"
#include "gles/IQueryObject.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISamplerObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IShaderObject.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using gles::test::ApiContext;

namespace {

struct DebugEntryPoints : ::testing::Test {
    ApiContext ctx;

    void insert(GLuint id, const std::string& text = "x", GLenum severity = GL_DEBUG_SEVERITY_HIGH,
                GLenum type = GL_DEBUG_TYPE_MARKER, GLenum source = GL_DEBUG_SOURCE_APPLICATION)
    {
        ctx.api->glDebugMessageInsertKHR(source, type, id, severity, -1, text.c_str());
    }

    std::vector<khrdebug::Message> drain()
    {
        std::vector<khrdebug::Message> out;
        while (!ctx.store().empty()) {
            out.push_back(ctx.store().popMessage());
        }
        return out;
    }

    std::vector<GLuint> drainIds()
    {
        std::vector<GLuint> ids;
        for (const auto& m : drain()) {
            ids.push_back(m.id);
        }
        return ids;
    }
};

struct CallbackLog {
    std::vector<GLuint> ids;
    std::vector<std::string> texts;
};

void GL_APIENTRY collect(GLenum, GLenum, GLuint id, GLenum, GLsizei length, const GLchar* text, const void* user)
{
    auto* log = static_cast<CallbackLog*>(const_cast<void*>(user));
    log->ids.push_back(id);
    log->texts.push_back(std::string(text, std::size_t(length)));
}

} // namespace

TEST_F(DebugEntryPoints, InsertAcceptsTextsBelow512Characters)
{
    const std::string longest(511, 'a');
    insert(1, longest);
    EXPECT_EQ(0u, ctx.error());
    insert(2, longest + "b");
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error());
    ctx.api->glDebugMessageInsertKHR(GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_OTHER, 3, GL_DEBUG_SEVERITY_HIGH, 0,
                                     "ignored");
    // Only the first 'length' characters count.
    ctx.api->glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 4, GL_DEBUG_SEVERITY_HIGH, 3,
                                     "abcdef");
    const auto messages = drain();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ(longest, messages[0].text);
    EXPECT_EQ("", messages[1].text);
    EXPECT_EQ(khrdebug::MessageSource::THIRD_PARTY, messages[1].source);
    EXPECT_EQ("abc", messages[2].text);
}

TEST_F(DebugEntryPoints, InsertRefusesLibrarySourcesAndThrowsOnUnknownEnums)
{
    insert(1, "x", GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_TYPE_MARKER, GL_DEBUG_SOURCE_API);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());
    struct Bad {
        GLenum source, type, severity;
    };
    for (const Bad& bad : {Bad{GL_DONT_CARE, GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_HIGH},
                           Bad{GL_DEBUG_SOURCE_APPLICATION, GL_DONT_CARE, GL_DEBUG_SEVERITY_HIGH},
                           Bad{GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, GL_DONT_CARE}}) {
        EXPECT_THROW(ctx.api->glDebugMessageInsertKHR(bad.source, bad.type, 1, bad.severity, -1, "x"), std::out_of_range);
        EXPECT_EQ(0u, ctx.error());
    }
    EXPECT_TRUE(ctx.store().empty());
}

TEST_F(DebugEntryPoints, ControlWithAnIdListSwitchesTheWholeSourceAndTypeOff)
{
    const GLuint id = 5;
    ctx.api->glDebugMessageControlKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, GL_DONT_CARE, 1, &id, GL_FALSE);
    EXPECT_EQ(0u, ctx.error());
    insert(6);
    insert(7, "x", GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_TYPE_ERROR, GL_DEBUG_SOURCE_THIRD_PARTY);
    EXPECT_TRUE(ctx.store().empty()) << "every severity went off with the list";
}

TEST_F(DebugEntryPoints, ControlEnablesLowSeverity)
{
    insert(1, "x", GL_DEBUG_SEVERITY_LOW);
    EXPECT_TRUE(ctx.store().empty());
    ctx.api->glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_TRUE);
    insert(2, "x", GL_DEBUG_SEVERITY_LOW);
    EXPECT_EQ((std::vector<GLuint>{2}), drainIds());
}

TEST_F(DebugEntryPoints, ControlRefusalsAndWhatStaysApplied)
{
    const GLuint id = 9;
    struct Case {
        GLenum source, type, severity;
        GLsizei count;
        GLenum error;
    };
    for (const Case& c : {Case{GL_DONT_CARE, GL_DEBUG_TYPE_MARKER, GL_DONT_CARE, 1, GL_INVALID_OPERATION},
                          Case{GL_DEBUG_SOURCE_APPLICATION, GL_DONT_CARE, GL_DONT_CARE, 1, GL_INVALID_OPERATION},
                          Case{GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_HIGH, 1,
                               GL_INVALID_OPERATION},
                          Case{0x1234, GL_DEBUG_TYPE_MARKER, GL_DONT_CARE, 0, GL_INVALID_ENUM},
                          Case{GL_DEBUG_SOURCE_APPLICATION, 0x1234, GL_DONT_CARE, 0, GL_INVALID_ENUM},
                          Case{GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0x1234, 0, GL_INVALID_ENUM},
                          Case{GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, GL_DONT_CARE, -1, GL_INVALID_VALUE}}) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.type) + "/" + std::to_string(c.severity));
        ctx.api->glDebugMessageControlKHR(c.source, c.type, c.severity, c.count, &id, GL_FALSE);
        EXPECT_EQ(c.error, ctx.error());
    }
    // The invalid-source case had already turned MARKER off; the count -1
    // case applied its three settings before refusing.
    auto& filters = ctx.store().actualGroup().filters;
    EXPECT_FALSE(filters.types.at(khrdebug::MessageType::MARKER));
    EXPECT_FALSE(filters.sources.at(khrdebug::MessageSource::APPLICATION));
    EXPECT_FALSE(filters.severities.at(khrdebug::HIGH));
    EXPECT_TRUE(filters.disabledIds.empty());
}

TEST_F(DebugEntryPoints, GroupsNotifyIsolateAndInherit)
{
    insert(1);
    // Through the control object: the entry point would switch every
    // severity along with the source.
    ctx.context->filterControl().setSourceFiltering(khrdebug::MessageSource::THIRD_PARTY, false);
    ctx.api->glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 77, -1, "group");
    EXPECT_EQ(0u, ctx.error());
    ASSERT_EQ(1u, ctx.store().numMessages());
    const khrdebug::Message push = ctx.store().popMessage();
    EXPECT_EQ(khrdebug::Message(77, khrdebug::MessageSource::APPLICATION, khrdebug::MessageType::PUSH_GROUP,
                                khrdebug::NOTIFICATION, "group"),
              push);
    // Inherited: third party is off; turning it on here leaves the parent alone.
    insert(2, "x", GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SOURCE_THIRD_PARTY);
    EXPECT_TRUE(ctx.store().empty());
    ctx.context->filterControl().setSourceFiltering(khrdebug::MessageSource::THIRD_PARTY, true);
    insert(3, "x", GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SOURCE_THIRD_PARTY);
    EXPECT_EQ(1u, ctx.store().numMessages());
    ctx.api->glPopDebugGroupKHR();
    insert(4, "x", GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SOURCE_THIRD_PARTY);
    const auto after = drain();
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(1u, after[0].id);
    EXPECT_EQ(khrdebug::Message(77, khrdebug::MessageSource::APPLICATION, khrdebug::MessageType::POP_GROUP,
                                khrdebug::NOTIFICATION, "group"),
              after[1]);
}

TEST_F(DebugEntryPoints, GroupStackLimitsAndRefusals)
{
    ctx.api->glPopDebugGroupKHR();
    EXPECT_EQ(GLenum(GL_STACK_UNDERFLOW), ctx.error());
    ctx.api->glPushDebugGroupKHR(GL_DEBUG_SOURCE_API, 1, -1, "g");
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());
    ctx.api->glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 1, -1, std::string(512, 'g').c_str());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error());
    EXPECT_THROW(ctx.api->glPushDebugGroupKHR(GL_DONT_CARE, 1, -1, "g"), std::out_of_range);
    EXPECT_EQ(1u, ctx.store().groupStackDepth());
    for (int i = 0; i < 63; ++i) {
        ctx.api->glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, GLuint(i), 1, "g");
        ASSERT_EQ(0u, ctx.error()) << i;
    }
    ctx.api->glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 64, 1, "g");
    EXPECT_EQ(GLenum(GL_STACK_OVERFLOW), ctx.error());
    EXPECT_EQ(64u, ctx.store().groupStackDepth());
}

TEST_F(DebugEntryPoints, CallbackRunsInsideTheCallAndPointersReadBack)
{
    CallbackLog log;
    ctx.api->glDebugMessageCallbackKHR(collect, &log);
    insert(3, "now");
    EXPECT_EQ((std::vector<GLuint>{3}), log.ids);
    EXPECT_EQ("now", log.texts[0]);
    EXPECT_TRUE(ctx.store().empty());

    void* pointer = nullptr;
    ctx.api->glGetPointervKHR(GL_DEBUG_CALLBACK_FUNCTION, &pointer);
    EXPECT_EQ(reinterpret_cast<void*>(&collect), pointer);
    ctx.api->glGetPointervKHR(GL_DEBUG_CALLBACK_USER_PARAM, &pointer);
    EXPECT_EQ(static_cast<void*>(&log), pointer);
    ctx.api->glGetPointervKHR(GL_DEBUG_CALLBACK_FUNCTION, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error());
    ctx.api->glGetPointervKHR(GL_TEXTURE_2D, &pointer);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());

    ctx.api->glDebugMessageCallbackKHR(nullptr, nullptr);
    insert(4);
    EXPECT_EQ(1u, log.ids.size());
    EXPECT_EQ((std::vector<GLuint>{4}), drainIds());
}

TEST_F(DebugEntryPoints, LogRetrievalPacksTextsAndStopsAtTheFirstMessageThatDoesNotFit)
{
    insert(1, "one");
    insert(2, "three");
    insert(3, std::string(20, 'z'));
    GLenum sources[4] = {}, types[4] = {}, severities[4] = {};
    GLuint ids[4] = {};
    GLsizei lengths[4] = {};
    std::vector<char> text(12, '#');
    EXPECT_EQ(2u, ctx.api->glGetDebugMessageLogKHR(4, 12, sources, types, ids, severities, lengths, text.data()));
    EXPECT_EQ(std::string("one\0three\0##", 12), std::string(text.data(), 12));
    EXPECT_EQ((std::vector<GLuint>{1, 2}), std::vector<GLuint>(ids, ids + 2));
    EXPECT_EQ((std::vector<GLsizei>{4, 6}), std::vector<GLsizei>(lengths, lengths + 2));
    EXPECT_EQ(GLenum(GL_DEBUG_SOURCE_APPLICATION), sources[0]);
    EXPECT_EQ(GLenum(GL_DEBUG_TYPE_MARKER), types[1]);
    EXPECT_EQ(GLenum(GL_DEBUG_SEVERITY_HIGH), severities[1]);

    // The 20-character message does not fit in 10: nothing moves.
    EXPECT_EQ(0u, ctx.api->glGetDebugMessageLogKHR(4, 10, nullptr, nullptr, nullptr, nullptr, nullptr, text.data()));
    EXPECT_EQ(1u, ctx.store().numMessages());
    // Lengths only: no text buffer and size 0.
    EXPECT_EQ(1u, ctx.api->glGetDebugMessageLogKHR(4, 0, nullptr, nullptr, nullptr, nullptr, lengths, nullptr));
    EXPECT_EQ(21, lengths[0]);
    EXPECT_TRUE(ctx.store().empty());
}

TEST_F(DebugEntryPoints, LogRetrievalNeverWritesPastAnEmptyOrNegativeBuffer)
{
    insert(1, "abc");
    char guard[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(0u, ctx.api->glGetDebugMessageLogKHR(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, guard));
    EXPECT_EQ(std::string(4, '#'), std::string(guard, 4));
    EXPECT_EQ(1u, ctx.store().numMessages());
    EXPECT_EQ(0u, ctx.api->glGetDebugMessageLogKHR(1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, guard));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error());
    // A negative size without a text buffer does not stop the loop.
    EXPECT_EQ(1u, ctx.api->glGetDebugMessageLogKHR(1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

namespace {

struct LabelKind {
    const char* name;
    GLenum identifier;
    std::function<void(gles::IGlesContext&, GLuint)> make;
};

const LabelKind LABEL_KINDS[] = {
    {"buffer", GL_BUFFER,
     [](gles::IGlesContext& c, GLuint n) {
         c.getSharedContext()->setBufferObject(n, gles::IBufferObject::create(n, n, 0, GL_STATIC_DRAW, nullptr));
     }},
    {"shader", GL_SHADER,
     [](gles::IGlesContext& c, GLuint n) {
         c.getSharedContext()->setShaderObject(n, gles::IShaderObject::create(n, GL_VERTEX_SHADER));
     }},
    {"program", GL_PROGRAM,
     [](gles::IGlesContext& c, GLuint n) {
         c.getSharedContext()->setProgramObject(n, gles::IProgramObject::create(n));
     }},
    {"texture", GL_TEXTURE,
     [](gles::IGlesContext& c, GLuint n) {
         c.getSharedContext()->getTextureObjectContainer().addTextureObject(c, n, GL_TEXTURE_2D);
     }},
    {"transform feedback", GL_TRANSFORM_FEEDBACK,
     [](gles::IGlesContext& c, GLuint n) { c.setTransformFeedbackObject(n, gles::ITransformFeedbackObject::create(c)); }},
    {"pipeline", GL_PROGRAM_PIPELINE,
     [](gles::IGlesContext& c, GLuint n) {
         c.getSharedContext()->setProgramPipelineObject(n, gles::IProgramPipelineObject::create(n));
     }},
    {"sampler", GL_SAMPLER,
     [](gles::IGlesContext& c, GLuint n) {
         c.getSharedContext()->setSamplerObject(n, gles::ISamplerObject::create(n));
     }},
    {"renderbuffer", GL_RENDERBUFFER,
     [](gles::IGlesContext& c, GLuint n) {
         c.getSharedContext()->addRenderbufferObject(n, gles::IRenderbufferObject::create(n, n));
     }},
    {"query", GL_QUERY, [](gles::IGlesContext& c, GLuint n) { c.setQueryObject(n, gles::IQueryObject::create()); }},
    {"vertex array", GL_VERTEX_ARRAY,
     [](gles::IGlesContext& c, GLuint n) { c.setVertexArrayObject(n, gles::IVertexArrayObject::create(1, 1)); }},
    {"framebuffer", GL_FRAMEBUFFER, [](gles::IGlesContext& c, GLuint n) { c.addFramebufferObject(n, n); }},
};

} // namespace

TEST_F(DebugEntryPoints, LabelsReachEveryObjectKindByItsIdentifier)
{
    GLuint name = 3;
    for (const LabelKind& kind : LABEL_KINDS) {
        SCOPED_TRACE(kind.name);
        ++name;
        ctx.api->glObjectLabelKHR(kind.identifier, name, -1, "before");
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error()) << "no object yet";
        kind.make(*ctx.context, name);
        ctx.api->glObjectLabelKHR(kind.identifier, name, 6, "label!tail");
        EXPECT_EQ(0u, ctx.error());
        char out[16] = {};
        GLsizei length = -1;
        ctx.api->glGetObjectLabelKHR(kind.identifier, name, sizeof out, &length, out);
        EXPECT_EQ(0u, ctx.error());
        EXPECT_STREQ("label!", out);
        EXPECT_EQ(6, length);
        // Another kind under the same name is a different object.
        const GLenum other = kind.identifier == GL_SAMPLER ? GL_BUFFER : GL_SAMPLER;
        ctx.api->glGetObjectLabelKHR(other, name, sizeof out, &length, out);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error());
        EXPECT_EQ(0, length);
    }
}

TEST_F(DebugEntryPoints, LabelLengthsBuffersAndRefusals)
{
    ctx.context->getSharedContext()->setBufferObject(1, gles::IBufferObject::create(1, 1, 0, GL_STATIC_DRAW, nullptr));
    ctx.api->glObjectLabelKHR(GL_BUFFER, 1, 3, "abcdef");
    char out[4] = {'#', '#', '#', '#'};
    GLsizei length = -1;
    ctx.api->glGetObjectLabelKHR(GL_BUFFER, 1, 2, &length, out);
    EXPECT_EQ(std::string("a\0##", 4), std::string(out, 4));
    EXPECT_EQ(1, length);
    ctx.api->glGetObjectLabelKHR(GL_BUFFER, 1, 0, &length, nullptr);
    EXPECT_EQ(3, length);
    // No room for a terminator: the buffer is left alone, the whole length told.
    ctx.api->glGetObjectLabelKHR(GL_BUFFER, 1, 0, &length, out);
    EXPECT_EQ(std::string("a\0##", 4), std::string(out, 4));
    EXPECT_EQ(3, length);
    EXPECT_EQ(0u, ctx.error());

    ctx.api->glObjectLabelKHR(GL_BUFFER, 1, -1, std::string(255, 'l').c_str());
    EXPECT_EQ(0u, ctx.error());
    ctx.api->glObjectLabelKHR(GL_BUFFER, 1, -1, std::string(256, 'l').c_str());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.error());
    ctx.api->glGetObjectLabelKHR(GL_BUFFER, 1, 0, &length, nullptr);
    EXPECT_EQ(255, length);

    ctx.api->glObjectLabelKHR(GL_BUFFER, 1, 0, nullptr);
    ctx.api->glGetObjectLabelKHR(GL_BUFFER, 1, sizeof out, &length, out);
    EXPECT_EQ(0, length);
    EXPECT_EQ('\0', out[0]);

    // An unknown identifier records INVALID_ENUM, then INVALID_VALUE behind it.
    ctx.api->glObjectLabelKHR(0x1234, 1, -1, "x");
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.context->getErrorStack().lastResult());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());
    length = 9;
    ctx.api->glGetObjectLabelKHR(0x1234, 1, sizeof out, &length, out);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), ctx.context->getErrorStack().lastResult());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());
    EXPECT_EQ(0, length);
}

TEST_F(DebugEntryPoints, PointerLabelsAreRefusedAndNeverRead)
{
    ctx.api->glObjectPtrLabelKHR(nullptr, -1, "x");
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
    GLsizei length = 42;
    char out[2] = {'#', '#'};
    ctx.api->glGetObjectPtrLabelKHR(nullptr, sizeof out, &length, out);
    EXPECT_EQ(0u, ctx.error());
    EXPECT_EQ(42, length);
    EXPECT_EQ('#', out[0]);
}

TEST_F(DebugEntryPoints, SameNameOfAnotherKindKeepsItsOwnLabel)
{
    auto& group = *ctx.context->getSharedContext();
    group.setSamplerObject(4, gles::ISamplerObject::create(4));
    auto texture = group.getTextureObjectContainer().addTextureObject(*ctx.context, 4, GL_TEXTURE_2D);
    texture->setLabel("texture");
    ctx.api->glObjectLabelKHR(GL_SAMPLER, 4, -1, "sampler");
    EXPECT_EQ(0u, ctx.error());
    EXPECT_EQ("sampler", group.getSamplerObject(4)->getLabel());
    EXPECT_EQ("texture", texture->getLabel());
}
