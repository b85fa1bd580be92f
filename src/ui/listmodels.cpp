#include "ui/listmodels.h"

#include "platform/paths.h"

DirListModel::DirListModel(QIcon open, QIcon closed, QObject* parent)
    : QAbstractListModel(parent), m_open(std::move(open)), m_closed(std::move(closed))
{}

void DirListModel::show(const QString& path, platform::NameList subdirs)
{
    beginResetModel();
    m_path = path;
    m_chain.clear();
    for (QString p = path;; p = platform::parentPath(p)) {
        m_chain.prepend(p);
        if (platform::isRootPath(p) || platform::parentPath(p) == p)
            break;
    }
    m_subdirs = std::move(subdirs);
    endResetModel();
}

int DirListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_chain.size() + m_subdirs.size());
}

QString DirListModel::pathAt(int row) const
{
    if (row < m_chain.size())
        return m_chain.at(row);
    return platform::joinPath(platform::isRootPath(m_path) ? QString() : m_path,
                              m_subdirs.at(row - m_chain.size()));
}

QVariant DirListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const bool ancestor = row < m_chain.size();
    switch (role) {
    case Qt::DisplayRole:
        if (!ancestor)
            return m_subdirs.at(row - m_chain.size());
        if (platform::isRootPath(m_chain.at(row)))
            return m_chain.at(row);
        return m_chain.at(row).mid(m_chain.at(row).lastIndexOf(platform::separator()) + 1);
    case Qt::DecorationRole:
        return ancestor ? m_open : m_closed;
    case PathRole:
        return pathAt(row);
    case DepthRole:
        return ancestor ? row : int(m_chain.size());
    default:
        return {};
    }
}

void MapListModel::setRows(maps::MapRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int MapListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MapListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.shownAt(index.row());
    return {};
}
