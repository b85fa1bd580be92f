/*
 * Presents the map index's search results as a table that grows page by page. setQuery() and
 * sort() change the stored query and call refresh(), which replaces the rows in a model reset;
 * fetchMore() raises the limit by a page and appends only the rows beyond those held. The search
 * reports through m_more whether to ask again, and canFetchMore() passes that on to the view.
 * toggleStar() writes to the index first and then updates the rows held here.
 */
#include "ui/suchmodel.h"

#include "platform/paths.h"

#include <QDateTime>
#include <QLocale>

namespace {

namespace text {
const QString Unlesbar = QStringLiteral("unlesbar");
const QString Ja = QStringLiteral("ja");
const QString Nein = QStringLiteral("nein");
const QString Allein = QStringLiteral("allein");
const QString Netzwerk = QStringLiteral("Netzwerk");
const QString Gespielt = QStringLiteral("%1, %2, %3"); // time, program, how
const QString Von = QStringLiteral("%1 – von %2");
// headerData() picks these by section, so their order and number must match the model's columns.
const char* const Headers[] = {"★", "Name", "Titel / Autor", "Ort", "Version", "DM", "Co-op",
                               "DOS", "Gespielt"};
} // namespace text

collection::SortBy sortFor(int column)
{
    using S = collection::SortBy;
    switch (column) {
    case SuchModel::Stern: return S::Favourite;
    case SuchModel::Name: return S::Name;
    case SuchModel::TitelAutor: return S::Title;
    case SuchModel::Ort: return S::Place;
    case SuchModel::Version: return S::Version;
    case SuchModel::Dukematch: return S::Dukematch;
    case SuchModel::Koop: return S::Coop;
    case SuchModel::Dos: return S::Dos;
    case SuchModel::Gespielt: return S::Started;
    default: return S::Best;
    }
}

} // namespace

// A loose map is shown by its folder alone; a map in an archive as the archive's path, a colon and
// the entry, such as maps/pack.zip: E1.MAP.
QString shownPlace(const collection::MapRow& row)
{
    if (!row.inArchive())
        return row.folder;
    return QStringLiteral("%1: %2").arg(platform::joinPath(row.folder, row.file), row.entry);
}

SuchModel::SuchModel(QObject* parent) : QAbstractTableModel(parent) {}

void SuchModel::setQuery(collection::MapIndex* index, const collection::Query& query)
{
    m_index = index;
    // The sort already chosen outlives a new query: the sort and direction that come with the
    // query are dropped.
    const collection::SortBy sort = m_query.sort;
    const bool descending = m_query.descending;
    m_query = query;
    // At least 1, so that fetchMore() raises the limit on each call even when the query comes with
    // a limit of 0.
    m_page = qMax(1, query.limit);
    m_query.sort = sort;
    m_query.descending = descending;
    refresh();
}

void SuchModel::refresh()
{
    beginResetModel();
    m_more = false;
    m_rows = m_index ? m_index->search(m_query, &m_more) : std::vector<collection::MapRow>{};
    endResetModel();
}

bool SuchModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_more && m_index;
}

void SuchModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The rows so far come again first: the order is the index's.
    m_query.limit += m_page;
    std::vector<collection::MapRow> rows = m_index->search(m_query, &m_more);
    // A larger limit that brings no further rows ends the paging; otherwise the view could keep
    // asking.
    if (rows.size() <= m_rows.size()) {
        m_more = false;
        return;
    }
    // The last row is inclusive: growing from 200 to 350 rows announces 200 to 349.
    beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin() + qsizetype(m_rows.size())),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
}

// The pointer leads into m_rows and holds only until the rows are next replaced or extended.
const collection::MapRow* SuchModel::rowAt(int row) const
{
    return row >= 0 && std::size_t(row) < m_rows.size() ? &m_rows[std::size_t(row)] : nullptr;
}

int SuchModel::rowOf(qint64 id) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

int SuchModel::rowOf(const collection::MapRow& map) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].folder == map.folder && m_rows[i].file == map.file &&
            m_rows[i].entry == map.entry)
            return int(i);
    return -1;
}

void SuchModel::toggleStar(int row)
{
    const collection::MapRow* r = rowAt(row);
    if (!r || !m_index || r->hash.isEmpty())
        return;
    if (!m_index->setFavourite(r->hash, !r->favourite))
        return;
    // Every copy of the same bytes carries the star.
    const QByteArray hash = r->hash;
    // Taken before the loop, which also writes to r's own row; reading r->favourite after that
    // would give the flipped value.
    const bool on = !r->favourite;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].hash == hash) {
            m_rows[i].favourite = on;
            Q_EMIT dataChanged(index(int(i), Stern), index(int(i), Stern));
        }
}

int SuchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SuchModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant SuchModel::data(const QModelIndex& index, int role) const
{
    const collection::MapRow* r = rowAt(index.row());
    if (!r)
        return {};
    // The range test needs the columns from Version to Dos to stand side by side in the enum.
    if (role == Qt::TextAlignmentRole && index.column() >= Version && index.column() <= Dos)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Stern:
        return r->favourite ? QStringLiteral("★") : QStringLiteral("☆");
    case Name:
        return r->name;
    case TitelAutor:
        if (!r->author.isEmpty() && !r->title.isEmpty())
            return text::Von.arg(r->title, r->author);
        return r->title.isEmpty() ? r->author : r->title;
    case Ort:
        return shownPlace(*r);
    case Version:
        return r->readable ? QVariant(r->version) : QVariant(text::Unlesbar);
    case Dukematch:
        return r->readable ? QVariant(r->dukematch) : QVariant();
    case Koop:
        return r->readable ? QVariant(r->coop) : QVariant();
    case Dos:
        return r->readable ? (r->fitsDos ? text::Ja : text::Nein) : QString();
    case Gespielt:
        // Zero stands for no recorded start and leaves the cell empty.
        if (!r->startedMs)
            return {};
        // One call fills all three places, so a percent sign in the program's name is not taken
        // for a place marker.
        return text::Gespielt.arg(
            QLocale(QLocale::German).toString(QDateTime::fromMSecsSinceEpoch(r->startedMs),
                                             QStringLiteral("dd.MM.yyyy HH:mm")),
            r->startEngine, r->startNetwork ? text::Netzwerk : text::Allein);
    }
    return {};
}

QVariant SuchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(text::Headers[section]);
}

void SuchModel::sort(int column, Qt::SortOrder order)
{
    m_query.sort = sortFor(column);
    m_query.descending = order == Qt::DescendingOrder;
    // Back to one page: after scrolling to 600 rows with pages of 200, a new sort asks for 200
    // again.
    m_query.limit = m_page;
    refresh();
}
