#include "platform/QtSerialExecutor.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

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
    gone.reset();
    executor.submit(
        &kept, [&keptRan]() -> SerialExecutor::HandBack { return [&keptRan] { keptRan = true; }; });

    ASSERT_TRUE(waitUntil([&] { return keptRan; }));
    EXPECT_FALSE(goneRan);
}

} // namespace
