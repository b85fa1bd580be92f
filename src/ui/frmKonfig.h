#pragma once

#include "ui/marvoltdialog.h"

#include <QDialog>

class frmMain;
class DirListBox;
class DriveListBox;
class QPushButton;

// "Duke Verzeichnis": choosing the game directory.
class frmKonfig : public MarvoltDialog {
    Q_OBJECT
public:
    explicit frmKonfig(frmMain& main, QWidget* parent = nullptr);

    DriveListBox* Drive1 = nullptr;
    DirListBox* Dir1 = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load() override;
    void cmdOk_Click();
};
