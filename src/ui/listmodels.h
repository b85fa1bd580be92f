#pragma once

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

// One row per name; the tool tip shows the whole name, since the list is
// narrower than many names.
class NameListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(platform::NameList names);
    const platform::NameList& names() const { return m_names; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    platform::NameList m_names;
};
