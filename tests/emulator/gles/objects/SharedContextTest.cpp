/*
 * Exercises the object store that a group of GL contexts shares: how objects leave its maps as
 * their usage counts fall, and when that reaches the host GL. The store tests create objects
 * holding one count, which stands for the name, add counts for bindings or attachments, and give
 * them back through the release methods. The effect is read from the store's lookups and from the
 * recorded host calls. Later tests run releases in a child process with different contexts
 * current, then check name allocation and the bare usage counter on their own.
 */
#include "ObjectTestContext.h"

#include "XDisplay.h"
#include "gles/CurrentContext.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISamplerObject.h"
#include "gles/IShaderObject.h"
#include "gles/ISyncObject.h"
#include "gles/ITextureObject.h"
#include "gles/NamePool.h"
#include "gles/TextureObjectContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace gles {
namespace test {
namespace {

// Keeps call order and repeats, so a program deleted twice shows up as two entries. The name can
// be read from the recorded arguments afterwards because glDeleteProgram takes it by value, while
// glDeleteBuffers takes a pointer to names.
std::vector<GLuint> deletedPrograms(const RecordingGLApi& gl)
{
    std::vector<GLuint> names;
    for (const RecordedGLCall& call : gl.calls) {
        if (call.name == "glDeleteProgram") {
            names.push_back(static_cast<GLuint>(call.args.at(0)));
        }
    }
    return names;
}

// GLsync is an opaque pointer type. The tests use these values as map keys and identities, with no
// host sync behind them.
GLsync syncHandle(uintptr_t value)
{
    return reinterpret_cast<GLsync>(value);
}

class SharedContextTest : public ::testing::Test {
protected:
    // Members initialize in declaration order, so the context has to stay first: the store
    // reference and both recorders are taken from it.
    ObjectTestContext context;
    ISharedContext& store = *context.shared;
    // Holds host names, not the names the store uses as keys: a buffer created with 4 and 40 is
    // stored under 4 and appears here as 40.
    std::shared_ptr<std::vector<GLuint>> deletedBuffers = recordDeletedNames(*context.gl, "glDeleteBuffers");
    std::shared_ptr<std::vector<GLuint>> deletedPipelines =
        recordDeletedNames(*context.gl, "glDeleteProgramPipelines");
};

TEST_F(SharedContextTest, NewStoreIsEmpty)
{
    EXPECT_FALSE(store.getBufferObject(1));
    EXPECT_FALSE(store.getProgramObject(1));
    EXPECT_FALSE(store.getProgramPipelineObject(1));
    EXPECT_FALSE(store.getRenderbufferObject(1));
    EXPECT_FALSE(store.getShaderObject(1));
    EXPECT_FALSE(store.getSamplerObject(1));
    EXPECT_FALSE(store.getSyncObject(syncHandle(0x10)));
    EXPECT_FALSE(store.getTextureObject(1));
    EXPECT_FALSE(store.hasTextureToMultisampledRTTMappings());
    int calls = 0;
    // The comma expression counts the visit and then returns true to continue, so a single stray
    // entry in any of these maps makes the total nonzero.
    store.forEachBufferObject([&](GLuint, std::shared_ptr<IBufferObject>) { return ++calls, true; });
    store.forEachProgramObject([&](GLuint, std::shared_ptr<IProgramObject>) { return ++calls, true; });
    store.forEachProgramPipelineObject([&](GLuint, std::shared_ptr<IProgramPipelineObject>) { return ++calls, true; });
    store.forEachTextureToMultisampledRTTMapping([&](GLuint, std::shared_ptr<const IMRTT>) { return ++calls, true; });
    EXPECT_EQ(0, calls);
}

TEST_F(SharedContextTest, StoringUnderAPresentNameReplacesWithoutReleasing)
{
    auto first = IBufferObject::create(3, 30, 0, GL_STATIC_DRAW, nullptr);
    auto second = IBufferObject::create(3, 31, 0, GL_STATIC_DRAW, nullptr);
    store.setBufferObject(3, first);
    store.setBufferObject(3, second);
    EXPECT_EQ(second, store.getBufferObject(3));
    // The displaced buffer still has its initial count of 1. Replacing an entry does not give that
    // count back, so whoever still holds the old object has to release it.
    EXPECT_EQ(1u, first->getUsageCount());
    EXPECT_EQ(0u, context.gl->calls.size());
    store.eraseBufferObject(3);
    // Erasing a name that is already gone has no effect.
    store.eraseBufferObject(3);
    EXPECT_FALSE(store.getBufferObject(3));
}

TEST_F(SharedContextTest, WalksRunInNameOrderAndStopAtFalse)
{
    // Stored out of order on purpose: a walk in insertion order would give 7, 2, 5.
    for (GLuint name : {7u, 2u, 5u}) {
        store.setBufferObject(name, IBufferObject::create(name, name, 0, GL_STATIC_DRAW, nullptr));
    }
    std::vector<GLuint> seen;
    store.forEachBufferObject([&](GLuint name, std::shared_ptr<IBufferObject>) { return seen.push_back(name), true; });
    EXPECT_EQ((std::vector<GLuint>{2, 5, 7}), seen);
    seen.clear();
    // The visitor's result is looked at after the visit, so name 2 is still seen before the walk
    // ends.
    store.forEachBufferObject([&](GLuint name, std::shared_ptr<IBufferObject>) { return seen.push_back(name), false; });
    EXPECT_EQ((std::vector<GLuint>{2}), seen);
}

// A buffer deleted by name while still bound keeps its host buffer until
// the binding gives its count back; the host buffer goes exactly once.
TEST_F(SharedContextTest, BoundBufferLivesUntilItsLastReleaseAndIsDeletedOnce)
{
    auto buffer = IBufferObject::create(4, 40, 0, GL_STATIC_DRAW, nullptr);
    store.setBufferObject(4, buffer);
    buffer->incUsageCount(); // bound

    // The count goes from 2 to 1. The remaining count belongs to the name, so the map entry stays.
    store.releaseBufferObject(context, buffer); // the binding goes
    EXPECT_EQ(buffer, store.getBufferObject(4));
    EXPECT_EQ(1u, buffer->getUsageCount());
    EXPECT_TRUE(deletedBuffers->empty());

    buffer->incUsageCount(); // bound again, then deleted by name while bound
    // Erasing removes the map entry but leaves the count at 2. The release below takes it to 1,
    // which still protects the host buffer.
    store.eraseBufferObject(4);
    store.releaseBufferObject(context, buffer);
    EXPECT_TRUE(deletedBuffers->empty());

    // The count goes from 1 to 0 and host buffer 40 is deleted, although name 4 left the map
    // earlier. For buffers the host deletion hangs on the count reaching zero, not on finding the
    // object in the store.
    store.releaseBufferObject(context, buffer); // unbound: last count
    EXPECT_EQ((std::vector<GLuint>{40}), *deletedBuffers);

    // The name may be reused for a new buffer; a stray release of the old
    // object neither deletes again nor touches the new one.
    auto reused = IBufferObject::create(4, 40, 0, GL_STATIC_DRAW, nullptr);
    // The new buffer has the same name and the same host name as the old one, so a second deletion
    // through the old object would hit live storage.
    store.setBufferObject(4, reused);
    store.releaseBufferObject(context, buffer);
    EXPECT_EQ(0u, buffer->getUsageCount());
    EXPECT_EQ(1u, deletedBuffers->size());
    EXPECT_EQ(reused, store.getBufferObject(4));
    // A null buffer is accepted and ignored.
    store.releaseBufferObject(context, nullptr);
}

TEST_F(SharedContextTest, CurrentProgramDeletedByNameReleasesItsShadersWhenReplaced)
{
    auto vertex = IShaderObject::create(11, GL_VERTEX_SHADER);
    auto geometry = IShaderObject::create(12, GL_GEOMETRY_SHADER);
    store.setShaderObject(11, vertex);
    store.setShaderObject(12, geometry);
    auto program = IProgramObject::create(20);
    store.setProgramObject(20, program);
    // Attaching does not raise the shader's count, so the caller does it by hand: vertex and
    // geometry both go from 1 to 2. Without that, releasing the program would take a count nobody
    // had added.
    program->setVertexShader(vertex);
    vertex->incUsageCount();
    program->setGeometryShader(geometry);
    geometry->incUsageCount();
    // Takes the geometry shader from 2 to 1. The attachment now holds its last count.
    store.releaseShaderObject(context, geometry); // glDeleteShader of the attached geometry shader

    program->incUsageCount(); // current
    // The program goes from 2 to 1, so it stays alive with its shaders attached while it is
    // current.
    store.releaseProgramObject(context, 20, program); // glDeleteProgram
    EXPECT_TRUE(deletedPrograms(*context.gl).empty());
    EXPECT_EQ(geometry, program->getGeometryShader());

    // The last count goes: the host program is deleted, the stages are cleared and each attached
    // shader gives back one count. The vertex shader drops from 2 to 1 and keeps its name, while
    // the geometry shader drops from 1 to 0 and leaves the store.
    store.releaseProgramObject(context, 20, program); // replaced by glUseProgram
    EXPECT_EQ((std::vector<GLuint>{20}), deletedPrograms(*context.gl));
    EXPECT_FALSE(store.getProgramObject(20));
    EXPECT_FALSE(program->getVertexShader());
    EXPECT_FALSE(program->getGeometryShader());
    EXPECT_EQ(1u, vertex->getUsageCount());
    EXPECT_EQ(vertex, store.getShaderObject(11));
    EXPECT_FALSE(store.getShaderObject(12)); // deleted and no longer attached

    // The program is no longer in the store, so another release makes no host call.
    store.releaseProgramObject(context, 20, program);
    EXPECT_EQ(1u, deletedPrograms(*context.gl).size());
}

TEST_F(SharedContextTest, ProgramNoLongerStoredIsReleasedWithoutHostDeletion)
{
    auto shader = IShaderObject::create(5, GL_FRAGMENT_SHADER);
    store.setShaderObject(5, shader);
    auto program = IProgramObject::create(21);
    program->setFragmentShader(shader);
    shader->incUsageCount();
    // Program 21 was never stored. Its last release still detaches the shader, taking it from 2 to
    // 1, but the host deletion is tied to the program being present in the store.
    store.releaseProgramObject(context, 21, program);
    EXPECT_TRUE(deletedPrograms(*context.gl).empty());
    EXPECT_EQ(1u, shader->getUsageCount());
    EXPECT_FALSE(program->getFragmentShader());
}

// The lookup without a reference answers what the map holds now, also right
// after the same name was asked for: a replaced or released program is
// never handed out.
TEST_F(SharedContextTest, ProgramFoundByNameFollowsReplacementAndRelease)
{
    auto first = IProgramObject::create(40);
    auto second = IProgramObject::create(40);
    auto other = IProgramObject::create(41);
    EXPECT_EQ(nullptr, store.findProgramObject(40));
    store.setProgramObject(40, first);
    store.setProgramObject(41, other);
    EXPECT_EQ(first.get(), store.findProgramObject(40));
    // Asking twice in a row covers a repeated lookup of one name before the entry is replaced,
    // when a remembered answer would be stale.
    EXPECT_EQ(first.get(), store.findProgramObject(40));
    store.setProgramObject(40, second);
    EXPECT_EQ(second.get(), store.findProgramObject(40));
    EXPECT_EQ(other.get(), store.findProgramObject(41));
    EXPECT_EQ(second.get(), store.findProgramObject(40));
    store.releaseProgramObject(context, 40, second);
    EXPECT_EQ(nullptr, store.findProgramObject(40));
    EXPECT_EQ(other.get(), store.findProgramObject(41));
    // Name 40 has just been looked up and not found, so this also checks that a miss is not
    // remembered. The first program can be stored again because replacing it left its count alone.
    store.setProgramObject(40, first);
    EXPECT_EQ(first.get(), store.findProgramObject(40));
}

// A pipeline stage can take a program's last count without releasing it;
// the program leaves the store at its next release, and only once.
TEST_F(SharedContextTest, ProgramWhoseCountAPipelineTookIsDeletedOnceByTheStore)
{
    auto program = IProgramObject::create(30);
    store.setProgramObject(30, program);
    auto pipeline = IProgramPipelineObject::create(8);
    // Unlike attaching a shader to a program, setting a stage raises the count itself, from 1 to
    // 2. The decrement below leaves 1, and clearing the stage takes it to 0 without touching the
    // store.
    pipeline->setVertexShaderStageProgram(program);
    program->decUsageCount(); // glDeleteProgram's share handled elsewhere
    pipeline->setVertexShaderStageProgram(nullptr);
    EXPECT_TRUE(program->nolongerInUse());
    EXPECT_EQ(program, store.getProgramObject(30));

    // The count is already 0 and cannot fall further, yet this release deletes the program because
    // the store still holds it. The next one finds no entry and does nothing, which keeps the
    // deletion single.
    store.releaseProgramObject(context, 30, program);
    store.releaseProgramObject(context, 30, program);
    EXPECT_EQ((std::vector<GLuint>{30}), deletedPrograms(*context.gl));
    EXPECT_FALSE(store.getProgramObject(30));
}

TEST_F(SharedContextTest, PipelineIsDeletedByItsOwnName)
{
    auto pipeline = IProgramPipelineObject::create(9);
    store.setProgramPipelineObject(9, pipeline);
    // The name passed in does not match on purpose: both the map entry and the host deletion
    // follow the pipeline's own name, 9.
    store.releaseProgramPipelineObject(context, 1234, pipeline);
    EXPECT_EQ((std::vector<GLuint>{9}), *deletedPipelines);
    EXPECT_FALSE(store.getProgramPipelineObject(9));
    store.releaseProgramPipelineObject(context, 9, pipeline);
    store.releaseProgramPipelineObject(context, 9, nullptr);
    EXPECT_EQ(1u, deletedPipelines->size());
}

TEST_F(SharedContextTest, ShadersAndSyncsLeaveWithoutHostCalls)
{
    auto shader = IShaderObject::create(3, GL_VERTEX_SHADER);
    store.setShaderObject(3, shader);
    auto sync = ISyncObject::create(syncHandle(0x40), GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    store.setSyncObject(sync->getId(), sync);
    // The sync goes from 1 to 2, so the first release leaves it stored and the second removes it.
    sync->incUsageCount();
    store.releaseSyncObject(context, sync);
    EXPECT_EQ(sync, store.getSyncObject(syncHandle(0x40)));
    store.releaseSyncObject(context, sync);
    store.releaseShaderObject(context, shader);
    EXPECT_FALSE(store.getSyncObject(syncHandle(0x40)));
    EXPECT_FALSE(store.getShaderObject(3));
    // Releasing these two kinds only updates the store; the host side is not reached from here.
    EXPECT_TRUE(context.gl->calls.empty());
}

// The last context of a group gives back every name count: unreferenced
// objects go with their host objects, referenced ones stay.
TEST_F(SharedContextTest, ReleaseAllReleasesEveryObjectOfTheGroup)
{
    store.setBufferObject(1, IBufferObject::create(1, 101, 0, GL_STATIC_DRAW, nullptr));
    auto bound = IBufferObject::create(2, 102, 0, GL_STATIC_DRAW, nullptr);
    // With a count of 2, this buffer keeps 1 after releaseAll gives back the name's count, so it
    // stays in the store and host buffer 102 is not deleted.
    bound->incUsageCount();
    store.setBufferObject(2, bound);
    store.setShaderObject(3, IShaderObject::create(3, GL_VERTEX_SHADER));
    store.setProgramObject(4, IProgramObject::create(4));
    store.setProgramPipelineObject(5, IProgramPipelineObject::create(5));
    store.setSyncObject(syncHandle(0x60), ISyncObject::create(syncHandle(0x60), GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    store.getTextureObjectContainer().addTextureObject(context, 6, GL_TEXTURE_2D);
    store.addRenderbufferObject(7, IRenderbufferObject::create(107, 7));
    store.setSamplerObject(8, ISamplerObject::create(8));
    store.setTextureToMultisampledRTT(6, std::shared_ptr<IMRTT>(IMRTT::create(1)));

    store.releaseAll(context);

    EXPECT_EQ((std::vector<GLuint>{101}), *deletedBuffers);
    EXPECT_EQ((std::vector<GLuint>{4}), deletedPrograms(*context.gl));
    EXPECT_EQ((std::vector<GLuint>{5}), *deletedPipelines);
    EXPECT_FALSE(store.getBufferObject(1));
    EXPECT_EQ(bound, store.getBufferObject(2));
    EXPECT_FALSE(store.getShaderObject(3));
    EXPECT_FALSE(store.getProgramObject(4));
    EXPECT_FALSE(store.getProgramPipelineObject(5));
    EXPECT_FALSE(store.getSyncObject(syncHandle(0x60)));
    EXPECT_FALSE(store.getTextureObject(6));
    EXPECT_FALSE(store.getRenderbufferObject(7));
    // Samplers and the multisample mappings are not part of what releaseAll clears, so both
    // remain.
    EXPECT_TRUE(store.getSamplerObject(8));
    EXPECT_TRUE(store.hasTextureToMultisampledRTTMappings());
}

// Two contexts share one store and a third has its own. The order of the members matters, since a2
// is built from the store of a1.
struct GroupsOnOneThread {
    ObjectTestContext a1;
    ObjectTestContext a2{a1.shared};
    ObjectTestContext b;
};

// Host deletions act on whatever desktop context is current: they go
// through a current context of the object's own group, and are skipped
// rather than deleting another group's object of the same name.
int hostDeletionFollowsTheCurrentContext(void*)
{
    // This runs in a child process, so mismatches are added up and returned instead of being
    // reported through test assertions. Zero means everything held.
    GroupsOnOneThread groups;
    auto deletedByA1 = recordDeletedNames(*groups.a1.gl, "glDeleteBuffers");
    auto deletedByA2 = recordDeletedNames(*groups.a2.gl, "glDeleteBuffers");
    ISharedContext& storeA = *groups.a1.shared;
    auto release = [&](GLuint name) {
        auto buffer = IBufferObject::create(name, name + 100, 0, GL_STATIC_DRAW, nullptr);
        storeA.setBufferObject(name, buffer);
        // The context argument is a1 in every case, so only the context current on the thread
        // varies. The result tells whether the name left the store, which has to happen even when
        // the host deletion is skipped.
        storeA.releaseBufferObject(groups.a1, buffer);
        return !storeA.getBufferObject(name);
    };
    int failures = 0;
    // A context of the other group is current: name 1 leaves the store, and neither group gets a
    // host call.
    setContextCurrentOnThisThread(&groups.b);
    failures += !release(1);
    failures += groups.a1.gl->count("glDeleteBuffers") + groups.b.gl->count("glDeleteBuffers");
    setContextCurrentOnThisThread(nullptr);
    failures += !release(2);
    failures += groups.a1.gl->count("glDeleteBuffers");
    // With a2 current the deletion goes through a2's host API, although a1 was passed in. Name 3
    // maps to host name 103.
    setContextCurrentOnThisThread(&groups.a2);
    failures += !release(3);
    failures += groups.a1.gl->count("glDeleteBuffers") + groups.b.gl->count("glDeleteBuffers");
    failures += *deletedByA2 != std::vector<GLuint>{103};
    setContextCurrentOnThisThread(&groups.a1);
    failures += !release(4);
    // Holding 104 alone also proves that none of the three earlier releases reached a1.
    failures += *deletedByA1 != std::vector<GLuint>{104};
    return failures;
}

TEST(SharedContextHostDeletion, HappensOnlyWithAContextOfTheGroupCurrent)
{
    std::string output;
    // The current context is per-thread state, so the child process keeps these switches away from
    // the other tests.
    EXPECT_EQ(0, vorn::test::runInChild(hostDeletionFollowsTheCurrentContext, nullptr, &output)) << output;
}

TEST(NamePool, NamesStartAtOneAndAreSharedByAllTargets)
{
    NamePool pool;
    GLuint names[3] = {0, 0, 0};
    EXPECT_EQ(SUCCESS, pool.get(NamePool::TRANSFORM_FEEDBACK, 3, names));
    EXPECT_EQ(1u, names[0]);
    EXPECT_EQ(2u, names[1]);
    EXPECT_EQ(3u, names[2]);
    GLuint next = 0;
    // Asking for another target continues the same sequence: 1 to 3 are taken, so the next name is
    // 4. Separate counters would give 1 again.
    EXPECT_EQ(SUCCESS, pool.get(NamePool::TEXTURE_UNIQUE_ID, 1, &next));
    EXPECT_EQ(4u, next);
}

TEST(NamePool, InvalidRequestsFailAndConsumeNothing)
{
    NamePool pool;
    GLuint name = 77;
    EXPECT_EQ(FAIL, pool.get(NamePool::TRANSFORM_FEEDBACK, 0, &name));
    // A failed request leaves the caller's output as it was.
    EXPECT_EQ(77u, name);
    EXPECT_EQ(FAIL, pool.get(NamePool::TEXTURE_UNIQUE_ID, 2, nullptr));
    EXPECT_EQ(SUCCESS, pool.get(NamePool::TRANSFORM_FEEDBACK, 1, &name));
    // Getting 1 here shows that neither the zero count nor the null output advanced the counter.
    EXPECT_EQ(1u, name);
}

TEST(NamePool, ConcurrentRequestsGetDistinctNames)
{
    NamePool pool;
    constexpr int THREADS = 4;
    constexpr int REQUESTS = 2000;
    std::vector<std::vector<GLuint>> drawn(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The index is captured by value because the loop variable changes while threads run. Each
        // thread appends only to its own preallocated list, so the lists need no lock and the pool
        // is the only shared state.
        threads.emplace_back([&pool, &drawn, t]() {
            for (int i = 0; i < REQUESTS; ++i) {
                GLuint pair[2];
                // Odd and even threads use different targets, so they also compete for the one
                // sequence across targets.
                pool.get(t % 2 ? NamePool::TRANSFORM_FEEDBACK : NamePool::TEXTURE_UNIQUE_ID, 2, pair);
                drawn[t].insert(drawn[t].end(), pair, pair + 2);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<GLuint> all;
    for (const auto& names : drawn) {
        all.insert(names.begin(), names.end());
    }
    // The set drops duplicates, so 4 * 2000 * 2 = 16000 entries means no name was given out twice.
    // Together with a lowest name of 1 and a highest of 16000, it also means no number was
    // skipped.
    EXPECT_EQ(static_cast<size_t>(THREADS * REQUESTS * 2), all.size());
    EXPECT_EQ(1u, *all.begin());
    EXPECT_EQ(static_cast<GLuint>(THREADS * REQUESTS * 2), *all.rbegin());
}

TEST(ManualRefcountedObject, CountNeverGoesBelowZero)
{
    ManualRefcountedObject object;
    EXPECT_FALSE(object.nolongerInUse());
    // A new object starts at one, so the first decrement already reaches zero.
    EXPECT_EQ(0u, object.decUsageCount());
    EXPECT_TRUE(object.nolongerInUse());
    // The count stays at 0 instead of wrapping to a huge unsigned value, which would make a dead
    // object look in use. Extra releases of the same object depend on this.
    EXPECT_EQ(0u, object.decUsageCount());
    EXPECT_TRUE(object.nolongerInUse());
    // One increment from zero is enough to be in use again, so the extra decrement left no debt
    // behind.
    object.incUsageCount();
    EXPECT_FALSE(object.nolongerInUse());
}

} // namespace
} // namespace test
} // namespace gles
