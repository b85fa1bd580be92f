#include "ui/frmKonfig.h"

#include "platform/drives.h"
#include "platform/paths.h"
#include "ui/listboxes.h"
#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QKeyEvent>
#include <QPushButton>

frmKonfig::frmKonfig(const QString& dukeVerz, QWidget* parent)
    : MarvoltDialog(parent, ui::text::DukeVerzeichnis, "folder", 2760, 2565), m_dukeVerz(dukeVerz)
{
    Drive1 = new DriveListBox(this);
    Drive1->setGeometry(ui::twipsRect(this, 30, 1710, 2655, 315));
    Dir1 = new DirListBox(this);
    Dir1->setGeometry(ui::twipsRect(this, 30, 30, 2655, 1605));
    cmdOk = new QPushButton(ui::text::Uebernehmen, this);
    cmdOk->setGeometry(ui::twipsRect(this, 1500, 2100, 1200, 405));
    cmdCancel = new QPushButton(ui::text::Abbruch, this);
    cmdCancel->setGeometry(ui::twipsRect(this, 60, 2100, 1200, 405));
    cmdCancel->setAutoDefault(false);
    cmdOk->setAutoDefault(false);
    cmdOk->setDefault(true);

    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    Drive1->setFocus();

    connect(Drive1, &DriveListBox::driveChanged, this, [this](const QString& mountPoint) {
        if (auto error = Dir1->setPath(platform::currentDirectoryOf(mountPoint)))
            if (auto rootError = Dir1->setPath(mountPoint))
                ui::showMessage(this, rootError->message);
    });
    connect(Dir1, &DirListBox::pathChanged, Drive1, &DriveListBox::showDriveOf);
    connect(cmdOk, &QPushButton::clicked, this, &frmKonfig::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmKonfig::Form_Load()
{
    (void)Dir1->setPath(m_dukeVerz); // no usable directory: the list's own start
    Drive1->showDriveOf(Dir1->path());
}

void frmKonfig::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Esc does nothing here
        return;
    }
    MarvoltDialog::keyPressEvent(event);
}

void frmKonfig::cmdOk_Click()
{
    m_chosen = platform::withTrailingSeparator(Dir1->path());
    accept();
}
