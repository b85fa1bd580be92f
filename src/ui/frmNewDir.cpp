#include "ui/frmNewDir.h"

#include "dirs/texts.h"
#include "dirs/verzeichnis.h"
#include "ui/windowhelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmNewDir::frmNewDir(const QString& parentDir, QWidget* parent)
    : MarvoltDialog(parent, dirs::text::NewDirCaption, "folder", 3360, 1020), m_parentDir(parentDir)
{
    labVerzName = new QLabel(dirs::text::VerzeichnisName, this);
    labVerzName->setGeometry(ui::twipsRect(this, 30, 120, 1485, 255));
    labVerzName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::fitLabel(labVerzName);
    edVerzName = new QLineEdit(this);
    edVerzName->setGeometry(ui::twipsRect(this, 1620, 60, 1545, 315));
    edVerzName->setMaxLength(8);
    labVerzName->setBuddy(edVerzName);
    cmdOk = new QPushButton(dirs::text::Erstellen, this);
    cmdOk->setGeometry(ui::twipsRect(this, 2160, 570, 975, 375));
    cmdCancel = new QPushButton(dirs::text::Abbruch, this);
    cmdCancel->setGeometry(ui::twipsRect(this, 1080, 570, 975, 375));
    // Enter presses "Erstellen", unless the focus is on "Abbruch": a focused
    // button takes Enter itself.
    cmdOk->setDefault(true);

    setTabOrder(edVerzName, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    edVerzName->setFocus();

    connect(cmdOk, &QPushButton::clicked, this, &frmNewDir::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmNewDir::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    MarvoltDialog::keyPressEvent(event);
}

void frmNewDir::cmdOk_Click()
{
    if (const auto error = dirs::VerzeichnisErstellen(m_parentDir, edVerzName->text())) {
        ui::showMessage(this, error->message);
        return;
    }
    accept();
}
