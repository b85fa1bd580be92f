#include "ui/listboxes.h"

#include "maps/archive.h"
#include "platform/drives.h"
#include "platform/paths.h"
#include "ui/listmodels.h"
#include "ui/maptooltip.h"
#include "ui/windowhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

namespace {

bool isShownDirectory(QByteArrayView name)
{
    return !name.startsWith('.'); // hidden directories are not listed
}

bool isMapName(QByteArrayView name);

// Maps, and archives that may hold some: one pass keeps both.
bool isMapOrArchiveName(QByteArrayView name)
{
    return isMapName(name) || maps::isArchiveName(name);
}

bool isMapName(QByteArrayView name)
{
    // ".map" in any letter case. Only ASCII letters fold to m, a and p, so
    // the bytes tell it without decoding the name; setting bit 5 makes a
    // capital of them small and leaves nothing else equal to one.
    const qsizetype n = name.size();
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'm' &&
           (name[n - 2] | 0x20) == 'a' && (name[n - 1] | 0x20) == 'p';
}

// Draws each directory entry indented by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + indent(index), size.height()};
    }

private:
    static int indent(const QModelIndex& index)
    {
        return index.data(DirListModel::DepthRole).toInt() * 8;
    }
};

} // namespace

// --- DirListBox -------------------------------------------------------------

DirListBox::DirListBox(QWidget* parent, bool gathersMaps)
    : QListView(parent),
      // Folders of our own: the style's come from a search of the desktop's
      // icon themes, which costs more than all else at start-up under X.
      m_model(new DirListModel(ui::smallIcon("folder"), ui::smallIcon("folder-closed"), this))
{
    setModel(m_model);
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::doubleClicked, this, &DirListBox::openIndex);
    m_gathersMaps = gathersMaps;
    // The list starts where the process stands.
    (void)setPath(platform::currentDirectory());
}

std::optional<platform::RunTimeError> DirListBox::setPath(const QString& path,
                                                          platform::NoCaseLookup* lookup)
{
    if (path.isEmpty())
        return platform::makeError(platform::err::PathNotFound);
    QString clean = platform::cleanDirPath(path);
    if (!platform::isAbsolutePath(clean))
        clean = platform::cleanDirPath(platform::joinPath(platform::currentDirectory(), clean));
    m_maps.reset();
    const bool changed = clean != m_path;
    // One pass gives the sub-directories and, for the map list, the maps.
    const bool gather = changed && m_gathersMaps;
    platform::NameList subdirs, maps;
    platform::ListedDirectory listed;
    if (auto error = platform::holdDirectory(clean, listed))
        return error;
    if (auto error = platform::readDirectory(
            listed, {isShownDirectory, gather ? isMapOrArchiveName : nullptr}, &subdirs, &maps,
            lookup))
        return error;
    subdirs.sort();
    m_path = clean;
    m_listed = std::move(listed);
    m_model->show(m_path, std::move(subdirs));
    selectionModel()->setCurrentIndex(m_model->index(m_model->openRow()),
                                      QItemSelectionModel::ClearAndSelect);
    platform::rememberDirectory(m_path);
    if (changed) {
        if (gather)
            m_maps = std::move(maps);
        Q_EMIT pathChanged(m_path);
    }
    return std::nullopt;
}

std::optional<platform::NameList> DirListBox::takeMaps()
{
    return std::exchange(m_maps, std::nullopt);
}

void DirListBox::refresh()
{
    platform::NameList subdirs;
    platform::ListedDirectory listed;
    if (platform::holdDirectory(m_path, listed) ||
        platform::readDirectory(listed, {isShownDirectory, nullptr}, &subdirs, nullptr))
        return;
    m_listed = std::move(listed);
    subdirs.sort();
    m_model->show(m_path, std::move(subdirs));
    selectionModel()->setCurrentIndex(m_model->index(m_model->openRow()),
                                      QItemSelectionModel::ClearAndSelect);
}

QString DirListBox::highlightedPath() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.data(DirListModel::PathRole).toString() : m_path;
}

void DirListBox::openIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Refill after the view has finished with the click on this row.
    const QString path = index.data(DirListModel::PathRole).toString();
    QMetaObject::invokeMethod(
        this, [this, path] { open(path); }, Qt::QueuedConnection);
}

void DirListBox::open(const QString& path)
{
    if (auto error = setPath(path))
        ui::showMessage(this, error->message);
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    // Enter is left to the window (its default button); the arrows up and
    // down, Home, End and the page keys move the highlight as in any list.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Right:
            m_typed.clear();
            event->accept();
            open(highlightedPath());
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Left:
            m_typed.clear();
            event->accept();
            if (!platform::isRootPath(m_path) && platform::parentPath(m_path) != m_path)
                open(platform::parentPath(m_path));
            return;
        default:
            break;
        }
    }
    if (isTypedText(event->text(), event->modifiers(), false)) {
        // Typed letters highlight a directory, as in the map list.
        const int row = m_typed.rowFor(*model(), currentIndex().row(), event->text());
        if (row >= 0)
            setCurrentIndex(model()->index(row, 0));
        event->accept();
        return;
    }
    if (!typesNothing(event->key()))
        m_typed.clear();
    QListView::keyPressEvent(event);
}

// --- DriveListBox -----------------------------------------------------------

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    fillVolumes();
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString mountPoint = itemData(index).toString();
        platform::NameList probe;
        if (auto error =
                platform::readDirectory(mountPoint, {isShownDirectory, nullptr}, &probe, nullptr)) {
            // The volume cannot be read: say so, and leave everything as it was.
            setCurrentIndex(m_shown);
            ui::showMessage(this, error->message);
            return;
        }
        m_shown = index;
        Q_EMIT driveChanged(mountPoint);
    });
    showDriveOf(platform::currentDirectory());
}

void DriveListBox::fillVolumes()
{
    const QString shown = m_shown >= 0 ? itemData(m_shown).toString() : QString();
    clear();
    for (const QString& volume : platform::mountedVolumes())
        addItem(platform::volumeDisplayName(volume), volume);
    m_shown = shown.isEmpty() ? -1 : findData(shown);
    setCurrentIndex(m_shown);
}

void DriveListBox::showPopup()
{
    fillVolumes();
    QComboBox::showPopup();
}

QString DriveListBox::drive() const
{
    return currentData().toString();
}

void DriveListBox::showDriveOf(const QString& path)
{
    QStringList volumes;
    for (int i = 0; i < count(); ++i)
        volumes.append(itemData(i).toString());
    const int index = volumes.indexOf(platform::volumeOf(path, volumes));
    if (index >= 0) {
        m_shown = index;
        setCurrentIndex(index);
    }
}

// --- FileListBox ------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : QListView(parent), m_model(new MapListModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // The tooltip names the map whole (the list is narrow) and tells what is in it.
    new MapToolTip(this, [this](const QModelIndex& index) {
        MapToolTip::Place place;
        const maps::MapRows& rows = m_model->rows();
        if (rows.inArchive(index.row())) {
            place.inArchive = rows.archiveMapAt(index.row());
            place.path = platform::joinPath(m_path, place.inArchive->archive);
        } else {
            place.path = platform::joinPath(m_path, rows.nameAt(index.row()));
        }
        return place;
    });
}

void FileListBox::setPath(const platform::ListedDirectory& dir,
                          std::optional<platform::NameList> maps)
{
    m_listed = dir;
    m_path = dir.path();
    if (!maps) {
        maps.emplace();
        // An unreadable directory simply shows no maps.
        (void)platform::readDirectory(m_listed, {nullptr, isMapOrArchiveName}, nullptr, &*maps);
    }
    maps::MapRows rows;
    rows.fill(m_path, std::move(*maps), m_archives);
    m_model->setRows(std::move(rows));
}

void FileListBox::setPath(const QString& path)
{
    platform::ListedDirectory dir;
    (void)platform::holdDirectory(path, dir); // an unreadable directory shows no maps
    setPath(dir);
}

void FileListBox::refresh()
{
    const platform::ListedDirectory same = m_listed;
    setPath(same);
}

int FileListBox::count() const
{
    return m_model->rowCount();
}

int FileListBox::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString FileListBox::fileName() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : m_model->rows().nameAt(row);
}

std::optional<maps::ArchiveMap> FileListBox::archiveMap() const
{
    const int row = selectedRow();
    if (row < 0 || !m_model->rows().inArchive(row))
        return std::nullopt;
    return m_model->rows().archiveMapAt(row);
}

bool FileListBox::selectMap(const QString& name, const QString& entry)
{
    const maps::MapRows& rows = m_model->rows();
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const bool found = entry.isEmpty()
                               ? !rows.inArchive(row) && rows.nameAt(row) == name
                               : rows.inArchive(row) && rows.archiveMapAt(row).archive == name &&
                                     rows.archiveMapAt(row).entry == entry;
        if (!found)
            continue;
        const QModelIndex index = m_model->index(int(row), 0);
        setCurrentIndex(index);
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
        return true;
    }
    return false;
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // A click below the names is still a click into the list, but it keeps
    // the selected map (Qt would clear it, leaving the map handler no file).
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT listClicked();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    const bool selectedBefore = selectionModel()->hasSelection();
    const int rows = model()->rowCount(rootIndex());
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    int row = -1;
    if (isTypedText(event->text(), event->modifiers(), m_typed.typing())) {
        // Typed letters select the map whose name starts with them. (Qt's own
        // search would move on from the row that merely holds the focus frame,
        // and a letter typed again would not step to the next map.)
        row = m_typed.rowFor(*model(), selectedBefore ? before.row() : -1, event->text());
        event->accept();
        if (row < 0)
            return;
    } else {
        if (!typesNothing(event->key()))
            m_typed.clear();
        if (plain && rows > 0 && !selectedBefore) {
            // Nothing selected yet: the list stands before its first map, so the
            // first move lands on a map (Qt would move on from the row that merely
            // holds the focus frame, skipping it).
            switch (event->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up:
            case Qt::Key_Home:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                row = 0;
                break;
            case Qt::Key_End:
                row = rows - 1;
                break;
            default:
                break;
            }
        }
    }
    if (row >= 0) {
        setCurrentIndex(model()->index(row, 0, rootIndex()));
        event->accept();
    } else {
        QListView::keyPressEvent(event);
    }
    // Every selection made by a key counts as a click into the list.
    const bool selected = selectionModel()->hasSelection();
    if (selected != selectedBefore || (selected && currentIndex() != before))
        Q_EMIT listClicked();
}
