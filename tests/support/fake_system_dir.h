#pragma once
// A temporary system folder holding copies of the stand-in programs in tests/fakes.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace corvane::test {

// A copy of tests/fakes: netsh and powershell that record their arguments and answer as
// the files beside them say (tests/fakes/README.md).
class FakeSystemDir {
public:
    FakeSystemDir()
    {
        const QDir source(qEnvironmentVariable("CORVANE_TEST_FAKES_DIR")); // set by the test entry point
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = m_dir.filePath(source.relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
            QFile::setPermissions(to, QFile::permissions(from) | QFile::ExeOwner | QFile::ReadOwner);
        }
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Writes a file the stand-ins read (netsh-show.out, powershell.exit, …).
    void answer(const QString &file, const QByteArray &content) const
    {
        QFile f(m_dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Removes such a file again (powershell.hold: the installer answers now).
    void withdraw(const QString &file) const { QFile::remove(m_dir.filePath(file)); }
    // One entry per call: the program name, then its arguments.
    std::vector<QStringList> calls() const
    {
        std::vector<QStringList> out;
        QFile f(m_dir.filePath(QStringLiteral("calls.log")));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.push_back(QString::fromUtf8(line).split(QChar(0x1f)));
        return out;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace corvane::test
