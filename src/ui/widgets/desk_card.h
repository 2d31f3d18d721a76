#pragma once

#include <QWidget>

class QVBoxLayout;

namespace corvane {

// The themed card: surface fill, 1 px line border, radius 14, the caller's inset around
// the child. Takes the full available width.
class DeskCard : public QWidget {
    Q_OBJECT
public:
    // inset: metrics::cardInset (24) for content cards, 0 for list cards.
    explicit DeskCard(QWidget *child = nullptr, int inset = 24, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // Replaces the child; the old one is deleted.
    void setChild(QWidget *child);
    int inset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QWidget *m_child = nullptr;
    int m_inset;
};

} // namespace corvane
