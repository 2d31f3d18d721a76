#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace corvane {

class Pill;

// The keyboard legend: pills of a name and its keys that wrap to new lines.
class KeyLegend : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        QString keys;
    };
    explicit KeyLegend(QWidget *parent = nullptr);
    const QList<Entry> &entries() const { return m_entries; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    const QList<Pill *> &pills() const { return m_pills; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QRectF> _chipRects(int width) const;

    QList<Entry> m_entries;
    QList<Pill *> m_pills;
};

} // namespace corvane
