#pragma once

#include "ui/marvoltdialog.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "Marvolt": the program's name, version and purpose.
class frmAbout : public MarvoltDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
