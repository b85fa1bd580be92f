#pragma once

#include <QDialog>

class frmMain;
class DirListBox;
class DriveListBox;
class QPushButton;

// "Duke Verzeichnis": choosing the game directory.
class frmKonfig : public QDialog {
    Q_OBJECT
public:
    explicit frmKonfig(frmMain& main, QWidget* parent = nullptr);

    DriveListBox* Drive1 = nullptr;
    DirListBox* Dir1 = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void cmdOk_Click();

    frmMain& m_main;
    bool m_loaded = false;
};
