#pragma once

#include <QWidget>

namespace corvane {

// The Connect page's two ways to pair, the app's card and the browser's: side by side
// with equal widths and heights where the width allows (so that both codes and the
// players below them fit a window of the default size), else one under the other. A
// hidden second card leaves the whole width to the first.
class PairingCards : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideFrom = 700; // the width the two cards share
    static constexpr int sideGap = 16;
    static constexpr int stackedGap = 28;

    PairingCards(QWidget *first, QWidget *second, QWidget *parent = nullptr);
    bool sideBySide() const { return width() >= sideBySideFrom; }
};

} // namespace corvane
