/*
 * Checks that QtSerialExecutor runs jobs one after another on its own thread, and runs the
 * function a job returns on the main thread. That function needs the main event loop, which turns
 * here only inside waitUntil(), so nothing is handed back between a submit and the next wait. A
 * receiver destroyed meanwhile loses its hand-back, and a repeating job ends with its handle.
 */
#include "platform/QtSerialExecutor.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "PrivateBus.h"

namespace {

TEST(QtSerialExecutorTest, RunsJobsInOrderOnItsNamedThreadAndHandsBackOnTheMainThread)
{
    QtSerialExecutor executor(QStringLiteral("com.mireval.collector"));
    QObject receiver;
    std::vector<int> ran;
    std::vector<QString> jobThreads;
    std::vector<bool> handBacksOnMain;

    for (int i = 0; i < 3; ++i) {
        executor.submit(&receiver, [i, &jobThreads, &ran, &handBacksOnMain]() -> SerialExecutor::HandBack {
            // Written on the executor's thread without a lock; the test reads it only after the
            // third hand-back, when no job is left to write.
            jobThreads.push_back(QThread::currentThread()->objectName());
            return [i, &ran, &handBacksOnMain]() {
                ran.push_back(i);
                handBacksOnMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            };
        });
    }

    ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(jobThreads, std::vector<QString>(3, QStringLiteral("com.mireval.collector")));
    EXPECT_EQ(handBacksOnMain, std::vector<bool>(3, true));
}

TEST(QtSerialExecutorTest, DropsTheHandBackOfAReceiverThatIsGone)
{
    QtSerialExecutor executor(QStringLiteral("com.mireval.collector"));
    auto gone = std::make_unique<QObject>();
    QObject kept;
    bool goneRan = false;
    bool keptRan = false;

    executor.submit(
        gone.get(), [&goneRan]() -> SerialExecutor::HandBack { return [&goneRan] { goneRan = true; }; });
    // The event loop has not turned since the submit, so the hand-back cannot have run yet,
    // whether or not the job has.
    gone.reset();
    // Submitted second, so its hand-back also shows that the first job's turn has passed.
    executor.submit(
        &kept, [&keptRan]() -> SerialExecutor::HandBack { return [&keptRan] { keptRan = true; }; });

    ASSERT_TRUE(waitUntil([&] { return keptRan; }));
    EXPECT_FALSE(goneRan);
}

TEST(QtSerialExecutorTest, RepeatsAJobOnItsThreadUntilTheHandleIsGone)
{
    using namespace std::chrono_literals;
    QtSerialExecutor executor(QStringLiteral("com.mireval.collector"));
    QObject receiver;
    // These two are shared between the job's thread and this one and so are atomic; the hand-back
    // variables below are touched on the main thread alone.
    std::atomic<int> runs = 0;
    std::atomic<bool> onQueue = true;
    int handedBack = 0;
    bool handedBackOnMain = true;

    auto timer = executor.startRepeating(&receiver, 1ms, [&]() -> SerialExecutor::HandBack {
        ++runs;
        onQueue
            = onQueue && QThread::currentThread()->objectName() == QStringLiteral("com.mireval.collector");
        return [&] {
            ++handedBack;
            handedBackOnMain
                = handedBackOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    });
    ASSERT_TRUE(waitUntil([&] { return handedBack >= 3; }));
    EXPECT_TRUE(onQueue);
    EXPECT_TRUE(handedBackOnMain);

    timer.reset();
    // A run may be under way as the handle goes; none starts after it.
    const int atCancel = runs;
    // A job that spans many intervals: a timer still running would be due when it ends, and its
    // run would come before the next job.
    for (int job = 0; job < 2; ++job) {
        bool done = false;
        executor.submit(&receiver, [&done]() -> SerialExecutor::HandBack {
            // Spans about twenty of the timer's 1 ms intervals.
            QThread::msleep(20);
            return [&done] { done = true; };
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // The one extra run is a job that had begun but not yet counted itself when atCancel was read.
    EXPECT_LE(runs, atCancel + 1);
}

} // namespace
