#include "ui/listboxes.h"

#include "platform/drives.h"
#include "platform/paths.h"
#include "ui/maptooltip.h"
#include "ui/windowhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

enum class Want { Directories, MapFiles };

bool isShownDirectory(const QString& name)
{
    return !name.startsWith(QLatin1Char('.')); // hidden directories are not listed
}

bool isMapName(const QString& name)
{
    return name.endsWith(QStringLiteral(".map"), Qt::CaseInsensitive);
}

// The sub-directories or map files of `dir`, sorted without regard to letter
// case; the error when the directory cannot be read.
std::optional<platform::RunTimeError> readEntries(const QString& dir, Want want, QStringList& out)
{
    const auto error =
        want == Want::Directories
            ? platform::listDirectory(dir, platform::EntryKind::Directory, out, isShownDirectory)
            : platform::listDirectory(dir, platform::EntryKind::File, out, isMapName);
    if (error)
        return error;
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return std::nullopt;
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
    static int indent(const QModelIndex& index) { return index.data(DepthRole).toInt() * 8; }
};

} // namespace

// --- DirListBox -------------------------------------------------------------

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirListBox::openItem);
    // The list starts where the process stands.
    (void)setPath(platform::currentDirectory());
}

std::optional<platform::RunTimeError> DirListBox::setPath(const QString& path)
{
    if (path.isEmpty())
        return platform::makeError(platform::err::PathNotFound);
    QString clean = platform::cleanDirPath(path);
    if (!platform::isAbsolutePath(clean))
        clean = platform::cleanDirPath(platform::joinPath(platform::currentDirectory(), clean));
    QStringList subdirs;
    if (auto error = readEntries(clean, Want::Directories, subdirs))
        return error;
    const bool changed = clean != m_path;
    m_path = clean;
    fill(subdirs);
    platform::rememberDirectory(m_path);
    if (changed)
        Q_EMIT pathChanged(m_path);
    return std::nullopt;
}

void DirListBox::refresh()
{
    QStringList subdirs;
    if (!readEntries(m_path, Want::Directories, subdirs))
        fill(subdirs);
}

QString DirListBox::highlightedPath() const
{
    const QListWidgetItem* item = currentItem();
    return item ? item->data(PathRole).toString() : m_path;
}

void DirListBox::fill(const QStringList& subdirs)
{
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    clear();
    // The ancestors from the root down, the open directory last.
    QStringList chain;
    for (QString p = m_path;; p = platform::parentPath(p)) {
        chain.prepend(p);
        if (platform::isRootPath(p) || platform::parentPath(p) == p)
            break;
    }
    int depth = 0;
    for (const QString& p : std::as_const(chain)) {
        const qsizetype cut = p.lastIndexOf(platform::separator());
        auto* item = new QListWidgetItem(open, platform::isRootPath(p) ? p : p.mid(cut + 1), this);
        item->setData(PathRole, p);
        item->setData(DepthRole, depth++);
    }
    setCurrentRow(count() - 1);
    for (const QString& name : subdirs) {
        auto* item = new QListWidgetItem(closed, name, this);
        item->setData(PathRole,
                      platform::joinPath(platform::isRootPath(m_path) ? QString() : m_path, name));
        item->setData(DepthRole, depth);
    }
}

void DirListBox::openItem(QListWidgetItem* item)
{
    if (!item)
        return;
    // Refill after the view has finished with the click that holds this item.
    const QString path = item->data(PathRole).toString();
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (auto error = setPath(path))
                ui::showMessage(this, error->message);
        },
        Qt::QueuedConnection);
}

// --- DriveListBox -----------------------------------------------------------

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    fillVolumes();
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString mountPoint = itemText(index);
        QStringList probe;
        if (auto error = readEntries(mountPoint, Want::Directories, probe)) {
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
    const QString shown = m_shown >= 0 ? itemText(m_shown) : QString();
    clear();
    addItems(platform::mountedVolumes());
    m_shown = shown.isEmpty() ? -1 : findText(shown);
    setCurrentIndex(m_shown);
}

void DriveListBox::showPopup()
{
    fillVolumes();
    QComboBox::showPopup();
}

QString DriveListBox::drive() const
{
    return currentText();
}

void DriveListBox::showDriveOf(const QString& path)
{
    QStringList volumes;
    for (int i = 0; i < count(); ++i)
        volumes.append(itemText(i));
    const int index = volumes.indexOf(platform::volumeOf(path, volumes));
    if (index >= 0) {
        m_shown = index;
        setCurrentIndex(index);
    }
}

// --- FileListBox ------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // The tooltip names the map whole (the list is narrow) and tells what is in it.
    new MapToolTip(this, [this](const QModelIndex& index) {
        return platform::joinPath(m_path, index.data().toString());
    });
}

void FileListBox::setPath(const QString& path)
{
    m_path = path;
    refresh();
}

void FileListBox::refresh()
{
    QStringList files;
    // An unreadable directory simply shows no maps.
    (void)readEntries(m_path, Want::MapFiles, files);
    clear();
    addItems(files);
}

QString FileListBox::fileName() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // A click below the names is still a click into the list, but it keeps
    // the selected map (Qt would clear it, leaving the map handler no file).
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT listClicked();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    const bool selectedBefore = selectionModel()->hasSelection();
    const int rows = model()->rowCount(rootIndex());
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const QString typed = event->text();
    int row = -1;
    if (plain && rows > 0 && typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace()) {
        // A letter selects the next map whose name starts with it, from the
        // top when none is selected. (Qt's own search gathers the letters typed
        // in quick succession into one prefix; this list answers each key alone.)
        const int start = selectedBefore ? before.row() + 1 : 0;
        for (int i = 0; i < rows && row < 0; ++i) {
            const int r = (start + i) % rows;
            if (model()
                    ->index(r, 0, rootIndex())
                    .data()
                    .toString()
                    .startsWith(typed, Qt::CaseInsensitive))
                row = r;
        }
        event->accept();
        if (row < 0)
            return;
    } else if (plain && rows > 0 && !selectedBefore) {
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
    if (row >= 0) {
        setCurrentIndex(model()->index(row, 0, rootIndex()));
        event->accept();
    } else {
        QListWidget::keyPressEvent(event);
    }
    // Every selection made by a key counts as a click into the list.
    const bool selected = selectionModel()->hasSelection();
    if (selected != selectedBefore || (selected && currentIndex() != before))
        Q_EMIT listClicked();
}
