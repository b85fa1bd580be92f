#pragma once

#include "ui/marvoltdialog.h"

#include <QDialog>
#include <QString>

class DirListBox;
class DriveListBox;
class QPushButton;

// "Duke Verzeichnis": choosing the game directory. The list opens at
// `dukeVerz` (the game directory so far, empty when none); confirming closes
// the dialog as accepted, and the caller stores chosenDukeVerz().
class frmKonfig : public MarvoltDialog {
    Q_OBJECT
public:
    explicit frmKonfig(const QString& dukeVerz, QWidget* parent = nullptr);

    // The confirmed directory with a separator appended (a root thus gets a
    // second one); empty unless the dialog was confirmed.
    QString chosenDukeVerz() const { return m_chosen; }

    DriveListBox* Drive1 = nullptr;
    DirListBox* Dir1 = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load() override;
    void cmdOk_Click();

    QString m_dukeVerz;
    QString m_chosen;
};
