#pragma once

#include <QDialog>

// What every dialog of the program shares: caption, icon, no minimise or
// maximise button, the 8-point face, a fixed client size in twips, and its
// place centred over the window of its parent when it first shows. A dialog
// is given copies of what it needs and hands its result back to the caller,
// which applies it after exec(); it never reaches into another window.
class MarvoltDialog : public QDialog {
    Q_OBJECT
public:
    MarvoltDialog(QWidget* parent, const QString& caption, const char* icon, int widthTwips,
                  int heightTwips);

protected:
    void showEvent(QShowEvent* event) override;
    // Enter presses the focused button, whether or not it is the default one;
    // elsewhere it presses the default button, if the dialog has one.
    void keyPressEvent(QKeyEvent* event) override;
    // Runs once, when the dialog first shows, after it has been centred.
    virtual void Form_Load() {}

private:
    bool m_loaded = false;
};
