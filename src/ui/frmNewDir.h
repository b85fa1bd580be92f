#pragma once

#include "ui/marvoltdialog.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Neus Verzeichnis": creates a directory inside `parentDir`. The dialog is
// accepted exactly when a directory was created; the caller then re-reads
// its directory list.
class frmNewDir : public MarvoltDialog {
    Q_OBJECT
public:
    explicit frmNewDir(const QString& parentDir, QWidget* parent = nullptr);

    QLabel* labVerzName = nullptr;
    QLineEdit* edVerzName = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOk_Click();

    QString m_parentDir;
};
