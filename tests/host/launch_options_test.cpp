// The program's command line.
#include "launch_options.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(LaunchOptionsTest, ParsesTheCommandLine)
{
    const LaunchParse plain = parseLaunchOptions({"corvane"});
    EXPECT_TRUE(plain.error.isEmpty());
    EXPECT_FALSE(plain.options.headless);
    EXPECT_EQ(plain.options.port, 7777);
    EXPECT_EQ(plain.options.beaconHost, QHostAddress(QHostAddress::Broadcast));
    EXPECT_EQ(plain.options.beaconPort, 7778);

    EXPECT_FALSE(plain.options.newPairingKey);

    const LaunchParse full = parseLaunchOptions(
        {"corvane", "--headless", "--ask", "--new-pairing-key", "--port", "0", "--beacon-to=127.0.0.1:9000"});
    EXPECT_TRUE(full.error.isEmpty()) << full.error.toStdString();
    EXPECT_TRUE(full.options.headless);
    EXPECT_TRUE(full.options.ask);
    EXPECT_TRUE(full.options.newPairingKey);
    EXPECT_EQ(full.options.port, 0);
    EXPECT_EQ(full.options.beaconHost, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(full.options.beaconPort, 9000);

    // --version is understood in both modes (the headless program always runs in one).
    for (const QStringList &args : {QStringList{"corvane", "--version"}, QStringList{"corvane", "--headless", "--version"}}) {
        const LaunchParse version = parseLaunchOptions(args);
        EXPECT_TRUE(version.error.isEmpty()) << version.error.toStdString();
        EXPECT_TRUE(version.options.version);
    }

    // The terminal server refuses what it does not understand.
    const QStringList bad[] = {
        {"--port", "70000"},        {"--port", "x"},
        {"--beacon-to", "127.0.0.1"}, {"--beacon-to", "host:7778"},
        {"--beacon-to", "127.0.0.1:0"}, {"--what"},
        {"stray"},
    };
    for (const QStringList &args : bad) {
        const QStringList headless = QStringList{"corvane", "--headless"} + args;
        EXPECT_FALSE(parseLaunchOptions(headless).error.isEmpty()) << headless.join(' ').toStdString();
        // The window ignores it and keeps the defaults.
        const LaunchParse window = parseLaunchOptions(QStringList{"corvane"} + args);
        EXPECT_TRUE(window.error.isEmpty()) << args.join(' ').toStdString();
        EXPECT_EQ(window.options.port, 7777);
        EXPECT_EQ(window.options.beaconPort, 7778);
    }

    // Qt's own options and a file path beside ours: the window reads ours.
    const LaunchParse mixed = parseLaunchOptions(
        {"corvane", "-platform", "offscreen", "C:/Users/me/notes.txt", "--port", "5", "--beacon-to", "127.0.0.1:9"});
    EXPECT_TRUE(mixed.error.isEmpty()) << mixed.error.toStdString();
    EXPECT_EQ(mixed.options.port, 5);
    EXPECT_EQ(mixed.options.beaconHost, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(mixed.options.beaconPort, 9);
}

// Each program's usage names it; the headless one has no --headless to offer.
TEST(LaunchOptionsTest, UsageNamesTheProgram)
{
    const QString window = launchUsage("corvane");
    EXPECT_TRUE(window.startsWith("Usage: corvane [--headless [--ask] [--new-pairing-key]] [--tray] [--port N]")) << window.toStdString();
    const QString headless = launchUsage("corvane-headless");
    EXPECT_TRUE(headless.startsWith("Usage: corvane-headless [--ask] [--new-pairing-key] [--port N] [--beacon-to HOST:PORT] [--no-secure-lane]\n"))
        << headless.toStdString();
    EXPECT_FALSE(headless.contains("--headless ")) << headless.toStdString();
    for (const QString &text : {window, headless})
        EXPECT_TRUE(text.contains("(default 7777; 0: any free port)") && text.contains("255.255.255.255:7778"))
            << text.toStdString();
}
