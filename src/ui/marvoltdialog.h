#pragma once

#include <QDialog>

class frmMain;

// What every dialog of the program shares: caption, icon, no minimise or
// maximise button, the 8-point face, a fixed client size in twips, and its
// place centred over the main window when it first shows.
class MarvoltDialog : public QDialog {
    Q_OBJECT
public:
    MarvoltDialog(frmMain& main, QWidget* parent, const QString& caption, const char* icon,
                  int widthTwips, int heightTwips);

protected:
    void showEvent(QShowEvent* event) override;
    // Runs once, when the dialog first shows, after it has been centred.
    virtual void Form_Load() {}

    frmMain& m_main;

private:
    bool m_loaded = false;
};
