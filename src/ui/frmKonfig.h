#pragma once

#include "install/finder.h"
#include "ui/marvoltdialog.h"

#include <QDialog>
#include <QString>

class DirListBox;
class DriveListBox;
class QComboBox;
class QLabel;
class QPushButton;

// "Duke Verzeichnis": choosing the game directory. The list opens at
// `dukeVerz` (the game directory so far, empty when none); confirming closes
// the dialog as accepted, and the caller stores chosenDukeVerz().
// The game installations found on this computer are offered above the list,
// best first; with no game directory so far the list opens on the best one,
// which Enter then takes. One in a folder that others may change is marked,
// offered last and never opened by itself. With none found the dialog is as
// it always was.
class frmKonfig : public MarvoltDialog {
    Q_OBJECT
public:
    // Looks for the installations (install/finder.h) as it opens.
    explicit frmKonfig(const QString& dukeVerz, QWidget* parent = nullptr);
    frmKonfig(const QString& dukeVerz, const QList<install::Installation>& found,
              QWidget* parent = nullptr);

    // The confirmed directory with a separator appended (a root thus gets a
    // second one); empty unless the dialog was confirmed.
    QString chosenDukeVerz() const { return m_chosen; }

    DriveListBox* Drive1 = nullptr;
    DirListBox* Dir1 = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    // Only when something was found: the line naming the pick, and the pick.
    QLabel* lblGefunden = nullptr;
    QComboBox* cboGefunden = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load() override;
    void cmdOk_Click();
    void cboGefunden_Changed(int index);

    QString m_dukeVerz;
    QList<install::Installation> m_found;
    QString m_chosen;
};
