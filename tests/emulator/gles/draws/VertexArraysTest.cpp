// Vertex-array objects, attribute arrays, enables, divisors, generic values,
// their queries and the checks of the draw path, over the scripted desktop
// driver.
#include "ScriptedDraws.h"

#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IProgramResources.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/glDrawShared.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using drawstest::ScriptedContext;
using drawstest::ScriptedTest;
using gles::ContextType;

class VertexArrays : public ScriptedTest { };

// A program record in use, so that passing draws reach the driver.
void useProgramWithoutSamplers(ScriptedContext& es)
{
    // The record goes into the share group first, and the used name then selects it. A passing
    // draw without a program raises no error but makes no desktop call, so tests that count
    // desktop draws need this.
    es.context->getSharedContext()->setProgramObject(9, gles::IProgramObject::create(9));
    es.context->setUsedProgramObjectID(9);
}

// The count runs from the last time the calls were cleared, so callers take it before and after a
// draw and compare the two.
size_t desktopDraws(ScriptedContext& es)
{
    return es.desktop("glDrawArrays").size() + es.desktop("glDrawElements").size();
}

// Makes each step's change, which must itself be accepted, then checks the
// draws after it with the errors and messages of the change cleared.
template <typename Step, size_t N, typename Check>
void afterEachChange(ScriptedContext& es, const Step (&steps)[N], Check check)
{
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The error left by the previous step's draw is dropped here, so the assertion below
        // judges the change alone. A failed assertion returns from this function, and the later
        // steps, which build on this one, are not run.
        es.error();
        step.change();
        ASSERT_EQ(GLenum(GL_NO_ERROR), es.error()) << "the change itself";
        es.messageIds();
        check(step);
    }
}

TEST_P(VertexArrays, CoreEntryPointsNeedThreeTheOesTwinsServeEveryVersion)
{
    ScriptedContext es(type());
    GLuint names[2] = {};
    // In ES 2.0 this call is refused before the driver is asked for names, so the OES call below
    // still gets the first name, 1, as in the other versions.
    es.api->glGenVertexArrays(2, names);
    if (type() == 20) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
        // An error is already waiting when the refused call is made. The version gate replaces it:
        // GL_INVALID_VALUE goes in and GL_INVALID_OPERATION comes out. Other failures leave a
        // waiting error as it is.
        es.context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        es.api->glBindVertexArray(0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "refused with override";
        es.api->glGenVertexArraysOES(2, names);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    EXPECT_EQ(1u, names[0]);
    EXPECT_EQ(GL_FALSE, es.api->glIsVertexArrayOES(names[0])) << "not a vertex array until bound";
    es.api->glBindVertexArrayOES(names[0]);
    es.api->glBindVertexArrayOES(0);
    EXPECT_EQ(GL_TRUE, es.api->glIsVertexArrayOES(names[0]));
    EXPECT_EQ(GL_FALSE, es.api->glIsVertexArrayOES(0));

    es.api->glBindVertexArrayOES(123);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
    // The two calls are the bind of the first name and the bind of 0. The ES 2.0 call refused by
    // the version gate adds none.
    EXPECT_EQ(2u, es.desktop("glBindVertexArray").size()) << "the unknown name never reached the driver";

    // Zeros in the list are skipped without an error and are not passed on: three entries go in,
    // and the desktop call gets a count of 1 with the one real name.
    const GLuint some[3] = {0, names[1], 0};
    es.api->glDeleteVertexArraysOES(3, some);
    const auto deletions = es.desktop("glDeleteVertexArrays");
    ASSERT_EQ(1u, deletions.size());
    EXPECT_EQ(1, deletions[0].asInt(0));
    EXPECT_EQ(std::vector<GLuint>{names[1]}, es.deletedArrays);
    EXPECT_FALSE(es.context->getVertexArrayObject(names[1]));
}

// Deleting the bound vertex array rebinds 0, gives its element buffer back
// and removes the program records of its name.
TEST_P(VertexArrays, DeletingTheBoundArrayReleasesWhatItHolds)
{
    ScriptedContext es(type());
    auto program = gles::IProgramObject::create(7);
    es.context->getSharedContext()->setProgramObject(7, program);
    GLuint array = 0;
    es.api->glGenVertexArraysOES(1, &array);
    // This pointer keeps the object alive past its deletion. Program records are looked up by the
    // object's address, so the lookup after the deletion still needs an address that no newer
    // object can have taken.
    const auto arrayObject = es.context->getVertexArrayObject(array);
    // Generating the name is enough to give each program already in the group a record for the new
    // array, with its attributes disabled; binding it is not needed.
    ASSERT_TRUE(program->getProgramObjectVAOBinding(arrayObject.get()));
    EXPECT_TRUE(program->getProgramObjectVAOBinding(arrayObject.get())->isAttributeDisabled(3));
    es.api->glBindVertexArrayOES(array);

    GLuint elements = es.makeBuffer(GL_ELEMENT_ARRAY_BUFFER, 8);
    auto object = es.buffer(elements);
    // One use is the buffer's name and the other is the element binding. Deleting the array gives
    // up the second, which brings the count to 1, and deleting the name brings it to 0.
    EXPECT_EQ(2u, object->getUsageCount());
    EXPECT_FALSE(es.context->getBufferObjectTargetBinding(GL_ELEMENT_ARRAY_BUFFER))
        << "the element binding lives in the bound vertex array";
    es.api->glEnableVertexAttribArray(3);
    EXPECT_FALSE(program->getProgramObjectVAOBinding(arrayObject.get())->isAttributeDisabled(3));

    // The array is still bound here, so the deletion has to bind 0 on the desktop as well as in
    // the context; the last desktop bind is checked for that below.
    es.api->glDeleteVertexArraysOES(1, &array);
    EXPECT_EQ(0u, es.context->getBoundVertexArrayObjectId());
    EXPECT_EQ(1u, object->getUsageCount());
    EXPECT_FALSE(es.context->getVertexArrayObject(array));
    EXPECT_FALSE(program->getProgramObjectVAOBinding(arrayObject.get()));
    EXPECT_EQ(0, es.desktop("glBindVertexArray").back().asInt(0));

    // The name's reference is the last one now.
    es.api->glDeleteBuffers(1, &elements);
    EXPECT_EQ(0u, object->getUsageCount());
    EXPECT_EQ(1u, es.desktop("glDeleteBuffers").size());
}

// A deleted vertex array is freed by the time its deletion returns, with
// the buffer whose last holder it was, through both entry points.
TEST_P(VertexArrays, DeletedArraysAreFreedWhenTheCallReturns)
{
    ScriptedContext es(type());
    for (const bool oes : {true, false}) {
        SCOPED_TRACE(oes ? "OES" : "core");
        // The core deletion is refused in ES 2.0, so the array would stay alive there and the
        // expiry checks could not hold.
        if (!oes && type() == 20) {
            continue;
        }
        GLuint array = 0;
        es.api->glGenVertexArraysOES(1, &array);
        es.api->glBindVertexArrayOES(array);
        GLuint data = es.makeBuffer(GL_ARRAY_BUFFER, 16);
        es.api->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        ASSERT_EQ(GLenum(GL_NO_ERROR), es.error());
        // Weak pointers let the test watch both objects without being a holder itself; a shared
        // pointer kept here would stop them from ever expiring.
        std::weak_ptr<gles::IBufferObject> buffer = es.buffer(data);
        std::weak_ptr<gles::IVertexArrayObject> object = es.context->getVertexArrayObject(array);
        ASSERT_FALSE(object.expired());
        // The binding and the name are given up in turn, which leaves the attribute array as the
        // buffer's last holder. Deleting the vertex array then has to free both objects in one
        // call.
        es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
        es.api->glDeleteBuffers(1, &data);
        EXPECT_FALSE(buffer.expired()) << "the attribute array still holds the buffer";
        if (oes) {
            es.api->glDeleteVertexArraysOES(1, &array);
        } else {
            es.api->glDeleteVertexArrays(1, &array);
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
        EXPECT_TRUE(object.expired());
        EXPECT_TRUE(buffer.expired());
    }
}

// One glVertexAttribPointer call and its outcome. A row with a nonzero lowest version expects its
// error from that version on and GL_INVALID_ENUM below it; a row with 0 expects the error in each
// version, apart from the packed type, which the loop handles.
struct PointerRow {
    GLuint index;
    GLint size;
    GLenum type;
    GLsizei stride;
    int from; // lowest context type accepting the row; 0 for none
    GLenum error;
};

TEST_P(VertexArrays, PointerChecksInOrderAndRecordsTheApplicationsValues)
{
    ScriptedContext es(type());
    // Rows break several rules at once to show which check runs first. The first has a bad index,
    // size, type and stride: a type check ahead of the index check would give GL_INVALID_ENUM
    // instead of GL_INVALID_VALUE.
    const PointerRow rows[] = {
        {16, 9, GL_DOUBLE, -1, 0, GL_INVALID_VALUE}, // index first
        {0x80000000u, 1, GL_FLOAT, 0, 0, GL_INVALID_VALUE},
        {0, 9, GL_DOUBLE, 0, 0, GL_INVALID_ENUM}, // type before size
        {0, 5, GL_FLOAT, 0, 0, GL_INVALID_VALUE},
        {0, 4, GL_FLOAT, -4, 0, GL_INVALID_VALUE},
        {0, 3, GL_INT_2_10_10_10_REV, 0, 0, GL_INVALID_OPERATION}, // ES 2.0: enum
        {0, 5, GL_INT_2_10_10_10_REV, 0, 0, GL_INVALID_VALUE}, // ES 2.0: enum
        {0, 4, GL_HALF_FLOAT, 0, 30, GL_NO_ERROR},
        {0, 4, GL_INT, 0, 30, GL_NO_ERROR},
        {0, 4, GL_HALF_FLOAT_OES, 0, 20, GL_NO_ERROR},
        {0, 2, GL_FIXED, 0, 20, GL_NO_ERROR},
    };
    for (const PointerRow& row : rows) {
        SCOPED_TRACE(row.type);
        es.api->glVertexAttribPointer(row.index, row.size, row.type, GL_FALSE, row.stride, nullptr);
        GLenum expected = row.error;
        if (row.from != 0 && type() < row.from)
            expected = GL_INVALID_ENUM;
        // ES 2.0 does not know the packed type at all, so its size is not looked at there. From
        // 3.0 on the size decides: 3 gives GL_INVALID_OPERATION, while 5 is outside the range for
        // each type and gives GL_INVALID_VALUE.
        if ((row.type == GL_INT_2_10_10_10_REV) && type() == 20)
            expected = GL_INVALID_ENUM;
        EXPECT_EQ(expected, es.error());
    }

    GLuint b = es.makeBuffer(GL_ARRAY_BUFFER, 64);
    es.driver.gl->calls.clear();
    // With a buffer bound, the pointer is an offset of 12 bytes into it. The fixture's default
    // driver supports ES 2.0 compatibility, so the type goes through unchanged; a driver without
    // it is given GL_FLOAT.
    es.api->glVertexAttribPointer(5, 3, GL_FIXED, GL_TRUE, 0, reinterpret_cast<const void*>(12));
    ASSERT_EQ(GLenum(GL_NO_ERROR), es.error());
    EXPECT_EQ(GL_FIXED, es.desktop("glVertexAttribPointer").at(0).asInt(2)) << "the driver takes GL_FIXED";
    // The attribute keeps the buffer it was set with. Unbinding before the queries shows that the
    // buffer answer comes from the attribute and not from the current GL_ARRAY_BUFFER binding.
    es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);

    GLint value = 0;
    // The answers are the values the application passed. The stride is reported as 0, not as the
    // 12 bytes that three tightly packed components take.
    const std::pair<GLenum, GLint> answers[] = {
        {GL_VERTEX_ATTRIB_ARRAY_SIZE, 3},    {GL_VERTEX_ATTRIB_ARRAY_TYPE, GL_FIXED},
        {GL_VERTEX_ATTRIB_ARRAY_STRIDE, 0},  {GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, 1},
        {GL_VERTEX_ATTRIB_ARRAY_ENABLED, 0}, {GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, GLint(b)},
    };
    for (const auto& answer : answers) {
        es.api->glGetVertexAttribiv(5, answer.first, &value);
        EXPECT_EQ(answer.second, value) << answer.first;
    }
    es.api->glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &value);
    // The divisor query exists from 3.0 on, and the binding query below from 3.1 on. In lower
    // versions the query name itself is refused.
    EXPECT_EQ(type() == 20 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), es.error());
    es.api->glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_BINDING, &value);
    EXPECT_EQ(type() <= 30 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), es.error());

    // One region per (offset, components, stride), whoever registers it.
    auto object = es.buffer(b);
    es.api->glBindBuffer(GL_ARRAY_BUFFER, b);
    // Attribute 6 repeats the offset, size and stride of attribute 5 but is not normalized.
    // Normalization is no part of what tells regions apart, so the buffer still has a single
    // region.
    es.api->glVertexAttribPointer(6, 3, GL_FIXED, GL_FALSE, 0, reinterpret_cast<const void*>(12));
    size_t regions = 0;
    object->forEachFixedTypeRegion(
        [&](const gles::IBufferObject::RegionKey& key, size_t, const gles::IBufferObject::RegionPtr&) {
            EXPECT_EQ(5u, key.second);
            ++regions;
            return true;
        });
    EXPECT_EQ(1u, regions);
    es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, GL_MAP_WRITE_BIT);
    // ES 2.0 has no glMapBufferRange, so the call above is refused there. The mapping is written
    // into the buffer's record instead, which gives the draw below the same state in each version.
    if (type() == 20)
        object->setMapping(GL_MAP_WRITE_BIT, 4, 0);
    // No program is in use. The mapped-buffer check therefore has to come before the point where a
    // draw without a program ends quietly, or no error would be seen here.
    es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "a mapped array buffer stops every draw";
}

TEST_P(VertexArrays, GenericValuesKeepTheirBitsAcrossViews)
{
    ScriptedContext es(type());
    es.api->glVertexAttrib4f(1, 1.7f, -1.7f, 0.5f, 3.0f);
    GLfloat floats[4] = {};
    GLint ints[4] = {};
    es.api->glGetVertexAttribfv(1, GL_CURRENT_VERTEX_ATTRIB, floats);
    EXPECT_EQ(-1.7f, floats[1]);
    // Reading a float value as integers cuts off the fraction: 1.7 becomes 1 and -1.7 becomes -1.
    // Rounding to nearest would give 2 and -2.
    es.api->glGetVertexAttribiv(1, GL_CURRENT_VERTEX_ATTRIB, ints);
    EXPECT_EQ(1, ints[0]);
    EXPECT_EQ(-1, ints[1]);
    EXPECT_EQ(3, ints[3]);
    const GLfloat three[3] = {2.0f, 4.0f, 8.0f};
    // Setting three components fills the fourth with 1, whatever the attribute held before.
    es.api->glVertexAttrib3fv(2, three);
    es.api->glGetVertexAttribfv(2, GL_CURRENT_VERTEX_ATTRIB, floats);
    EXPECT_EQ(8.0f, floats[2]);
    EXPECT_EQ(1.0f, floats[3]);
    es.api->glVertexAttrib1f(16, 1.0f);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
    es.driver.gl->calls.clear();
    es.api->glVertexAttrib4fv(2, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
    EXPECT_TRUE(es.desktop("glVertexAttrib4fv").empty()) << "the driver never reads through the null pointer";
    if (type() == 20) {
        es.api->glVertexAttribI4i(1, -1, 2, 3, 4);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
        return;
    }
    es.api->glVertexAttribI4i(1, -1, 2, 3, 4);
    es.api->glGetVertexAttribfv(1, GL_CURRENT_VERTEX_ATTRIB, floats);
    int32_t bits = 0;
    // The bits of -1 are 0xFFFFFFFF, which read as a float is a NaN and compares unequal even to
    // itself. They are copied into an integer so that they can be compared.
    std::memcpy(&bits, &floats[0], 4);
    EXPECT_EQ(-1, bits) << "the integer's bits, not its value";
    // The driver is made to refuse the next value. The context may record a value only once the
    // driver has taken it, so the attribute still holds the integers -1, 2, 3, 4 set above, and
    // its second component reads 2.
    es.driver.gl->failWith("glVertexAttrib4f", GL_INVALID_VALUE);
    es.api->glVertexAttrib4f(1, 9.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
    es.api->glGetVertexAttribIiv(1, GL_CURRENT_VERTEX_ATTRIB, ints);
    EXPECT_EQ(2, ints[1]) << "a refused value is not kept";
}

TEST_P(VertexArrays, DivisorsOfAttributesAndBindingPoints)
{
    ScriptedContext es(type());
    if (type() == 20)
        return;
    es.api->glVertexAttribDivisor(16, 1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
    // The refused index sets the error but reports no debug message, unlike the refused draws
    // tested further down.
    EXPECT_TRUE(es.messageIds().empty());
    es.api->glVertexAttribDivisor(2, 3);
    GLuint divisor = 0;
    es.api->glGetVertexAttribIuiv(2, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    EXPECT_EQ(3u, divisor);
    es.api->glVertexBindingDivisor(0, 2);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "3.0 refuses the entry point, 3.1 the default vertex array";
    if (type() == 30)
        return;
    // The default vertex array is still bound, which alone would give GL_INVALID_OPERATION.
    // Getting GL_INVALID_VALUE for index 16 proves the order of the two checks.
    es.api->glVertexBindingDivisor(16, 2);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error()) << "the index check comes first";
    GLuint array = 0;
    es.api->glGenVertexArrays(1, &array);
    es.api->glBindVertexArray(array);
    auto object = es.context->getVertexArrayObject(array);
    // Attribute 3 is moved to binding point 1, where attribute 1 already is by default. A divisor
    // set on that point must then reach both attributes, while attribute 0, on its own point,
    // keeps 0.
    object->getVertexAttributeData(3)->setIndexBindingPoint(1);
    es.api->glVertexBindingDivisor(1, 2);
    EXPECT_EQ(2u, object->getIndexedBindingPoint(1).divisor);
    EXPECT_EQ(2u, object->getVertexAttributeData(1)->getDivisor());
    EXPECT_EQ(2u, object->getVertexAttributeData(3)->getDivisor());
    EXPECT_EQ(0u, object->getVertexAttributeData(0)->getDivisor());
}

// -------------------------------------------------------------- draw path

struct DrawRow {
    const char* name;
    std::function<void(gles::GLES32Api&)> call;
    GLenum error;
    // The message the refused draw must report. 0 means that none is named, and each test decides
    // what it checks then.
    khrdebug::MessageId id;
};

// With a program in use (so that passing draws reach the driver), each row
// breaks one rule; the first broken rule decides.
TEST_P(VertexArrays, DrawChecksInOrder)
{
    if (type() < 30)
        return;
    ScriptedContext es(type());
    useProgramWithoutSamplers(es);
    // Each refused row but the last one keeps later arguments wrong too, so the reported message
    // shows which check came first. The range row, for example, has its end 9 below its start 10
    // and also a bad type, and the range is reported.
    const DrawRow rows[] = {
        {"mode", [](gles::GLES32Api& a) { a.glDrawArrays(7, -1, -1); }, GL_INVALID_ENUM, 12566},
        {"count", [](gles::GLES32Api& a) { a.glDrawArraysInstanced(GL_TRIANGLES, -1, -1, -1); }, GL_INVALID_VALUE,
         8578},
        {"instances", [](gles::GLES32Api& a) { a.glDrawArraysInstanced(GL_TRIANGLES, -1, 3, -1); }, GL_INVALID_VALUE,
         9876},
        {"first", [](gles::GLES32Api& a) { a.glDrawArrays(GL_TRIANGLES, -1, 3); }, GL_INVALID_VALUE, 8745},
        {"range", [](gles::GLES32Api& a) { a.glDrawRangeElements(GL_TRIANGLES, 10, 9, 3, GL_FLOAT, nullptr); },
         GL_INVALID_VALUE, 8728},
        {"type", [](gles::GLES32Api& a) { a.glDrawElements(GL_TRIANGLES, 3, GL_FLOAT, nullptr); }, GL_INVALID_ENUM,
         10358},
        {"patches", [](gles::GLES32Api& a) { a.glDrawArrays(GL_PATCHES, 0, 3); }, GL_NO_ERROR, 0},
        {"uint",
         [](gles::GLES32Api& a) {
             // Both bounds are the largest unsigned value. Read as signed numbers they would be
             // -1, so this row fails if the bounds are ever checked as negative values. The range
             // holds one index and is accepted with a count of 0.
             a.glDrawRangeElements(GL_TRIANGLES, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, GL_UNSIGNED_INT, nullptr);
         },
         GL_NO_ERROR, 0},
    };
    for (const DrawRow& row : rows) {
        SCOPED_TRACE(row.name);
        es.messageIds();
        // This counts desktop calls of each kind, not draws alone: a refused draw may not even
        // change state on the driver before it gives up.
        const size_t draws = es.driver.gl->calls.size();
        row.call(*es.api);
        GLenum expected = row.error;
        // ES 3.0 refuses patches as an unknown mode, and the versions after it accept them here.
        // The row names no message, so in 3.0 just the error is checked.
        if (std::string(row.name) == "patches" && type() == 30)
            expected = GL_INVALID_ENUM;
        EXPECT_EQ(expected, es.error());
        if (expected != GL_NO_ERROR && row.id != 0) {
            EXPECT_EQ(std::vector<khrdebug::MessageId>{row.id}, es.messageIds());
            EXPECT_EQ(draws, es.driver.gl->calls.size()) << "nothing reached the driver";
        }
    }
}

TEST_P(VertexArrays, DrawVersionGateAloneOverridesAndTransformFeedbackComesFirst)
{
    ScriptedContext es(type());
    // An error is left waiting before each of the next two draws. In ES 2.0 the version gate of
    // the instanced draw replaces it. From 3.0 on that draw raises nothing, as no program is in
    // use, and the waiting error is what is read back.
    es.context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    es.api->glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
    EXPECT_EQ(type() == 20 ? GLenum(GL_INVALID_OPERATION) : GLenum(GL_INVALID_VALUE), es.error());
    es.context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    // Mode 7 is refused with GL_INVALID_ENUM, but an ordinary argument check does not replace an
    // error that is already waiting; the version gate does.
    es.api->glDrawArrays(7, 0, 3);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error()) << "a refused mode keeps the waiting error";
    es.api->glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_INT, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error()) << "GL_UNSIGNED_INT in every version";
    EXPECT_TRUE(es.desktop("glDrawElements").empty()) << "no program, no desktop draw";
}

// Active transform feedback is checked before every argument; array draws
// must fit the bound buffers, worked out without 32-bit wrap.
TEST_P(VertexArrays, ActiveTransformFeedbackRulesComeFirst)
{
    if (type() < 30)
        return;
    ScriptedContext es(type());
    auto program = gles::IProgramObject::create(9);
    // One captured vec4 takes 16 bytes per vertex, so the 32-byte buffer bound below has room for
    // exactly two vertices. The rows rest on these numbers.
    program->setNumberOfTransformFeedbackVaryings(1);
    program->getOrAllocateTransformFeedbackVaryings(0)->setSize(1);
    program->getOrAllocateTransformFeedbackVaryings(0)->setType(GL_FLOAT_VEC4);
    es.context->getSharedContext()->setProgramObject(9, program);
    es.context->setUsedProgramObjectID(9);
    GLuint t = es.makeBuffer(GL_ARRAY_BUFFER, 32);
    es.api->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, t);
    es.context->setTransformFeedbackOperatingMode(GL_INTERLEAVED_ATTRIBS);
    // The feedback state is set directly on the context, with program 9 and triangles as the
    // primitive mode, instead of through the API calls that would begin it. The draws below are
    // checked against that mode.
    es.context->setTransformFeedbackState(9, GL_TRIANGLES, gles::IGlesContext::TFO_STATUS_ACTIVE);
    es.error();
    es.messageIds();

    // At 16 bytes a vertex, 3 vertices need 48 bytes and 2 need 32, which just fits. 0x10000000
    // vertices need 0x100000000 bytes, which is 0 when cut to 32 bits and would then seem to fit.
    // The first two rows also carry bad arguments, to show that the feedback rules answer before
    // them.
    const DrawRow rows[] = {
        {"elements", [](gles::GLES32Api& a) { a.glDrawElements(7, -1, GL_FLOAT, nullptr); }, GL_INVALID_OPERATION,
         8723},
        {"mode", [](gles::GLES32Api& a) { a.glDrawArrays(GL_TRIANGLE_STRIP, -1, -1); }, GL_INVALID_OPERATION, 10097},
        {"too big", [](gles::GLES32Api& a) { a.glDrawArrays(GL_TRIANGLES, 0, 3); }, GL_INVALID_OPERATION, 8296},
        {"wraps in 32 bits", [](gles::GLES32Api& a) { a.glDrawArrays(GL_TRIANGLES, 0, 0x10000000); },
         GL_INVALID_OPERATION, 8296},
        {"fits", [](gles::GLES32Api& a) { a.glDrawArrays(GL_TRIANGLES, 0, 2); }, GL_NO_ERROR, 0},
    };
    for (const DrawRow& row : rows) {
        SCOPED_TRACE(row.name);
        es.driver.gl->calls.clear();
        row.call(*es.api);
        EXPECT_EQ(row.error, es.error());
        std::vector<khrdebug::MessageId> errors;
        // Message 10342 is left out of the comparison, so a row passes whether or not it is
        // reported; any other message has to match the row.
        for (auto id : es.messageIds())
            if (id != 10342)
                errors.push_back(id);
        EXPECT_EQ(row.id ? std::vector<khrdebug::MessageId>{row.id} : std::vector<khrdebug::MessageId>{}, errors);
        EXPECT_EQ(row.error == GL_NO_ERROR, !es.desktop("glDrawArrays").empty());
    }
    es.context->setTransformFeedbackStatus(gles::IGlesContext::TFO_STATUS_PAUSED);
    // An indexed draw was refused in the first row while feedback was active. Once it is paused
    // the same kind of draw is accepted.
    es.api->glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error()) << "paused: the rules are skipped";
}

// The desktop restart index follows the index type; array draws switch the
// desktop capability off for their length only, whatever ends them.
TEST_P(VertexArrays, PrimitiveRestartIsSetUpPerDraw)
{
    if (type() < 30)
        return;
    ScriptedContext es(type());
    useProgramWithoutSamplers(es);
    es.api->glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    es.driver.gl->calls.clear();
    es.api->glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
    // The fixed restart index is the largest value of the index type: 0xFFFF for shorts and
    // 0xFFFFFFFF for ints. The desktop has to be told before each draw, because the application
    // can change type from one draw to the next.
    EXPECT_EQ(0xFFFF, es.desktop("glPrimitiveRestartIndex").at(0).asInt(0));
    es.api->glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_INT, nullptr);
    // The recorded argument is a signed 64-bit number. Cutting it to 32 unsigned bits makes the
    // comparison hold whether the value was stored as -1 or as 4294967295.
    EXPECT_EQ(0xFFFFFFFFu, uint32_t(es.desktop("glPrimitiveRestartIndex").at(1).asInt(0)));
    EXPECT_TRUE(es.desktop("glDisable").empty());

    es.makeBuffer(GL_ARRAY_BUFFER, 16);
    // A mapped array buffer makes the next draw fail after restart has already been switched off.
    // A mapping for reading is enough for that.
    es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, GL_MAP_READ_BIT);
    es.driver.gl->calls.clear();
    es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
    // The desktop draw is missing from this list on purpose: the draw is refused between the two
    // calls, and the capability still has to come back on. An early return that skipped the second
    // call would leave restart off for later indexed draws.
    const std::vector<std::string> expected = {"glDisable", "glEnable"};
    std::vector<std::string> seen;
    for (const auto& call : es.driver.gl->calls)
        if (call.name == "glDisable" || call.name == "glEnable" || call.name == "glDrawArrays")
            seen.push_back(call.name);
    EXPECT_EQ(expected, seen) << "restart back on although the draw failed";
}

// The desktop draw runs under the share group's section: the driver does not
// guard a draw against another context of the group changing what it reads.
// Another thread of the group that asks for the section during the draw gets
// it only once the draw has returned.
TEST_P(VertexArrays, TheGroupWaitsForTheDesktopDraw)
{
    ScriptedContext es(type());
    useProgramWithoutSamplers(es);
    platform::CriticalSection& section = es.context->getSharedContext()->getCriticalSection();
    std::promise<void> taken;
    std::future<void> done = taken.get_future();
    std::thread other;
    // This starts as true so that the test also fails if the handler never runs.
    bool takenDuringDraw = true;
    es.driver.gl->setHandler("glDrawArrays", [&](const gles::test::RecordedGLCall&) {
        // The thread is started from inside the desktop draw, when the section should be held. It
        // cannot be joined in the handler: it waits for the section, which is given back only
        // after the handler returns, so a join here would never end.
        other = std::thread([&] {
            platform::CriticalSection::Lock lock(section);
            taken.set_value();
        });
        // Held, the section cannot be taken however long this waits; free,
        // it is taken at once.
        takenDuringDraw = done.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
    });
    es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
    // By now the draw has returned and given the section back, so the thread can finish. It has to
    // be joined before the promise and the section reference it uses go out of scope.
    if (other.joinable())
        other.join();
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    ASSERT_EQ(1u, es.desktop("glDrawArrays").size());
    EXPECT_FALSE(takenDuringDraw) << "the draw left the share group's section";
    EXPECT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(0))) << "the section stayed taken";
}

// A desktop draw that throws: the holders up the stack give the section
// back as they unwind.
TEST_P(VertexArrays, AThrowingDesktopDrawLeavesTheGroupFree)
{
    ScriptedContext es(type());
    useProgramWithoutSamplers(es);
    es.driver.gl->setHandler("glDrawArrays",
                             [](const gles::test::RecordedGLCall&) { throw std::runtime_error("driver gave up"); });
    EXPECT_THROW(es.api->glDrawArrays(GL_TRIANGLES, 0, 3), std::runtime_error);
    platform::CriticalSection& section = es.context->getSharedContext()->getCriticalSection();
    std::promise<void> taken;
    // The question is put from another thread, because a section left behind by the draw would
    // belong to this one, and a thread may be let into a section it already holds.
    std::thread other([&] {
        platform::CriticalSection::Lock lock(section);
        taken.set_value();
    });
    // The wait ends as soon as the section is taken, so the twenty seconds are spent only when the
    // test is about to fail.
    const bool free = taken.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    other.join();
    EXPECT_TRUE(free) << "the section stayed with the thread that drew";
}

// A vertex-array name belongs to one context: two contexts of a share group
// that both hold vertex array 1 keep a record each in the group's program,
// and the enables of one do not reach the other's.
TEST_P(VertexArrays, ContextsOfAGroupKeepTheirOwnRecordsUnderTheSameName)
{
    ScriptedContext es(type());
    auto program = gles::IProgramObject::create(9);
    es.context->getSharedContext()->setProgramObject(9, program);
    // The second context is given the share group of the first, so both see program 9, while each
    // keeps its own vertex arrays and its own waiting error.
    auto other = gles::test::makeContext(es.egl, type(), es.context->getSharedContext());
    other->doOnMakeCurrent();
    auto* otherApi = dynamic_cast<gles::GLES32Api*>(&other->getGlesApi());
    ASSERT_NE(otherApi, nullptr);
    gles::test::drainMessages(*other);

    GLuint mine = 0;
    GLuint theirs = 0;
    es.api->glGenVertexArraysOES(1, &mine);
    // The driver's counter is set back so that the second context is also handed name 1. Without
    // this the names would be 1 and 2, and a record looked up by name would pass unnoticed.
    es.nextVertexArrayName = 1;
    otherApi->glGenVertexArraysOES(1, &theirs);
    ASSERT_EQ(mine, theirs) << "the same name in both contexts";
    // The two contexts make opposite changes to attribute 1 under the same name. If they shared a
    // record, the later disable would overwrite the enable, and the first check on the attribute
    // below would fail.
    es.api->glBindVertexArrayOES(mine);
    es.api->glEnableVertexAttribArray(1);
    otherApi->glBindVertexArrayOES(theirs);
    otherApi->glDisableVertexAttribArray(1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    EXPECT_EQ(GLenum(GL_NO_ERROR), other->getErrorStack().popCallResult());

    const auto myRecord = program->getProgramObjectVAOBinding(es.context->getVertexArrayObject(mine).get());
    const auto theirRecord = program->getProgramObjectVAOBinding(other->getVertexArrayObject(theirs).get());
    ASSERT_TRUE(myRecord);
    ASSERT_TRUE(theirRecord);
    EXPECT_NE(myRecord, theirRecord);
    EXPECT_FALSE(myRecord->isAttributeDisabled(1));
    EXPECT_TRUE(theirRecord->isAttributeDisabled(1));
    for (const auto& message : gles::test::drainMessages(*other))
        EXPECT_NE(12640u, message.id) << message.text;

    // Deleting one context's object leaves the other's record.
    otherApi->glDeleteVertexArraysOES(1, &theirs);
    // The remaining record is still the very same one, not a new one made in its place. A deletion
    // that removed records by name would have taken it as well.
    EXPECT_EQ(myRecord, program->getProgramObjectVAOBinding(es.context->getVertexArrayObject(mine).get()));
}

// Enabling and disabling update every program of the group, under the bound
// array only; a program made after a call has no entry from it.
TEST_P(VertexArrays, EnablesAndDisablesReachEveryProgramOfTheGroup)
{
    ScriptedContext es(type());
    auto shared = es.context->getSharedContext();
    std::vector<std::shared_ptr<gles::IProgramObject>> programs;
    for (GLuint name : {7u, 8u}) {
        programs.push_back(gles::IProgramObject::create(name));
        shared->setProgramObject(name, programs.back());
    }
    const auto defaultArray = es.context->getVertexArrayObject(0);
    // Attribute 2 is marked disabled under the default array as a tell-tale: the enables below are
    // made with another array bound and must leave this mark alone.
    programs[0]->getOrAllocateProgramObjectVAOBinding(defaultArray)->setAttributeDisabled(2, true);
    GLuint array = 0;
    es.api->glGenVertexArraysOES(1, &array);
    es.api->glBindVertexArrayOES(array);
    const auto arrayObject = es.context->getVertexArrayObject(array);

    // One call has to change the record of both programs, though neither is in use. A record that
    // only followed the program in use would be out of date once another program was chosen.
    es.api->glEnableVertexAttribArray(2);
    ASSERT_EQ(GLenum(GL_NO_ERROR), es.error());
    for (const auto& program : programs) {
        const auto record = program->getProgramObjectVAOBinding(arrayObject.get());
        ASSERT_TRUE(record) << program->getGlesId();
        EXPECT_FALSE(record->isAttributeDisabled(2)) << program->getGlesId();
    }
    // The program joins the group after the enable, and nothing fills in earlier calls for it. The
    // disable that follows creates its record on the spot, which is why it can join the list for
    // the second check.
    auto late = gles::IProgramObject::create(9);
    shared->setProgramObject(9, late);
    EXPECT_FALSE(late->getProgramObjectVAOBinding(arrayObject.get()));

    es.api->glDisableVertexAttribArray(2);
    programs.push_back(late);
    for (const auto& program : programs) {
        const auto record = program->getProgramObjectVAOBinding(arrayObject.get());
        ASSERT_TRUE(record) << program->getGlesId();
        EXPECT_TRUE(record->isAttributeDisabled(2)) << program->getGlesId();
    }
    EXPECT_TRUE(programs[0]->getProgramObjectVAOBinding(defaultArray.get())->isAttributeDisabled(2))
        << "the default array's record is not the bound array's";
    es.api->glEnableVertexAttribArray(2);
    EXPECT_TRUE(programs[0]->getProgramObjectVAOBinding(defaultArray.get())->isAttributeDisabled(2));
}

// On drivers that do not feed disabled attributes their current value, each
// such attribute the program reads gets an array holding that value for
// every vertex the draw reads, first included; the application's array comes
// back after the draw.
TEST_P(VertexArrays, DisabledAttributesAreFedTheirCurrentValueOnDriversThatNeedIt)
{
    if (type() < 30)
        return;
    // The vendor string makes the context treat the driver as one that needs disabled attributes
    // fed from an array; the assertion below makes sure that path is really taken.
    ScriptedContext es(type(), "ATI Technologies Inc.");
    ASSERT_TRUE(es.context->getImplementationDependentConstants().areAtiDriversUsed());
    auto program = gles::IProgramObject::create(9);
    program->setNumberOfActiveAttributes(2);
    program->setActiveAttributeType(0, GL_FLOAT_VEC2);
    program->setActiveAttributeType(1, GL_FLOAT_VEC4);
    es.context->getSharedContext()->setProgramObject(9, program);
    es.context->setUsedProgramObjectID(9);
    // The program was put into the group directly, so it has no record for the default vertex
    // array. Without one the draw ends before the driver, since it cannot tell which attributes
    // are disabled.
    es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_TRUE(es.desktop("glDrawArrays").empty()) << "no record of the program for the vertex array";

    auto binding = program->getOrAllocateProgramObjectVAOBinding(es.context->getVertexArrayObject(0));
    // Attribute 1 alone is marked disabled, so it alone is fed from the scratch array. Attribute
    // 0, although the program reads it too, causes none of the calls listed below.
    binding->setAttributeDisabled(1, true);
    es.api->glVertexAttrib4f(1, 1.0f, 2.0f, 3.0f, 4.0f);
    es.driver.gl->calls.clear();
    // A draw of 3 vertices from vertex 2 reads vertices 2 to 4. The array starts at vertex 0, so
    // it needs 5 entries of 16 bytes, 80 in all; sizing it by the count alone would give 48 and
    // leave the last two vertices outside.
    es.api->glDrawArrays(GL_TRIANGLES, 2, 3);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    const auto& scratch = es.context->getVertexAttributeDataBuffer();
    ASSERT_GE(scratch.length(), 5u * 16u) << "sized for first + count vertices";
    GLfloat last[4] = {};
    // Vertex 4 is the last one read, and its value starts at byte 64. Checking it shows that the
    // fill went on to the end of the range.
    std::memcpy(last, scratch.getPointer(4 * 16), sizeof last);
    EXPECT_EQ(4.0f, last[3]);
    EXPECT_EQ(1.0f, last[0]);

    std::vector<std::string> order;
    for (const auto& call : es.driver.gl->calls)
        if (call.name == "glEnableVertexAttribArray" || call.name == "glDisableVertexAttribArray" ||
            call.name == "glVertexAttribPointer" || call.name == "glDrawArrays")
            order.push_back(call.name);
    // The scratch array has to be enabled and pointed at before the draw. The application's
    // disabled state and its own pointer are put back after it, so that nothing of the scratch
    // array shows in later draws.
    const std::vector<std::string> expected = {"glEnableVertexAttribArray", "glVertexAttribPointer", "glDrawArrays",
                                               "glDisableVertexAttribArray", "glVertexAttribPointer"};
    EXPECT_EQ(expected, order);
    const auto pointers = es.desktop("glVertexAttribPointer");
    EXPECT_EQ(scratch.getPointer(0), pointers.at(0).asPointer<void>(5));
    EXPECT_EQ(nullptr, pointers.at(1).asPointer<void>(5)) << "the application's array again";
    EXPECT_EQ(GL_FLOAT, GLenum(es.context->getVertexArrayObject(0)->getVertexAttributeData(1)->getType()));
}

// Without GL_ARB_ES2_compatibility the desktop array is declared GL_FLOAT:
// each draw sends the fixed-point regions it reads as floats, once per
// region until the buffer is written again.
TEST_P(VertexArrays, FixedPointRegionsGoToDriversWithoutFixedAsFloats)
{
    ScriptedContext es(type(), nullptr, false);
    ASSERT_FALSE(es.context->supportsExtension(gles::IGlesContext::ES2_COMPATIBILITY));
    useProgramWithoutSamplers(es);
    std::vector<std::pair<GLintptr, std::vector<char>>> uploads;
    // The bytes are copied while the call runs, because the recorded pointer leads to the caller's
    // memory, which may be reused afterwards.
    es.driver.gl->setHandler("glBufferSubData", [&](const gles::test::RecordedGLCall& c) {
        const char* bytes = c.asPointer<const char>(3);
        uploads.push_back({GLintptr(c.asInt(1)), std::vector<char>(bytes, bytes + c.asInt(2))});
    });
    GLfixed positions[30];
    // In 16.16 fixed point, i * 0x10000 is the number i, so each float expected below equals its
    // index. The 30 values make 10 vertices of 12 bytes.
    for (int i = 0; i < 30; ++i)
        positions[i] = i * 0x10000;
    GLuint b = 0;
    es.api->glGenBuffers(1, &b);
    es.api->glBindBuffer(GL_ARRAY_BUFFER, b);
    es.api->glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
    es.api->glVertexAttribPointer(0, 3, GL_FIXED, GL_FALSE, 0, nullptr);
    EXPECT_EQ(GL_FLOAT, es.desktop("glVertexAttribPointer").at(0).asInt(2));
    es.api->glEnableVertexAttribArray(0);

    // Vertices 2 to 4 take 12 bytes each, from 2 * 12 = 24 up to 60. The upload still starts at 0,
    // where the region starts, and so is 60 bytes long. The float checked at byte 24 is value 24 /
    // 4 = 6.
    es.api->glDrawArrays(GL_TRIANGLES, 2, 3); // bytes 24 to 59
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(0, uploads[0].first) << "the registered region, sized at its first draw";
    ASSERT_EQ(60u, uploads[0].second.size());
    float value = 0;
    std::memcpy(&value, uploads[0].second.data() + 24, 4);
    EXPECT_EQ(6.0f, value);
    GLfixed untouched = 0;
    std::memcpy(&untouched, uploads[0].second.data(), 4);
    EXPECT_EQ(0, untouched);
    // The conversion must not work in place: a second conversion of the stored data would read
    // floats as fixed-point numbers.
    EXPECT_EQ(6 * 0x10000, reinterpret_cast<const GLfixed*>(es.buffer(b)->getData())[6])
        << "the CPU copy keeps the application's data";

    es.api->glDrawArrays(GL_TRIANGLES, 2, 3);
    EXPECT_EQ(1u, uploads.size()) << "a converted region is not sent again";
    // Vertices 6 and 7 lie past the 60 bytes already converted, so just their own 24 bytes are
    // sent. Byte 12 of that upload is byte 84 of the buffer, which is value 84 / 4 = 21.
    es.api->glDrawArrays(GL_LINES, 6, 2); // bytes 72 to 95: no region holds them
    ASSERT_EQ(2u, uploads.size());
    EXPECT_EQ(72, uploads[1].first);
    EXPECT_EQ(24u, uploads[1].second.size());
    std::memcpy(&value, uploads[1].second.data() + 12, 4);
    EXPECT_EQ(21.0f, value);

    if (type() >= 30) {
        // The mapping changes no bytes, but one made for writing may have, so the converted state
        // is dropped when it ends and the next draw sends the region again.
        es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, GL_MAP_WRITE_BIT);
        es.api->glUnmapBuffer(GL_ARRAY_BUFFER);
        uploads.clear();
        es.api->glDrawArrays(GL_TRIANGLES, 2, 3);
        EXPECT_EQ(1u, uploads.size()) << "a write mapping makes the regions convert again";
    }

    const GLushort indices[] = {7, 3, 9};
    // The indices run from 3 to 9, while the range given with the draw is 4 to 8. The two are kept
    // different so that the results show which one was used.
    gles::_shared_gl_draw_call_arguments args{};
    args.count = 3;
    args.type = GL_UNSIGNED_SHORT;
    args.indices = indices;
    args.start = 4;
    args.end = 8;
    GLint first = 0, last = 0;
    // With false the indices are read, and their smallest and largest values come back. With true
    // the given start and end are taken as they are, and the indices play no part.
    gles::_determine_draw_region_for_elements_drawing(&args, false, &first, &last, *es.context);
    EXPECT_EQ(3, first);
    EXPECT_EQ(9, last);
    gles::_determine_draw_region_for_elements_drawing(&args, true, &first, &last, *es.context);
    EXPECT_EQ(4, first);
    EXPECT_EQ(8, last);
}

// A mapped buffer fails the draws that may read it: through an enabled
// array, the GL_ARRAY_BUFFER binding, or the element buffer of an indexed
// draw; an array that is disabled reads nothing.
TEST_P(VertexArrays, MappedBuffersFailOnlyTheDrawsThatMayReadThem)
{
    if (type() < 30)
        return;
    ScriptedContext es(type());
    useProgramWithoutSamplers(es);
    GLuint array = 0;
    es.api->glGenVertexArrays(1, &array);
    es.api->glBindVertexArray(array);
    const GLuint vertices = es.makeBuffer(GL_ARRAY_BUFFER, 64);
    // The attribute now refers to the buffer but is not enabled. Together with the unbinding
    // below, this leaves the mapped buffer reachable only through a disabled array.
    es.api->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    const GLuint elements = es.makeBuffer(GL_ELEMENT_ARRAY_BUFFER, 64);
    ASSERT_NE(nullptr, es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 16, GL_MAP_WRITE_BIT));
    es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_EQ(GLenum(GL_NO_ERROR), es.error());
    es.messageIds();

    // The rows run in order and each starts from the state the one before it left. An empty change
    // therefore means the same state with another kind of draw, and moving a row changes what the
    // later ones test.
    struct Row {
        const char* what;
        std::function<void()> change;
        bool indexed;
        GLenum error;
        khrdebug::MessageId id;
    } rows[] = {
        {"only a disabled array reads the mapped buffer", [] {}, false, GL_NO_ERROR, 0},
        {"an enabled array reads it", [&] { es.api->glEnableVertexAttribArray(0); }, false, GL_INVALID_OPERATION,
         8243},
        {"it is bound to GL_ARRAY_BUFFER",
         [&] {
             // The array is disabled first, so that the GL_ARRAY_BUFFER binding is the one
             // remaining reason for the refusal; the message id tells it apart from the row
             // before.
             es.api->glDisableVertexAttribArray(0);
             es.api->glBindBuffer(GL_ARRAY_BUFFER, vertices);
         },
         false, GL_INVALID_OPERATION, 8584},
        {"an array draw with a mapped element buffer",
         [&] {
             // The element buffer is mapped through GL_COPY_WRITE_BUFFER, which no draw reads.
             // Both buffers are mapped after this change, and an array draw still passes: neither
             // an enabled array nor the array binding leads to them.
             es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
             es.api->glBindBuffer(GL_COPY_WRITE_BUFFER, elements);
             ASSERT_NE(nullptr, es.api->glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, 16, GL_MAP_WRITE_BIT));
             ASSERT_TRUE(es.buffer(vertices)->isMappingActive());
             ASSERT_TRUE(es.buffer(elements)->isMappingActive());
         },
         false, GL_NO_ERROR, 0},
        {"an indexed draw with a mapped element buffer", [] {}, true, GL_INVALID_OPERATION, 8592},
        {"the default vertex array holds no mapped buffer", [&] { es.api->glBindVertexArray(0); }, true, GL_NO_ERROR,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        es.error();
        es.messageIds();
        // The count is taken after the change, so the comparison below covers this row's draw
        // alone.
        const size_t draws = desktopDraws(es);
        if (row.indexed)
            es.api->glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, nullptr);
        else
            es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(row.error, es.error());
        const size_t after = desktopDraws(es);
        if (row.error == GL_NO_ERROR) {
            EXPECT_EQ(draws + 1, after);
        } else {
            EXPECT_EQ(std::vector<khrdebug::MessageId>{row.id}, es.messageIds());
            EXPECT_EQ(draws, after) << "nothing reached the driver";
        }
    }
}

// What a draw knows of the vertex-array object's records is kept between
// draws: each change below, between two draws, must show in the second one's
// outcome.
TEST_P(VertexArrays, DrawsFollowEveryChangeOfTheArraysTheyRead)
{
    if (type() < 30)
        return;
    ScriptedContext es(type());
    useProgramWithoutSamplers(es);
    GLuint arrays[2] = {0, 0};
    es.api->glGenVertexArrays(2, arrays);
    es.api->glBindVertexArray(arrays[0]);
    const GLuint first = es.makeBuffer(GL_ARRAY_BUFFER, 64);
    const GLuint second = es.makeBuffer(GL_ARRAY_BUFFER, 64);
    es.api->glBindBuffer(GL_ARRAY_BUFFER, first);
    es.api->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    es.api->glEnableVertexAttribArray(0);
    // The buffer is mapped through another target, so that only the
    // attribute array reads it.
    auto map = [&](GLuint name) {
        // GL_ARRAY_BUFFER is cleared first, because a mapped buffer bound there would stop the
        // draw for a reason of its own, with message 8584 instead of 8243. The element binding
        // does no harm, as the draws in this test are array draws. It belongs to the bound vertex
        // array, so unmap works on the array that was bound when map ran.
        es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
        es.api->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        ASSERT_NE(nullptr, es.api->glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, 16, GL_MAP_WRITE_BIT));
    };
    auto unmap = [&] { es.api->glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER); };
    struct Step {
        const char* what;
        std::function<void()> change;
        GLenum error;
    } steps[] = {
        {"an enabled array on an unmapped buffer", [] {}, GL_NO_ERROR},
        {"its buffer mapped", [&] { map(first); }, GL_INVALID_OPERATION},
        {"the mapping ended", unmap, GL_NO_ERROR},
        {"mapped again", [&] { map(first); }, GL_INVALID_OPERATION},
        {"the array disabled", [&] { es.api->glDisableVertexAttribArray(0); }, GL_NO_ERROR},
        {"enabled again", [&] { es.api->glEnableVertexAttribArray(0); }, GL_INVALID_OPERATION},
        {"another vertex array bound", [&] { es.api->glBindVertexArray(arrays[1]); }, GL_NO_ERROR},
        {"the first bound again", [&] { es.api->glBindVertexArray(arrays[0]); }, GL_INVALID_OPERATION},
        {"unmapped while the other is bound",
         [&] {
             // The draw with the other array bound lets the context replace what it knew of the
             // first one. The buffer is then unmapped through the other array's element binding,
             // so the first array has to learn of a change made while it was not bound.
             es.api->glBindVertexArray(arrays[1]);
             es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
             es.api->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, first);
             unmap();
             es.api->glBindVertexArray(arrays[0]);
         },
         GL_NO_ERROR},
        {"the array pointed at a mapped buffer",
         [&] {
             // Binding a mapped buffer to GL_ARRAY_BUFFER and unbinding it again does not touch
             // the attribute, which keeps reading the unmapped first buffer. The next step sets
             // the pointer, and only then does the draw fail.
             map(second);
             es.api->glBindBuffer(GL_ARRAY_BUFFER, second);
             es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
         },
         GL_NO_ERROR},
        {"pointer set on the mapped buffer",
         [&] {
             es.api->glBindBuffer(GL_ARRAY_BUFFER, second);
             es.api->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
             es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
         },
         GL_INVALID_OPERATION},
        {"new data for the mapped buffer",
         [&] {
             // New storage ends the mapping without an unmap call, so the draw has to pass again
             // although the attribute still points at this buffer.
             es.api->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, second);
             es.api->glBufferData(GL_ELEMENT_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
         },
         GL_NO_ERROR},
        {"mapped, then deleted",
         [&] {
             // Deletion ends the mapping as well: the draw may not go on failing because of a
             // buffer whose name is gone.
             map(second);
             es.api->glDeleteBuffers(1, &second);
         },
         GL_NO_ERROR},
    };
    afterEachChange(es, steps, [&](const Step& step) {
        const size_t draws = es.desktop("glDrawArrays").size();
        es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(step.error, es.error());
        // Exactly one desktop draw is added when the step passes and none when it is refused, so a
        // draw that reported the right error but still reached the driver would be caught.
        EXPECT_EQ(draws + (step.error == GL_NO_ERROR ? 1 : 0), es.desktop("glDrawArrays").size());
        if (step.error != GL_NO_ERROR) {
            EXPECT_EQ(std::vector<khrdebug::MessageId>{8243}, es.messageIds());
        }
    });
}

// A draw keeps what it concluded of the program in use and the bound buffers
// until one of them changes: each change below, between two draws, must
// show in the second one's outcome (its error, or the incomplete-texture
// warning of a program that samples).
TEST_P(VertexArrays, DrawsFollowEveryChangeOfTheProgramAndBuffersTheyCheck)
{
    if (type() < 30)
        return;
    ScriptedContext es(type());
    auto& store = *es.context->getSharedContext();
    auto plain = gles::IProgramObject::create(9);
    auto sampling = gles::IProgramObject::create(10);
    store.setProgramObject(9, plain);
    store.setProgramObject(10, sampling);
    // Unit 0 holds the default texture, which has no image: a sampler on it
    // reads an incomplete texture.
    auto addSampler = [](gles::IProgramObject& program) {
        // The sampler is added straight to the program's record, without telling the context. The
        // draw has to notice the change from the record itself, as it has no call to learn it
        // from.
        program.textureSamplerLocations()->add(0);
        program.setUniformPropertiesLocation(
            0, std::make_shared<gles::UniformProperties>(0, "image", 1, GL_SAMPLER_2D, GL_TEXTURE_2D));
    };
    addSampler(*sampling);
    auto pipeline = gles::IProgramPipelineObject::create(5);
    es.context->setUsedProgramObjectID(9);
    const GLuint mapped = es.makeBuffer(GL_ARRAY_BUFFER, 64);
    const GLuint unmapped = es.makeBuffer(GL_ARRAY_BUFFER, 64);
    es.api->glBindBuffer(GL_ARRAY_BUFFER, mapped);
    ASSERT_NE(nullptr, es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 16, GL_MAP_WRITE_BIT));
    // The mapping outlives the binding. The buffer stays mapped to the end of the test, and the
    // later steps only bind it in places where a draw does or does not look.
    es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint array = 0;
    es.api->glGenVertexArrays(1, &array);

    constexpr khrdebug::MessageId kIncomplete = 12646;
    // Reported first by every draw that samples: unit 0's 2D texture is the
    // default one, which the share group does not hold.
    constexpr khrdebug::MessageId kUnitZero = 8336;
    // The steps build on each other like a script. The messages are compared as a list, so their
    // order counts: unit 0's texture is reported before the incomplete one.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool indexed;
        GLenum error;
        std::vector<khrdebug::MessageId> ids;
    } steps[] = {
        {"a program without samplers", [] {}, false, GL_NO_ERROR, {}},
        {"a program that samples", [&] { es.context->setUsedProgramObjectID(10); }, false, GL_NO_ERROR, {kUnitZero, kIncomplete}},
        {"the first program again", [&] { es.context->setUsedProgramObjectID(9); }, false, GL_NO_ERROR, {}},
        {"a sampler added to it, as a link does", [&] { addSampler(*plain); }, false, GL_NO_ERROR, {kUnitZero, kIncomplete}},
        {"its samplers cleared", [&] { plain->textureSamplerLocations()->clear(); }, false, GL_NO_ERROR, {}},
        // With no program in use, the draw reads the bound pipeline's stages.
        {"a pipeline whose vertex stage samples",
         [&] {
             pipeline->setVertexShaderStageProgram(sampling);
             store.setProgramPipelineObject(5, pipeline);
             es.context->setBoundProgramPipelineObjectID(5);
             // A program in use takes precedence over a bound pipeline, so it has to be set to 0
             // before the draw looks at the pipeline's vertex stage. A later step puts program 9
             // back and the pipeline's samplers no longer count.
             es.context->setUsedProgramObjectID(0);
         },
         false, GL_NO_ERROR, {kUnitZero, kIncomplete}},
        {"its vertex stage changed", [&] { pipeline->setVertexShaderStageProgram(plain); }, false, GL_NO_ERROR, {}},
        {"its vertex stage changed back", [&] { pipeline->setVertexShaderStageProgram(sampling); }, false,
         GL_NO_ERROR, {kUnitZero, kIncomplete}},
        {"a program in use over the pipeline", [&] { es.context->setUsedProgramObjectID(9); }, false, GL_NO_ERROR,
         {}},
        {"the pipeline unbound", [&] { es.context->setBoundProgramPipelineObjectID(0); }, false, GL_NO_ERROR, {}},
        {"its record taken from the share group", [&] { store.setProgramObject(9, nullptr); }, false, GL_NO_ERROR,
         {10054}},
        {"a record that samples put in its place", [&] { store.setProgramObject(9, sampling); }, false, GL_NO_ERROR,
         {kUnitZero, kIncomplete}},
        {"a mapped array buffer bound", [&] { es.api->glBindBuffer(GL_ARRAY_BUFFER, mapped); }, false,
         GL_INVALID_OPERATION, {8584}},
        {"an unmapped one bound", [&] { es.api->glBindBuffer(GL_ARRAY_BUFFER, unmapped); }, false, GL_NO_ERROR,
         {kUnitZero, kIncomplete}},
        {"a mapped element buffer bound",
         [&] {
             // The record without samplers is put back first, so the remaining steps report
             // nothing about textures and depend on the buffers alone.
             store.setProgramObject(9, plain);
             es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
             es.api->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mapped);
         },
         true, GL_INVALID_OPERATION, {8592}},
        {"a vertex array bound, holding none", [&] { es.api->glBindVertexArray(array); }, true, GL_NO_ERROR, {}},
        {"the mapped buffer bound to its element target",
         [&] { es.api->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mapped); }, true, GL_INVALID_OPERATION, {8592}},
        {"an unmapped one in its place", [&] { es.api->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, unmapped); }, true,
         GL_NO_ERROR, {}},
        {"the default vertex array again, still holding the mapped one", [&] { es.api->glBindVertexArray(0); }, true,
         GL_INVALID_OPERATION, {8592}},
    };
    afterEachChange(es, steps, [&](const Step& step) {
        // The first draw has to take in the change, and the second may rely on what the first
        // concluded. Both must give the same error, messages and desktop calls, so a conclusion
        // stored wrongly shows in the second draw.
        for (int draw = 0; draw < 2; ++draw) {
            SCOPED_TRACE(draw == 0 ? "first draw after the change" : "second draw");
            const size_t draws = desktopDraws(es);
            const size_t unitSwitches = es.desktop("glActiveTexture").size();
            if (step.indexed)
                es.api->glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, nullptr);
            else
                es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
            EXPECT_EQ(step.error, es.error());
            EXPECT_EQ(step.ids, es.messageIds());
            // A missing program record is the one case that raises no error and yet draws nothing:
            // the used name is still 9, but the group holds no record under it, and message 10054
            // is reported.
            const bool reached = step.error == GL_NO_ERROR && step.ids != std::vector<khrdebug::MessageId>{10054};
            EXPECT_EQ(draws + (reached ? 1 : 0), desktopDraws(es));
            // Only a program that samples has texture units set up around
            // its draw.
            const bool samples = std::find(step.ids.begin(), step.ids.end(), kIncomplete) != step.ids.end();
            // The desktop unit switches must grow exactly when the incomplete-texture warning is
            // expected. A draw without samplers that switched units would be doing work it has no
            // use for.
            EXPECT_EQ(samples, es.desktop("glActiveTexture").size() > unitSwitches);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Versions, VertexArrays,
                         ::testing::Values(ContextType(20), ContextType(30), ContextType(31), ContextType(32)),
                         drawstest::versionName);

} // namespace
