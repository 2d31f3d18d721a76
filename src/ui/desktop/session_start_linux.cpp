/*
 * Turns starting with the session on and off by writing or removing a desktop entry in the
 * autostart folder. The file is itself the setting: enabled() looks for it and setEnabled()
 * creates or deletes it. command() builds the Exec line from the program path, which
 * execArgument() quotes when needed.
 */
#include "session_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace corvane {

namespace {
const QString entryName = QStringLiteral("corvane.desktop");

// An argument of a desktop entry's Exec line: quoted, with the characters the format
// reserves escaped, and every backslash doubled once more for the string value.
QString execArgument(const QString &argument)
{
    // An empty argument has to be quoted as well, or it would vanish from the command line.
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        if (!(c.isLetterOrNumber() || QStringLiteral("/._-+,").contains(c)))
            plain = false;
    if (plain)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Must follow the loop, so that the escapes added there are doubled too: a$b becomes a\$b and
    // then a\\$b, and a single backslash ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A lone % starts a field code in an Exec line, so 50% is written as 50%%.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}
} // namespace

SessionStart::SessionStart(QString location, QString program)
    : m_location(location.isEmpty() ? defaultLocation() : std::move(location)),
      m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{
}

QString SessionStart::defaultLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString SessionStart::command() const { return execArgument(m_program) + QLatin1Char(' ') + trayArgument; }

bool SessionStart::enabled() const { return QFile::exists(QDir(m_location).filePath(entryName)); }

bool SessionStart::setEnabled(bool on, QString *error)
{
    const QString path = QDir(m_location).filePath(entryName);
    if (!on) {
        // A missing file counts as success, so turning the setting off twice is no error.
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("%1 could not be removed").arg(QDir::toNativeSeparators(path));
            return false;
        }
        return true;
    }
    // QSaveFile does not create folders, and a new user account may have no autostart folder yet.
    // An existing one is fine for mkpath().
    if (!QDir().mkpath(m_location)) {
        if (error)
            *error = QStringLiteral("%1 could not be created").arg(QDir::toNativeSeparators(m_location));
        return false;
    }
    // Writes to a temporary file that replaces the entry only on commit(), so a failed write
    // leaves the earlier entry as it was.
    QSaveFile file(path);
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Corvane Server\n"
                                            "Comment=Use phones as game controllers on this PC\n"
                                            "Exec=%1\n"
                                            "Icon=corvane\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(command())
                                 .toUtf8();
    // The size is compared in UTF-8 bytes, which is what write() counts.
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1 could not be written").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace corvane
