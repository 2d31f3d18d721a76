#pragma once
// The names the owner gives phones ("Anna’s phone"), kept with the settings under the id
// a phone is remembered by (PhoneIdentity::trustId), apart from what lets it play.
#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace corvane {

class PhoneNames : public QObject {
    Q_OBJECT
public:
    using StoreFactory = std::function<std::unique_ptr<QSettings>()>;
    static constexpr int maxLength = 32;
    static inline const QString group = QStringLiteral("phone_names_v1");

    // Without a store the names last for this run only.
    explicit PhoneNames(StoreFactory openStore = {}, QObject *parent = nullptr);

    // The phone's name, or empty.
    QString nameOf(const QString &trustId) const;
    // What a typed name is kept as: spaces at the ends and inside collapsed, control
    // characters dropped, at most maxLength characters. Empty: no name.
    static QString cleaned(const QString &typed);
    // Sets or, with an empty name, removes it; an empty id (a phone that can't be
    // remembered) keeps no name. Notifies when something changed.
    void setName(const QString &trustId, const QString &name);
    // The phone is known by another id from now on: its name goes with it.
    void rename(const QString &from, const QString &to);

signals:
    void changed();

private:
    StoreFactory m_openStore;
    std::map<QString, QString> m_names;
};

} // namespace corvane
