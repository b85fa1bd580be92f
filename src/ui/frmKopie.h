#pragma once

#include "maps/mapcopy.h"
#include "ui/marvoltdialog.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class DirListBox;

// The map handler: copies or moves the map Datei of `sourceDir` (the folder
// the main window's map list was read from, held since) into another
// directory, or deletes it; it acts on the folders as their lists were read. The target list starts
// in the game directory `dukeVerz`. The caller sets Datei before exec() and, when mapGone() says so
// afterwards, re-reads its map list.
class frmKopie : public MarvoltDialog {
    Q_OBJECT
public:
    frmKopie(const platform::ListedDirectory& sourceDir, const QString& dukeVerz,
             QWidget* parent = nullptr);

    // The bare name of the map; it lies in sourceDir.
    QString Datei;
    // Set when the map lies in an archive in sourceDir: Kopieren takes it
    // out; Schieben and Löschen say that the archive stays as it is.
    std::optional<maps::ArchiveMap> InArchive;

    // Copies Datei from sourceDir into the directory this dialog's list has
    // open. Copied; Exists: a file of that name is already there (said so);
    // Failed: the copy failed (the error has been shown).
    maps::CopyOutcome::Result KopiereFile();

    // True once the map has left sourceDir (moved or deleted; a move whose
    // removal failed counts too): the caller's list no longer shows the truth
    // and its selection is gone.
    bool mapGone() const { return m_mapGone; }

    DirListBox* Dir1 = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdMove = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdDelete = nullptr;
    QLabel* labDatei = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load() override;
    void cmdCopy_Click();
    void cmdMove_Click();
    void cmdDelete_Click();
    // After the map left its directory: the result says so, the dialog closes.
    void closeAfterMapLeft();
    // For a map in an archive: says that the archive stays as it is; true then.
    bool refusedInArchive();

    platform::ListedDirectory m_sourceDir;
    QString m_dukeVerz;
    bool m_mapGone = false;
};
