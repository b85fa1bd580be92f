#pragma once

#include <QDialog>

class frmMain;
class QLabel;
class QPushButton;

// "Marvolt": the program's name, version and purpose.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(frmMain& main, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmMain& m_main;
    bool m_loaded = false;
};
