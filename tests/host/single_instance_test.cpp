// One window per user: a later start reaches the running window and ends.
#include "corvane_test_paths.h"
#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

QString uniqueName() { return QStringLiteral("corvane-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

TEST(SingleInstanceTest, ALaterClaimAsksTheFirstToShowItself)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    // A later claim waits for the answer without a loop, which the first one needs in
    // this same process: asked by hand here, by the real program in the test below.
    QLocalSocket later;
    later.connectToServer(name);
    ASSERT_TRUE(later.waitForConnected(2000));
    later.write("show\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.canReadLine(); }, 5000));
    EXPECT_EQ(later.readLine(), QByteArray("shown\n"));

    // Anything else is let go without showing the window.
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("quit\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(shown.size(), 1);
}

#ifndef _WIN32
// A program that ended without closing its socket leaves a file nobody answers at: the
// next start takes the name over.
TEST(SingleInstanceTest, WhatACrashedWindowLeftIsTakenOver)
{
    const QString name = uniqueName();
    const QString path = QDir(QDir::tempPath()).filePath(name);
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(name);
    EXPECT_EQ(instance.claim(500), SingleInstance::Claim::first);
}
#endif

// The real program twice, as a user starts it: the second finds the first, which keeps
// running, and ends at once; only one of them listens for phones.
TEST(SingleInstanceTest, ASecondStartOfTheProgramReachesTheFirst)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path()); // the socket's name follows the user
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVANE_SIMULATE"), QStringLiteral("1"));
    env.insert(QStringLiteral("CORVANE_TRACE_STARTUP"), QStringLiteral("1"));
    const QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--beacon-to"),
                           QStringLiteral("127.0.0.1:9")};

    QProcess first;
    first.setProcessEnvironment(env);
    QByteArray firstErr;
    QObject::connect(&first, &QProcess::readyReadStandardError, [&] { firstErr += first.readAllStandardError(); });
    first.start(QString::fromUtf8(test::paths::program), args);
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstErr.contains("server_running"); }, 20000)) << firstErr.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QString::fromUtf8(test::paths::program), args);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray said = second.readAllStandardError();
    EXPECT_TRUE(said.contains("Corvane is already running; its window was brought to the front.")) << said.toStdString();
    EXPECT_FALSE(said.contains("server_running")) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(3000);
    }
}

} // namespace
