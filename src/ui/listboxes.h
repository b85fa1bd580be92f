#pragma once

#include "maps/archivemaps.h"
#include "platform/namelist.h"
#include "platform/runtimeerror.h"
#include "ui/typeahead.h"

#include <QComboBox>
#include <QListView>

#include <optional>

class DirListModel;
class MapListModel;

// The three list controls of the old toolkit that Qt has no ready counterpart for.

// The open path's ancestors from the root down (open folders, indented by
// depth), then its sub-directories (closed folders). A double-click, Space or
// the Right arrow opens the highlighted entry, Backspace or the Left arrow the
// parent of the open directory; a single click, the Up and Down arrows, Home,
// End, the page keys and typed letters only highlight. Enter is the window's.
// After opening, the opened directory is highlighted, so Down goes on into
// its sub-directories.
class DirListBox : public QListView {
    Q_OBJECT
public:
    // `gathersMaps` as setGathersMaps, from the first listing on.
    explicit DirListBox(QWidget* parent = nullptr, bool gathersMaps = false);

    QString path() const { return m_path; }
    // The open directory as its last pass read it, held since.
    const platform::ListedDirectory& listed() const { return m_listed; }
    // Opens `path`. pathChanged is emitted only when the path really changes;
    // a path that does not exist or cannot be read gives the error and the
    // list stays where it was. `lookup`, when given, is filled in by the same
    // pass over the directory.
    [[nodiscard]] std::optional<platform::RunTimeError>
    setPath(const QString& path, platform::NoCaseLookup* lookup = nullptr);
    // Re-reads the open directory.
    void refresh();
    // The path of the highlighted entry (the open path when none is).
    QString highlightedPath() const;

    // While on, a change of path also keeps the new directory's map files,
    // read in the same pass, for the pathChanged handler to take.
    void setGathersMaps(bool on) { m_gathersMaps = on; }
    // The maps gathered by the last change of path (unsorted), until taken
    // or the path is set again; nothing when not gathering.
    std::optional<platform::NameList> takeMaps();

Q_SIGNALS:
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openIndex(const QModelIndex& index);
    // Opens `path`; one that cannot be opened is said in a message box.
    void open(const QString& path);
    DirListModel* m_model;
    TypeAhead m_typed;
    QString m_path;
    platform::ListedDirectory m_listed;
    bool m_gathersMaps = false;
    std::optional<platform::NameList> m_maps;
};

// The machine's mounted, readable volumes, each shown by its mount point.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // The mount point of the chosen volume.
    QString drive() const;
    // Shows the volume that holds `path`, without raising driveChanged.
    void showDriveOf(const QString& path);

Q_SIGNALS:
    // The user chose another volume.
    void driveChanged(const QString& mountPoint);

public:
    // The volumes are read anew whenever the list opens, so a stick mounted
    // meanwhile can be chosen.
    void showPopup() override;

private:
    void fillVolumes();
    int m_shown = -1;
};

// The regular files of its path matching *.map without regard to letter case,
// and the maps inside its *.zip, *.7z and *.rar files (what was read of each
// archive is kept while it keeps its size and time).
class FileListBox : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // The directory the maps were read from, held since: the map handler acts there.
    const platform::ListedDirectory& listed() const { return m_listed; }
    // Shows the maps of the directory `dir` holds; `maps`, when given, are
    // its map files already read (DirListBox::takeMaps), so the directory is
    // not read again.
    void setPath(const platform::ListedDirectory& dir,
                 std::optional<platform::NameList> maps = std::nullopt);
    // Shows the maps of `path`, read now (none when it cannot be read).
    void setPath(const QString& path);
    // Reads the same directory again (wherever its path leads by now).
    void refresh();
    // The number of maps listed.
    int count() const;
    // The selected map's bare name (for a map in an archive, its own name);
    // empty when none is selected.
    QString fileName() const;
    // The selected map's place in its archive; none for a loose map or none selected.
    std::optional<maps::ArchiveMap> archiveMap() const;
    // Selects the loose map `name`, or the map `entry` of the archive `name`,
    // and shows it; false when the list holds no such row.
    bool selectMap(const QString& name, const QString& entry = {});
    // The archives read so far, for the tests.
    const maps::ArchiveMapsCache& archiveCache() const { return m_archives; }

Q_SIGNALS:
    // A click into the list, or the keyboard moving its selection.
    void listClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int selectedRow() const;
    MapListModel* m_model;
    maps::ArchiveMapsCache m_archives;
    QString m_path;
    platform::ListedDirectory m_listed;
    TypeAhead m_typed;
};
