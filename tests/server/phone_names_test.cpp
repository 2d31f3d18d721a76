// The names the owner gives phones: kept across a restart, cleaned of what a terminal or
// a label should not get, and used in the headless program's lines.
#include "headless_program.h"
#include "phone_names.h"
#include "server_fixture.h"
#include "test_settings.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace corvane;
using namespace corvane::test;

namespace {

TEST(PhoneNames, AreKeptByIdentityAcrossARestart)
{
    TempSettings store;
    {
        PhoneNames names(store.factory());
        QSignalSpy changed(&names, &PhoneNames::changed);
        names.setName(QStringLiteral("192.168.1.20"), QStringLiteral("Anna’s phone"));
        names.setName(QStringLiteral("ab12cd"), QStringLiteral("Tablet"));
        names.setName(QStringLiteral("ab12cd"), QStringLiteral("Tablet")); // the same: no change
        names.setName(QString(), QStringLiteral("Nobody")); // can't be remembered: no name
        EXPECT_EQ(changed.size(), 2);
    }
    PhoneNames again(store.factory());
    EXPECT_EQ(again.nameOf(QStringLiteral("192.168.1.20")), QStringLiteral("Anna’s phone"));
    EXPECT_EQ(again.nameOf(QStringLiteral("ab12cd")), QStringLiteral("Tablet"));
    EXPECT_TRUE(again.nameOf(QString()).isEmpty());
    again.setName(QStringLiteral("ab12cd"), QStringLiteral("   ")); // empty: removed
    EXPECT_TRUE(PhoneNames(store.factory()).nameOf(QStringLiteral("ab12cd")).isEmpty());
}

TEST(PhoneNames, TypedNamesAreCleaned)
{
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {QStringLiteral("  Anna’s   phone "), QStringLiteral("Anna’s phone")},
        {QStringLiteral("Bob\tand\nEve"), QStringLiteral("Bob and Eve")},
        {QStringLiteral("red\x1b[31mtext"), QStringLiteral("red[31mtext")}, // no terminal escapes
        {QStringLiteral("a\u200Eb"), QStringLiteral("ab")},                 // no direction marks
        {QString(40, QLatin1Char('x')), QString(PhoneNames::maxLength, QLatin1Char('x'))},
        {QStringLiteral("\x07"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhoneNames::cleaned(c.typed), c.kept) << c.typed.toStdString();
}

// The headless program says a named phone's name, from the same settings as the window.
TEST(PhoneNames, HeadlessSaysTheName)
{
    HeadlessProgram headless;
    QDir(headless.config.path()).mkpath(QStringLiteral("Corvane"));
    const QString file = headless.config.filePath(QStringLiteral("Corvane/Corvane Server.conf"));
    PhoneNames(
        [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); })
        .setName(QStringLiteral("127.0.0.1"), QStringLiteral("Anna’s phone"));
    ASSERT_TRUE(headless.start({QStringLiteral("--port"), QStringLiteral("0")}));
    ASSERT_TRUE(headless.waitReady()) << headless.out.toStdString();
    Phone phone;
    ASSERT_TRUE(phone.open(headless.port));
    EXPECT_TRUE(headless.waitPrinted("Player 1 (Anna’s phone) joined from 127.0.0.1 (virtual controller)\n"))
        << headless.out.toStdString();
    phone.socket.close();
    EXPECT_TRUE(headless.waitPrinted("Player 1 (Anna’s phone) left (127.0.0.1)\n")) << headless.out.toStdString();
    EXPECT_TRUE(headless.stop()) << headless.process.readAllStandardError().toStdString();
}

} // namespace
