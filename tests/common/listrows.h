#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QStringList>

// Reading the list controls the way they show themselves: row texts, top down.

inline QStringList texts(const QAbstractItemView* list)
{
    QStringList out;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->index(row, 0).data().toString());
    return out;
}

// The row showing exactly `text`; invalid when there is none.
inline QModelIndex itemNamed(const QAbstractItemView* list, const QString& text)
{
    const QAbstractItemModel* model = list->model();
    const QModelIndexList found =
        model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

inline bool listed(const QAbstractItemView* list, const QString& text)
{
    return itemNamed(list, text).isValid();
}

// Where a click on the row lands.
inline QPoint centreOf(const QAbstractItemView* list, const QModelIndex& row)
{
    return list->visualRect(row).center();
}
