#pragma once

#include "phone_limits.h"

#include <QObject>

namespace corvane {

// Settings shared with the phone-side client. No desktop page reads or changes them.
class AppSettings : public QObject {
    Q_OBJECT
public:
    explicit AppSettings(QObject *parent = nullptr) : QObject(parent) {}

    // Factor applied to each finger movement on the phone's touchpad before it is sent.
    double touchpadSensitivity() const { return m_touchpadSensitivity; }
    void setTouchpadSensitivity(double value)
    {
        if (value == m_touchpadSensitivity)
            return;
        m_touchpadSensitivity = value;
        emit changed();
    }

    void dispose() {}

signals:
    void changed();

private:
    double m_touchpadSensitivity = defaultTouchpadSensitivity;
};

} // namespace corvane
