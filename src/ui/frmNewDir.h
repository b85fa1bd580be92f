#pragma once

#include "ui/marvoltdialog.h"

#include <QDialog>

class frmMain;
class QLabel;
class QLineEdit;
class QPushButton;

// "Neus Verzeichnis": creates a directory inside the one the main window's
// directory list has open.
class frmNewDir : public MarvoltDialog {
    Q_OBJECT
public:
    explicit frmNewDir(frmMain& main, QWidget* parent = nullptr);

    QLabel* labVerzName = nullptr;
    QLineEdit* edVerzName = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOk_Click();
};
