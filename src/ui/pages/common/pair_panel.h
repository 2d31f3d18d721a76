#pragma once

#include <QWidget>

namespace corvane {

// Two widgets side by side (the first centred on the second's height) when the width is
// at least sideBySideWidth, else the first centred over the second. A layout of its own,
// so that the height it asks for always matches the arrangement its width gives; the
// Connect page's QR tile and pairing details.
class PairPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 620;
    static constexpr int sideGap = 36;
    static constexpr int stackedGap = 24;

    PairPanel(QWidget *first, QWidget *second, QWidget *parent = nullptr);
    bool sideBySide() const { return width() >= sideBySideWidth; }
};

} // namespace corvane
