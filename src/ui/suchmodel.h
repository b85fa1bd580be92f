#pragma once

#include "index/mapindex.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of the search window: the maps the index gave for the query, one
// column for each fact, sorted by the index itself when a column is chosen.
class SuchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Stern, Name, TitelAutor, Ort, Version, Dukematch, Koop, Dos, Gespielt, Columns };

    explicit SuchModel(QObject* parent = nullptr);

    // Asks the index again with `query` (its order kept from the last sort).
    void setQuery(collection::MapIndex* index, const collection::Query& query);
    void refresh();
    const collection::Query& query() const { return m_query; }
    // Whether the index holds more matches than the rows: the view asks for
    // them as it scrolls to the end (canFetchMore, fetchMore).
    bool hasMore() const { return m_more; }
    const collection::MapRow* rowAt(int row) const;
    int rowOf(qint64 id) const;
    // The row of the map at the same place (folder, file, entry) as `map`.
    int rowOf(const collection::MapRow& map) const;
    // The star of the row, set or taken away; the rows are asked for again.
    void toggleStar(int row);

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // -1: the best matches first.
    void sort(int column, Qt::SortOrder order) override;

private:
    collection::MapIndex* m_index = nullptr;
    collection::Query m_query;
    std::vector<collection::MapRow> m_rows;
    bool m_more = false;
    int m_page = 1000; // rows asked for at a time
};

// Where a row's map lies as shown: its folder, or its archive and the path inside.
QString shownPlace(const collection::MapRow& row);
