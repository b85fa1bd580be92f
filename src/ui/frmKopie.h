#pragma once

#include "ui/marvoltdialog.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class DirListBox;
class frmMain;

// The map handler: copies or moves the map selected in the main window into
// another directory, or deletes it. The main window sets Datei before exec().
class frmKopie : public MarvoltDialog {
    Q_OBJECT
public:
    explicit frmKopie(frmMain& main, QWidget* parent = nullptr);

    // The bare name of the map; it lies in the main window's directory.
    QString Datei;

    // Copies Datei from the main window's directory into this one's.
    // true: copied; false: a file of that name is already there (said so);
    // empty: the copy failed (the error has been shown).
    std::optional<bool> KopiereFile();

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
    // The map's path in the main window's directory.
    QString sourcePath() const;
    // After the map left its directory: the main list re-read, no map selected.
    void mapGone();
};
