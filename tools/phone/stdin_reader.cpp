#include "stdin_reader.h"

#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::phone {

// Outlives the reader: the thread may still be blocked in a read when the reader goes.
struct StdinReader::Shared {
    std::mutex mutex;
    StdinReader *target = nullptr;
};

StdinReader::StdinReader(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->target = this;
}

StdinReader::~StdinReader()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->target = nullptr;
}

void StdinReader::start()
{
    std::thread([shared = m_shared] {
        // Posting under the lock: the target cannot be destroyed in between, and Qt drops
        // events still queued for an object when it is destroyed.
        const auto post = [&](auto makeCall) {
            const std::lock_guard lock(shared->mutex);
            StdinReader *target = shared->target;
            if (!target)
                return false;
            QMetaObject::invokeMethod(target, makeCall(target), Qt::QueuedConnection);
            return true;
        };
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            if (!post([&](StdinReader *target) { return [target, text] { emit target->lineRead(text); }; }))
                return;
        }
        post([](StdinReader *target) { return [target] { emit target->ended(); }; });
    }).detach();
}

} // namespace corvane::phone
