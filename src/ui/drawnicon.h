#pragma once

#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>

// An icon drawn at fixed sizes, one PNG a size ("<dir>/<size>/<name>.png"),
// read only when a size is asked for: making the icon reads nothing, so a
// window that never shows its icon (offscreen, or before it is mapped) pays
// nothing for it. A size between the drawn ones is scaled down from the next
// larger drawing; beyond the largest, that one is given as it is (a 16 px
// drawing stays 16 px in a row that has room for more, as the style's own
// icons do).
class DrawnIconEngine : public QIconEngine {
public:
    // `sizes`: the drawn sizes, ascending; `handed`: how many of the smallest
    // of them availableSizes() reports (what X is given for the window).
    DrawnIconEngine(QString dir, QString name, QList<int> sizes, qsizetype handed);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    QString fileFor(int size) const;
    int drawnSizeFor(const QSize& size) const;

    QString m_dir, m_name;
    QList<int> m_sizes;
    qsizetype m_handed;
};
