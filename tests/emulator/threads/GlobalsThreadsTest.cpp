// The library's process-wide objects reached from two threads at once: the
// EGL implementation's owner, the desktop GL proxy and the host test's
// result map. Built with ThreadSanitizer over the sources that hold them.
#include "egl/ApiProvider.h"
#include "egl/TestResultKey.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/Imports.h"
#include "platform/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

extern "C" vorn_emulator::TestResults* vorn_emulator__test_gl();

namespace {

// Runs every function on a thread of its own, all released at once.
void together(const std::vector<std::function<void()>>& bodies)
{
    std::atomic<size_t> ready{0};
    std::vector<std::thread> threads;
    for (const auto& body : bodies) {
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < bodies.size()) {
            }
            body();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

TEST(GlobalsThreads, FirstCreationOfTheEglImplementationIsShared)
{
    egl::IApi* seen[4] = {};
    std::vector<std::function<void()>> bodies;
    for (egl::IApi*& slot : seen)
        bodies.push_back([&slot] { slot = egl::ApiProvider::instance(); });
    together(bodies);
    ASSERT_NE(seen[0], nullptr);
    for (egl::IApi* api : seen)
        EXPECT_EQ(api, seen[0]);
    EXPECT_EQ(eglAPISingleton.get(), seen[0]);
    egl::ApiProvider::release();
    EXPECT_FALSE(eglAPISingleton);
}

TEST(GlobalsThreads, DesktopProxyReleasedWhileAnotherThreadGetsIt)
{
    std::vector<std::function<void()>> bodies = {
        [] {
            for (int i = 0; i < 20; ++i)
                EXPECT_NE(gles::GLES30Imports::getNativeLibraryHandle(), nullptr);
        },
        [] {
            for (int i = 0; i < 20; ++i)
                gles::GLES30Imports::releaseNativeLibrary();
        },
    };
    together(bodies);
    EXPECT_NE(gles::GLES30Imports::getNativeLibraryHandle(), nullptr);
}

// Without a display the test stops at its first step, so both calls write
// the one map at once; the map holds a single stop reason afterwards.
TEST(GlobalsThreads, HostTestResultsReplacedByTwoCallers)
{
    setenv("DISPLAY", "", 1);
    std::vector<std::function<void()>> bodies(2, [] { EXPECT_NE(vorn_emulator__test_gl(), nullptr); });
    together(bodies);
    const vorn_emulator::TestResults* results = vorn_emulator__test_gl();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->size(), 1u);
    EXPECT_EQ(results->count(vorn_emulator::TestResultKey::TEST_NOT_COMPLETE), 1u);
}

// The section hands what its holders wrote from one thread to the next also
// when a thread has to wait for it: the sanitizer sees the hand-over, or
// reports the plain counter as raced.
TEST(GlobalsThreads, CriticalSectionHandsItsHoldersWritesOver)
{
    platform::CriticalSection section;
    long counter = 0;
    std::vector<std::function<void()>> bodies(4, [&] {
        for (int i = 0; i < 2000; ++i) {
            platform::CriticalSection::Lock outer(section);
            platform::CriticalSection::Lock inner(section);
            ++counter;
            if (i % 16 == 0)
                std::this_thread::yield();
        }
    });
    together(bodies);
    EXPECT_EQ(counter, 8000);
}

} // namespace
