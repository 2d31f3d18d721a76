#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace corvane::phone {

// Reads standard input line by line on a helper thread (a console cannot be watched by
// the event loop on every system) and hands each line to the event loop.
class StdinReader : public QObject {
    Q_OBJECT
public:
    explicit StdinReader(QObject *parent = nullptr);
    ~StdinReader() override;

    void start();

signals:
    void lineRead(const QString &line);
    void ended();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace corvane::phone
