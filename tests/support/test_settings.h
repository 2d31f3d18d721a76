#pragma once
// A preferences store in a temporary folder, for tests.
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace corvane::test {

class TempSettings {
public:
    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(m_dir.filePath("corvane.ini"), QSettings::IniFormat);
    }
    auto factory() const
    {
        return [this] { return open(); };
    }

private:
    QTemporaryDir m_dir;
};

} // namespace corvane::test
