// The command-line phone: its command language, and the program against a stand-in server.
#include "corvane_test_paths.h"
#include "phone_test_support.h"
#include "phone_command.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <ostream>
#include <string>
#include <variant>

namespace corvane {

namespace {

using namespace std::chrono_literals;
using phone::PhoneCommand;
using Kind = PhoneCommand::Kind;
using test::NumberingServer;
using test::waitFor;

// One line and what it should parse to. The defaults let a row name only what its command sets; a
// single value, such as the -2 of a scroll, goes in x.
struct ParseCase {
    const char *line;
    Kind kind;
    const char *name = "";
    double x = 0;
    double y = 0;
    std::chrono::milliseconds duration{0};
};

// gtest finds this through the argument's namespace and prints the typed line in a failure, where
// it would otherwise show raw bytes.
void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << '"' << c.line << '"';
}

class PhoneCommandParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PhoneCommandParsing, ReadsTheLine)
{
    const ParseCase &c = GetParam();
    const PhoneCommand command = phone::parsePhoneCommand(QString::fromUtf8(c.line));
    EXPECT_EQ(command.kind, c.kind) << command.error.toStdString();
    // A refused line has to give a reason; its other fields are left unchecked.
    if (c.kind == Kind::invalid) {
        EXPECT_FALSE(command.error.isEmpty());
        return;
    }
    EXPECT_EQ(command.name.toStdString(), c.name);
    EXPECT_DOUBLE_EQ(command.x, c.x);
    EXPECT_DOUBLE_EQ(command.y, c.y);
    EXPECT_EQ(command.duration, c.duration);
}

// The rows fix the language's rules. Case and extra blanks do not matter, so "  RELEASE   Start "
// is release of "start". A trigger may be named by side, so "right" becomes "rt". A hold without a
// unit counts milliseconds: 20 is 20ms, while 1.5s is 1500ms. Missing or surplus words, unknown
// names, negative times and nan make the line invalid.
INSTANTIATE_TEST_SUITE_P(
    Lines, PhoneCommandParsing,
    ::testing::Values(ParseCase{"", Kind::nothing}, ParseCase{"  # a comment", Kind::nothing},
                      ParseCase{"press a", Kind::press, "a"}, ParseCase{"  RELEASE   Start ", Kind::release, "start"},
                      ParseCase{"press z", Kind::invalid}, ParseCase{"press", Kind::invalid},
                      ParseCase{"stick left 0 -1", Kind::stick, "left", 0, -1},
                      ParseCase{"stick right 0.5 0.25", Kind::stick, "right", 0.5, 0.25},
                      ParseCase{"stick middle 0 0", Kind::invalid}, ParseCase{"stick left up 0", Kind::invalid},
                      ParseCase{"stick left nan 0", Kind::invalid},
                      ParseCase{"trigger lt 0.5", Kind::trigger, "lt", 0.5},
                      ParseCase{"trigger right 1", Kind::trigger, "rt", 1},
                      ParseCase{"mouse 10 0", Kind::mouse, "", 10, 0}, ParseCase{"mouse 10", Kind::invalid},
                      ParseCase{"click left", Kind::click, "left"}, ParseCase{"click middle", Kind::invalid},
                      ParseCase{"mousedown right", Kind::mouseDown, "right"},
                      ParseCase{"mouseup left", Kind::mouseUp, "left"},
                      ParseCase{"scroll -2", Kind::scroll, "", -2},
                      ParseCase{"hold 500ms", Kind::hold, "", 0, 0, 500ms},
                      ParseCase{"hold 1.5s", Kind::hold, "", 0, 0, 1500ms},
                      ParseCase{"hold 20", Kind::hold, "", 0, 0, 20ms}, ParseCase{"hold soon", Kind::invalid},
                      ParseCase{"hold -5ms", Kind::invalid}, ParseCase{"neutral", Kind::neutral},
                      ParseCase{"neutral now", Kind::invalid}, ParseCase{"quit", Kind::quit},
                      ParseCase{"jump", Kind::invalid}));

// Only the blanks around the text are cut: the two spaces inside the JSON stay and the one at the
// end goes. The content is not judged either, as "bad" is no valid axis value.
TEST(PhoneCommandParsing, RawKeepsTheTextAsTyped)
{
    const PhoneCommand command = phone::parsePhoneCommand(QStringLiteral("raw {\"lx\":  \"bad\"} "));
    EXPECT_EQ(command.kind, Kind::raw);
    EXPECT_EQ(command.text, QStringLiteral("{\"lx\":  \"bad\"}"));
}

QString toolPath()
{
    return QString::fromUtf8(test::paths::phoneTool);
}

// What a finished run left behind; an exitCode of -1 stands for a run that crashed or was killed.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool on the event loop, so the stand-in server keeps answering meanwhile.
ToolRun runTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(toolPath(), arguments);
    EXPECT_TRUE(process.waitForStarted(5000)) << toolPath().toStdString();
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    const bool done = waitFor([&] { return process.state() == QProcess::NotRunning; }, 20s);
    EXPECT_TRUE(done);
    if (!done)
        process.kill();
    process.waitForFinished(1000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            // Windows writes its line ends as CR LF: the tests match on LF.
            QString::fromUtf8(process.readAllStandardOutput().replace("\r\n", "\n")),
            QString::fromUtf8(process.readAllStandardError().replace("\r\n", "\n"))};
}

// Frames are compared as decoded records, so a failure does not hang on how the JSON was laid out.
PhoneMessage decode(const QString &frame)
{
    return decodePhoneMessage(frame.toStdString());
}

TEST(PhoneTool, SendsWhatItIsToldAndLetsGoAtTheEnd)
{
    NumberingServer server;
    ASSERT_TRUE(server.start());
    const ToolRun run = runTool({QStringLiteral("127.0.0.1:%1").arg(server.port()), "press a", "stick left 0 -1",
                             "trigger lt 0.5", "mouse 10 0", "mousedown left", "scroll 1", "hold 50ms",
                             "release a", "quit"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The newlines on both sides demand a whole line of its own, after some earlier output.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\nplayer 1\n"))) << run.out.toStdString();

    // A state frame carries the whole controller, not the change, so each record here is built
    // from the one before: after "release a" the stick is still at -1 and the trigger at 0.5.
    CorvaneState a, aUp, aUpLt, upLt;
    a.a = true;
    aUp = a;
    aUp.ly = -1;
    aUpLt = aUp;
    aUpLt.lt = 0.5;
    upLt = aUpLt;
    upLt.a = false;
    MouseDelta move, leftDown, wheel, leftUp;
    move.dx = 10;
    leftDown.ld = true;
    wheel.sc = 1;
    leftUp.ld = false;
    // Ten frames: a neutral state on connecting, one for each of the seven commands that send
    // something before the end, then the left button let go and a neutral state, both sent on
    // quitting without being asked for. The hold adds none.
    const std::vector<PhoneMessage> expected{CorvaneState{}, a, aUp, aUpLt, move, leftDown, wheel, upLt,
                                             leftUp, CorvaneState{}};
    // The tool has exited, but its last frames may still be waiting in the socket. The size check
    // after this catches surplus frames and keeps the indexing below in range.
    ASSERT_TRUE(waitFor([&] { return server.received.size() >= expected.size(); }));
    ASSERT_EQ(server.received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(decode(server.received[i]), expected[i]) << "frame " << i << ": " << server.received[i].toStdString();
}

TEST(PhoneTool, PrintsTheGamesRumble)
{
    NumberingServer server;
    // Sent straight after the number, so both arrive early in the 200ms hold, which keeps the tool
    // alive long enough to print them.
    server.greeting = {QStringLiteral(R"({"type":"rumble","large":1,"small":0.251})"),
                       QStringLiteral(R"({"type":"rumble","large":0,"small":0})")};
    ASSERT_TRUE(server.start());
    const ToolRun run = runTool({QStringLiteral("127.0.0.1:%1").arg(server.port()), "hold 200ms", "quit"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\nrumble large 1 small 0.251\nrumble large 0 small 0\n")))
        << run.out.toStdString();
}

// A bad line from standard input is reported and skipped: "jump" goes to the error output, the
// click after it is still sent, and the exit code stays 0. A click makes two frames, down and up,
// and the end of the input brings the closing neutral state.
TEST(PhoneTool, ReadsStandardInputUntilItEnds)
{
    NumberingServer server;
    ASSERT_TRUE(server.start());
    const ToolRun run = runTool({QStringLiteral("127.0.0.1:%1").arg(server.port())}, "press b\njump\nclick right\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("player 1"))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("unknown command \"jump\""))) << run.err.toStdString();

    CorvaneState b;
    b.b = true;
    MouseDelta down, up;
    down.rd = true;
    up.rd = false;
    const std::vector<PhoneMessage> expected{CorvaneState{}, b, down, up, CorvaneState{}};
    ASSERT_TRUE(waitFor([&] { return server.received.size() >= expected.size(); }));
    ASSERT_EQ(server.received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(decode(server.received[i]), expected[i]) << "frame " << i;
}

TEST(PhoneTool, LetsGoOfTheMouseWhenInterrupted)
{
    NumberingServer server;
    ASSERT_TRUE(server.start());
    QProcess process;
    process.start(toolPath(), {"--stay", QStringLiteral("127.0.0.1:%1").arg(server.port()), "mousedown left"});
    // Without this wait the signal could arrive before the button is held, and there would be
    // nothing to let go of.
    ASSERT_TRUE(waitFor([&] { return server.received.size() == 2; })); // the controller, then the button
    process.terminate(); // SIGTERM, as Ctrl+C would
    ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
    // A normal exit shows that the tool handled the signal; dying from it would count as a crash,
    // and the two closing frames below would be missing.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    MouseDelta leftDown, leftUp;
    leftDown.ld = true;
    leftUp.ld = false;
    const std::vector<PhoneMessage> expected{CorvaneState{}, leftDown, leftUp, CorvaneState{}};
    ASSERT_TRUE(waitFor([&] { return server.received.size() >= expected.size(); }));
    ASSERT_EQ(server.received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(decode(server.received[i]), expected[i]) << "frame " << i;
}

// Exit code 2 marks a usage error. In the first run the bad command follows a good one, so the
// list is checked as a whole before use; 99999 is above the highest port, 65535; the last run
// names no server.
TEST(PhoneTool, RefusesBadArgumentsBeforeConnecting)
{
    EXPECT_EQ(runTool({QStringLiteral("127.0.0.1:1"), "press a", "fly"}).exitCode, 2);
    EXPECT_EQ(runTool({QStringLiteral("127.0.0.1:99999")}).exitCode, 2);
    EXPECT_EQ(runTool({}).exitCode, 2);
}

} // namespace
} // namespace corvane
