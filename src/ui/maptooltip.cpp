#include "ui/maptooltip.h"

#include "ui/mapfacts.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QToolTip>

namespace {

// Long enough to look at the drawing.
constexpr int ShowMs = 20000;

QModelIndex selectedIndex(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection)
        return {};
    const QModelIndexList rows = selection->selectedIndexes();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

} // namespace

MapToolTip::MapToolTip(QAbstractItemView* view, PathOf pathOf)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_pathOf(std::move(pathOf))
{
    view->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

QString MapToolTip::toolTip(const QModelIndex& index)
{
    const Place place = m_pathOf(index);
    const auto facts =
        place.inArchive ? m_cache.facts(place.path, *place.inArchive) : m_cache.facts(place.path);
    if (!facts)
        return {};
    const QString name = index.data(Qt::DisplayRole).toString();
    const qreal dpr = m_view->devicePixelRatioF();
    if (facts != m_lastFacts || name != m_lastName || dpr != m_lastDpr) {
        m_lastText = ui::mapToolTip(name, *facts, dpr, m_view->palette());
        m_lastFacts = facts;
        m_lastName = name;
        m_lastDpr = dpr;
    }
    return m_lastText;
}

void MapToolTip::showFor(const QModelIndex& index, const QPoint& globalPos)
{
    const QString text = index.isValid() ? toolTip(index) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, text, m_view->viewport(), m_view->visualRect(index), ShowMs);
}

bool MapToolTip::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the view is torn down its events still pass here.
    if (event->type() == QEvent::ToolTip && watched == m_viewport) {
        const auto* help = static_cast<QHelpEvent*>(event);
        showFor(m_view->indexAt(help->pos()), help->globalPos());
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == m_view) {
        // Look once the list has handled the key.
        m_beforeKey = selectedIndex(m_view);
        QMetaObject::invokeMethod(this, &MapToolTip::afterKey, Qt::QueuedConnection);
    }
    return false;
}

void MapToolTip::afterKey()
{
    const QModelIndex now = selectedIndex(m_view);
    if (now == m_beforeKey)
        return;
    // Beside the entry, clear of the list.
    const QRect rect = m_view->visualRect(now);
    showFor(now, m_view->viewport()->mapToGlobal(QPoint(rect.right(), rect.top())));
}
