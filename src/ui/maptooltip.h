#pragma once

#include "maps/mapfactscache.h"

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>

#include <functional>

class QAbstractItemView;

// Gives a list of map files a tooltip with each map's facts and preview: when
// the mouse rests on an entry, and when the keyboard moves the current entry.
// The facts are read only then, never while the list is filled, and kept
// until the file changes.
class MapToolTip : public QObject {
    Q_OBJECT
public:
    // Where an entry's map is: its file, or the archive that holds it.
    struct Place {
        QString path;
        std::optional<maps::ArchiveMap> inArchive;
    };
    // `pathOf` gives the place of an entry.
    using PathOf = std::function<Place(const QModelIndex&)>;
    MapToolTip(QAbstractItemView* view, PathOf pathOf);

    // The tooltip's rich text for an entry; empty when its file cannot be looked at.
    QString toolTip(const QModelIndex& index);

    const maps::MapFactsCache& cache() const { return m_cache; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFor(const QModelIndex& index, const QPoint& globalPos);
    void afterKey();

    QAbstractItemView* m_view;
    QWidget* m_viewport;
    PathOf m_pathOf;
    maps::MapFactsCache m_cache;
    QPersistentModelIndex m_beforeKey;
    // The last tooltip built, reused while its facts and the screen stay the same.
    std::shared_ptr<const maps::MapFacts> m_lastFacts;
    QString m_lastName;
    qreal m_lastDpr = 0;
    QString m_lastText;
};
