#pragma once

#include "page.h"
#include "server_status.h"

#include "focus_button.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace corvane {

class DeskButton;
class DeskLabel;
class IconButton;
class PulseDot;

// Layout of the sidebar and its parts, wide and compact.
namespace sidebarMetrics {
inline constexpr int wideWidth = 240;
inline constexpr int compactWidth = 76;
inline constexpr int padH = 16;
inline constexpr int padHCompact = 14;
inline constexpr int padTop = 22;
inline constexpr int padBottom = 16;
inline constexpr int brandImage = 38;
inline constexpr int brandRadius = 10;
inline constexpr int brandGap = 12;
inline constexpr int brandToNav = 30;
inline constexpr int navGap = 4;
inline constexpr int navHeight = 44;
inline constexpr int navRadius = 10;
inline constexpr int navPadH = 12;
inline constexpr int navIcon = 20;
inline constexpr int navIconGap = 12;
inline constexpr int cardRadius = 12;
inline constexpr int cardPad = 14;
inline constexpr int cardDotGap = 10;
inline constexpr int cardLineGap = 4;
inline constexpr int cardButtonGap = 12;
inline constexpr int compactCardGap = 14;
inline constexpr int compactPowerIcon = 20;
inline constexpr int badgeHeight = 20;
inline constexpr int badgeMinWidth = 20;
inline constexpr int badgePadH = 6;
inline constexpr int compactBadge = 16;
} // namespace sidebarMetrics

// The brand: the image, and in the wide layout "Corvane" / "PC Receiver".
class Brand : public QWidget {
    Q_OBJECT
public:
    explicit Brand(QWidget *parent = nullptr);
    void setCompact(bool compact);

private:
    QWidget *m_image;
    QWidget *m_text;
};

// One navigation item: symbol and label (wide), or the symbol alone with the label as
// its tooltip (compact).
class NavItem : public FocusButton {
    Q_OBJECT
public:
    NavItem(Page page, QWidget *parent = nullptr);

    Page page() const { return m_page; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    void setCompact(bool compact);
    bool compact() const { return m_compact; }
    // A count drawn beside the label (phones waiting on Connect); 0: none.
    void setBadge(int count);
    int badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _paintBadge(QPainter &p, const QRectF &box) const;

    Page m_page;
    bool m_selected = false;
    bool m_compact = false;
    int m_badge = 0;
    qreal m_fill = 0.0; // 0: no fill, 1: raised
    QVariantAnimation m_fillAnimation;
};

// The server's status and the Start/Stop control at the bottom of the sidebar; the control
// asks through startRequested or stopRequested, by the running state last set.
class ServerCard : public QWidget {
    Q_OBJECT
public:
    explicit ServerCard(QWidget *parent = nullptr);

    // running decides the control; detail is the second line (the address while running,
    // else why phones can't connect), explained further in its tooltip.
    void set(const ServerStatus &status, bool running, const QString &detail, const QString &explained = {});
    void setCompact(bool compact);

    // For tests and tooltips.
    PulseDot *dot() const { return m_dot; }
    DeskLabel *statusLabel() const { return m_statusLabel; }
    DeskLabel *detailLabel() const { return m_detailLabel; }
    DeskButton *button() const { return m_button; }
    IconButton *compactButton() const { return m_compactButton; }

signals:
    void startRequested();
    void stopRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyLayout();
    void _press();

    bool m_compact = false;
    bool m_running = false;
    QString m_statusText;
    PulseDot *m_dot;
    DeskLabel *m_statusLabel;
    DeskLabel *m_detailLabel;
    DeskButton *m_button;
    IconButton *m_compactButton;
    QWidget *m_dotRow;
};

} // namespace corvane
