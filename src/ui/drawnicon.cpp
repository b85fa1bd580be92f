#include "ui/drawnicon.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <utility>

DrawnIconEngine::DrawnIconEngine(QString dir, QString name, QList<int> sizes, qsizetype handed)
    : m_dir(std::move(dir)), m_name(std::move(name)), m_sizes(std::move(sizes)),
      m_handed(std::clamp<qsizetype>(handed, 0, m_sizes.size()))
{}

QString DrawnIconEngine::fileFor(int size) const
{
    return QStringLiteral("%1/%2/%3.png").arg(m_dir, QString::number(size), m_name);
}

int DrawnIconEngine::drawnSizeFor(const QSize& size) const
{
    // The smallest drawing that covers the size, else the largest there is.
    const int wanted = std::max(size.width(), size.height());
    const auto it = std::lower_bound(m_sizes.cbegin(), m_sizes.cend(), wanted);
    return it != m_sizes.cend() ? *it : m_sizes.isEmpty() ? 0 : m_sizes.last();
}

QPixmap DrawnIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State)
{
    if (size.isEmpty())
        return {};
    const QString file = fileFor(drawnSizeFor(size));
    QPixmap drawn;
    if (!QPixmapCache::find(file, &drawn)) {
        // PNG and nothing else: Qt would otherwise load its image format
        // plugins to ask each of them about the file first.
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull())
            return {};
        drawn = QPixmap::fromImage(image);
        QPixmapCache::insert(file, drawn);
    }
    if (drawn.width() > size.width() || drawn.height() > size.height())
        drawn = drawn.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (mode != QIcon::Normal) {
        QStyleOption option;
        option.palette = QApplication::palette();
        drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
    }
    return drawn;
}

void DrawnIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                            QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
    drawn.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, drawn);
}

QList<QSize> DrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (qsizetype i = 0; i < m_handed; ++i)
        sizes.append(QSize(m_sizes[i], m_sizes[i]));
    return sizes;
}

QSize DrawnIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int drawn = drawnSizeFor(size);
    return QSize(drawn, drawn).boundedTo(size);
}

QIconEngine* DrawnIconEngine::clone() const
{
    return new DrawnIconEngine(*this);
}

QString DrawnIconEngine::key() const
{
    return QStringLiteral("DrawnIconEngine");
}
