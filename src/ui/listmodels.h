#pragma once

#include "maps/archivemaps.h"
#include "platform/namelist.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>

// The rows behind the directory and map lists. Each holds one compact array
// of names and decodes only the rows a view asks for; a new listing replaces
// the rows with one model reset.

// The open path's ancestors from the root down (depth 0, 1, ...), the open
// directory last, then its sub-directories one level deeper.
class DirListModel : public QAbstractListModel {
public:
    static constexpr int PathRole = Qt::UserRole; // the row's full path
    static constexpr int DepthRole = Qt::UserRole + 1;

    DirListModel(QIcon open, QIcon closed, QObject* parent);

    // Shows `path` (a clean directory path) with its sorted sub-directories.
    void show(const QString& path, platform::NameList subdirs);
    // The row of the open directory.
    int openRow() const { return int(m_chain.size()) - 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString pathAt(int row) const;

    QString m_path;
    QStringList m_chain; // the ancestors' paths, the open directory last
    platform::NameList m_subdirs;
    QIcon m_open, m_closed;
};

// One row per map: loose maps by name, maps in archives as "NAME.MAP  (archive.zip)".
// The tool tip shows the whole row, since the list is narrower than many names.
class MapListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(maps::MapRows rows);
    const maps::MapRows& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    maps::MapRows m_rows;
};
