/*
 * Exercises StationThread, which runs a cycle function over and over on a worker thread with a
 * pause between cycles, and StationThreads, which holds named threads such as ws2300 and davis.
 * The tests check several behaviours. Messages posted through ThreadToVCL must reach the handlers
 * on the main thread in posting order. terminate() must cut short both a long pause and a cycle
 * that polls its stop token. An exception from a cycle goes to the error callback and the loop
 * carries on. The teardown callback runs on the worker thread. Counters the cycle shares with the
 * test are atomics because the cycle runs on the worker thread.
 */
#include "stations/station_thread.h"

#include "core/messages.h"
#include "support/recording_handlers.h"
#include "support/run_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace brezmor {
namespace {

using namespace std::chrono_literals;

// Puts a kind and one value into a heap TThreadMessage for ThreadToVCL::post, with every other
// field zero or empty. The kind picks the handler: "outtemp" reaches DoOutsideTemp.
std::unique_ptr<TThreadMessage> Reading(const char* kind, float value)
{
    return std::make_unique<TThreadMessage>(TThreadMessage{QString::fromLatin1(kind), value, 0.0f, 0, {}, 0.0});
}

// Spins the calling (non-main) thread until `done`, for at most ten seconds.
template <typename Done>
void WaitFor(Done done)
{
    // 10,000 tries of 1 ms each make the ten seconds. On timeout it just returns, and the caller's
    // EXPECT reports the failure.
    for (int i = 0; i < 10'000 && !done(); ++i)
        std::this_thread::sleep_for(1ms);
}

TEST(StationThread, PostedCyclesReachTheHandlersOnTheMainThreadInOrder)
{
    RecordingHandlers handlers;
    ThreadToVCL buffer(handlers, {}, {});
    // A 0 ms pause lets one cycle follow another at once.
    StationThread thread("ws2300thread", 0ms);
    std::atomic<int> cycles = 0;
    thread.start(
        [&](const std::stop_token&) {
            // From the fourth cycle on, the function returns without posting. The handlers
            // therefore see exactly 3 × 3 = 9 calls, however many empty cycles run before
            // terminate().
            const int n = cycles;
            if (n >= 3)
                return;
            buffer.post(Reading("outtemp", float(n)));
            buffer.post(Reading("pressure", 1000.0f + float(n)));
            buffer.post(Reading("statuspanel", 0.0f));
            ++cycles;
        },
        {});
    // RunEventsUntil pumps this thread's event loop, and that is where the buffered messages are
    // handed to the handlers.
    RunEventsUntil([&] { return handlers.calls.size() == 9; });
    thread.terminate();

    const QStringList expected{
        QStringLiteral("DoOutsideTemp:0/0"), QStringLiteral("DoPressure:1000/0"), QStringLiteral("DoStatusPanel:"),
        QStringLiteral("DoOutsideTemp:1/0"), QStringLiteral("DoPressure:1001/0"), QStringLiteral("DoStatusPanel:"),
        QStringLiteral("DoOutsideTemp:2/0"), QStringLiteral("DoPressure:1002/0"), QStringLiteral("DoStatusPanel:"),
    };
    EXPECT_EQ(handlers.calls, expected);
    // handlers.threads records the thread of every handler call, and each one must be this test's
    // own thread.
    for (const std::thread::id id : handlers.threads)
        EXPECT_EQ(id, std::this_thread::get_id()) << "a handler ran on the worker thread";
}

// A reader's pause is seconds long; the close must not wait for it to end.
TEST(StationThread, TerminationWakesASleepingThreadAndEndsTheLoop)
{
    // With a 24-hour pause, the loop can end promptly only if terminate() wakes the sleep.
    StationThread thread("VPthread", 24h);
    EXPECT_FALSE(thread.running()) << "created not running";
    // Terminating a thread that never started must return without effect.
    thread.terminate();

    std::atomic<int> cycles = 0;
    thread.start([&](const std::stop_token&) { ++cycles; }, {});
    EXPECT_TRUE(thread.running());
    WaitFor([&] { return cycles == 1; });
    thread.terminate();
    EXPECT_FALSE(thread.running());
    // Exactly one cycle ran, because the thread was sleeping out its pause when it was terminated.
    EXPECT_EQ(cycles, 1);
}

TEST(StationThread, ALongCycleSeesTheTerminationRequest)
{
    StationThread thread("ws2300thread", 0ms);
    std::atomic<bool> inCycle = false;
    thread.start(
        [&](const std::stop_token& stop) {
            inCycle = true;
            // This cycle ends only by polling its stop token, so terminate() must request a stop
            // rather than just wait for the cycle to return.
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
        },
        {});
    WaitFor([&] { return inCycle.load(); });
    thread.terminate();
    EXPECT_FALSE(thread.running());
}

TEST(StationThread, AFailedCycleIsReportedAndTheLoopGoesOn)
{
    StationThread thread("ws2300thread", 0ms);
    std::atomic<int> cycles = 0;
    // The error callback runs on the worker thread, so it appends to the list under this mutex.
    std::mutex mutex;
    QStringList errors;
    thread.start(
        [&](const std::stop_token&) {
            // Only the first cycle throws, and the later ones succeed, which shows the loop went
            // on.
            if (++cycles == 1)
                throw std::runtime_error("checksum mismatch");
        },
        [&](const QString& error) {
            const std::lock_guard lock(mutex);
            errors.append(error);
        });
    WaitFor([&] { return cycles >= 3; });
    thread.terminate();
    EXPECT_GE(cycles, 3);
    // The reported text is the thread's name, a fixed phrase and the exception's what().
    EXPECT_EQ(errors, QStringList{QStringLiteral("ws2300thread: error in reading cycle: checksum mismatch")});
}

// A port belongs to the thread that opened it: the teardown releases it
// there, whether the close ended the loop or a cycle found nothing to read.
TEST(StationThread, TheTeardownRunsOnTheWorkerThreadHoweverTheLoopEnds)
{
    // Runs twice: once where the cycle calls requestEnd() itself, and once where only terminate()
    // ends the loop.
    for (const bool cycleEnds : {false, true}) {
        SCOPED_TRACE(cycleEnds ? "the cycle ends the loop" : "the close ends the loop");
        // With a 24-hour pause, a loop that was not asked to end just sleeps after its first
        // cycle.
        StationThread thread("ws2300thread", 24h);
        std::atomic<int> cycles = 0;
        std::thread::id cycleThread;
        std::thread::id teardownThread;
        std::atomic<bool> tornDown = false;
        thread.start(
            [&](const std::stop_token&) {
                cycleThread = std::this_thread::get_id();
                ++cycles;
                // requestEnd() from inside the cycle ends the loop after this cycle, with no
                // terminate() from the test.
                if (cycleEnds)
                    thread.requestEnd();
            },
            {},
            [&] {
                teardownThread = std::this_thread::get_id();
                tornDown = true;
            });
        WaitFor([&] { return cycles == 1; });
        if (cycleEnds)
            WaitFor([&] { return tornDown.load(); });
        EXPECT_EQ(tornDown.load(), cycleEnds) << "the loop ends only when asked";
        thread.terminate();
        EXPECT_TRUE(tornDown);
        EXPECT_EQ(teardownThread, cycleThread);
        EXPECT_NE(teardownThread, std::this_thread::get_id());
        // One cycle in both runs: either requestEnd() stopped the loop, or the 24-hour pause held
        // it until terminate().
        EXPECT_EQ(cycles, 1);
    }
}

TEST(StationThreads, TheCloseTerminatesWhicheverRuns)
{
    StationThreads threads;
    // Only the ws2300 thread is started, so terminateAll must cope with a davis thread that never
    // ran.
    threads.ws2300.start([](const std::stop_token&) {}, {});
    EXPECT_FALSE(threads.davis.running());
    threads.terminateAll();
    EXPECT_FALSE(threads.ws2300.running());
    EXPECT_FALSE(threads.davis.running());
}

}  // namespace
}  // namespace brezmor
