#pragma once

#include <QWidget>

namespace corvane {

// A thin horizontal divider in the card border colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvane
