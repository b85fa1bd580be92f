#pragma once

#include <QDialog>

class frmMain;
class QLabel;
class QLineEdit;
class QPushButton;

// "Neus Verzeichnis": creates a directory inside the one the main window's
// directory list has open.
class frmNewDir : public QDialog {
    Q_OBJECT
public:
    explicit frmNewDir(frmMain& main, QWidget* parent = nullptr);

    QLabel* labVerzName = nullptr;
    QLineEdit* edVerzName = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOk_Click();

    frmMain& m_main;
    bool m_loaded = false;
};
