#include "ui/frmKopie.h"

#include "maps/mapcopy.h"
#include "platform/paths.h"
#include "settings/einstellungen.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"
#include "ui/windowhelpers.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
const QString ExistsText = QStringLiteral("Die Datei besteht bereits im angegebenen Verzeichnis!");
}

frmKopie::frmKopie(frmMain& main, QWidget* parent)
    : MarvoltDialog(main, parent, QStringLiteral("MAP - HANDLER"), "mapbox", 3450, 2595)
{
    Dir1 = new DirListBox(this);
    Dir1->setGeometry(ui::twipsRect(this, 30, 300, 3375, 1830));

    auto button = [this](const QString& caption, int left, int width) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(ui::twipsRect(this, left, 2190, width, 375));
        // No default button: Enter presses none of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    cmdCopy = button(QStringLiteral("&Kopieren"), 2580, 825);
    cmdMove = button(QStringLiteral("&Schieben"), 1710, 825);
    cmdCancel = button(QStringLiteral("&Abbruch"), 30, 765);
    cmdDelete = button(QStringLiteral("&Löschen"), 840, 825);

    labDatei = new QLabel(this);
    labDatei->setGeometry(ui::twipsRect(this, 30, 60, 3375, 195));
    labDatei->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labDatei->setTextFormat(Qt::PlainText);

    setTabOrder(Dir1, cmdCopy);
    setTabOrder(cmdCopy, cmdMove);
    setTabOrder(cmdMove, cmdCancel);
    setTabOrder(cmdCancel, cmdDelete);
    Dir1->setFocus();

    connect(cmdCopy, &QPushButton::clicked, this, &frmKopie::cmdCopy_Click);
    connect(cmdMove, &QPushButton::clicked, this, &frmKopie::cmdMove_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmKopie::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmKopie::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cmdCancel->click();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept(); // no default button
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Datei is set between construction and exec(), so it is read here, at the first show.
void frmKopie::Form_Load()
{
    // A game directory that cannot be opened leaves the list where it starts.
    (void)Dir1->setPath(platform::cleanDirPath(settings::DukeVerz));
    labDatei->setText(settings::DukeVerz + Datei);
}

std::optional<bool> frmKopie::KopiereFile()
{
    const maps::CopyOutcome outcome = maps::copyMap(Datei, m_main.Dir1->path(), Dir1->path());
    switch (outcome.result) {
    case maps::CopyOutcome::Copied:
        return true;
    case maps::CopyOutcome::Exists:
        ui::showMessage(this, ExistsText);
        return false;
    case maps::CopyOutcome::Failed:
        break;
    }
    ui::showMessage(this, outcome.error.message);
    return std::nullopt;
}

void frmKopie::cmdCopy_Click()
{
    if (KopiereFile() == true)
        accept();
}

void frmKopie::cmdMove_Click()
{
    if (KopiereFile() != true)
        return;
    // The copy is on disk; a failed removal leaves the map in both places.
    if (const auto error = maps::removeMap(sourcePath()))
        ui::showMessage(this, error->message);
    mapGone();
}

void frmKopie::cmdDelete_Click()
{
    // Silent, as the old program was; the trash keeps the map for a change of mind.
    maps::trashMap(sourcePath());
    mapGone();
}

QString frmKopie::sourcePath() const
{
    return platform::joinPath(m_main.Dir1->path(), Datei);
}

void frmKopie::mapGone()
{
    m_main.File1->refresh();
    m_main.setMapHandlerEnabled(false);
    accept();
}
