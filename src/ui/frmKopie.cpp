#include "ui/frmKopie.h"

#include "maps/texts.h"
#include "platform/paths.h"
#include "ui/listboxes.h"
#include "ui/windowhelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

frmKopie::frmKopie(const platform::ListedDirectory& sourceDir, const QString& dukeVerz,
                   QWidget* parent)
    : MarvoltDialog(parent, maps::text::HandlerCaption, "mapbox", 3450, 2595),
      m_sourceDir(sourceDir), m_dukeVerz(dukeVerz)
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
    cmdCopy = button(maps::text::Kopieren, 2580, 825);
    cmdMove = button(maps::text::Schieben, 1710, 825);
    cmdCancel = button(maps::text::Abbruch, 30, 765);
    cmdDelete = button(maps::text::Loeschen, 840, 825);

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
        // No default button: Enter presses a focused button, and nothing elsewhere.
        MarvoltDialog::keyPressEvent(event);
        event->accept();
        return;
    default:
        MarvoltDialog::keyPressEvent(event);
    }
}

// Datei is set between construction and exec(), so it is read here, at the first show.
void frmKopie::Form_Load()
{
    // A game directory that cannot be opened leaves the list where it starts.
    (void)Dir1->setPath(platform::cleanDirPath(m_dukeVerz));
    labDatei->setText(m_dukeVerz + Datei +
                      (InArchive ? QStringLiteral("  (%1)").arg(InArchive->archive) : QString()));
}

maps::CopyOutcome::Result frmKopie::KopiereFile()
{
    const maps::CopyOutcome outcome =
        InArchive ? maps::copyMapFromArchive(*InArchive, m_sourceDir, Dir1->listed())
                  : maps::copyMap(Datei, m_sourceDir, Dir1->listed());
    switch (outcome.result) {
    case maps::CopyOutcome::Copied:
        break;
    case maps::CopyOutcome::Exists:
        ui::showMessage(this, maps::text::Exists);
        break;
    case maps::CopyOutcome::Failed:
        ui::showMessage(this, outcome.error.message);
        break;
    }
    return outcome.result;
}

void frmKopie::cmdCopy_Click()
{
    if (KopiereFile() == maps::CopyOutcome::Copied)
        accept();
}

bool frmKopie::refusedInArchive()
{
    if (!InArchive)
        return false;
    ui::showMessage(this, maps::text::ArchiveStays.arg(Datei, InArchive->archive));
    return true;
}

void frmKopie::cmdMove_Click()
{
    if (refusedInArchive())
        return;
    const maps::MoveOutcome outcome = maps::moveMap(Datei, m_sourceDir, Dir1->listed());
    switch (outcome.result) {
    case maps::MoveOutcome::Exists:
        ui::showMessage(this, maps::text::Exists);
        return;
    case maps::MoveOutcome::Failed:
        ui::showMessage(this, outcome.error.message);
        return;
    case maps::MoveOutcome::Moved:
        break;
    }
    // Copied across file systems, but the source could not go: the map is in both places.
    if (outcome.sourceKept)
        ui::showMessage(this, outcome.error.message);
    closeAfterMapLeft();
}

void frmKopie::cmdDelete_Click()
{
    // Silent, as the old program was, while the trash keeps the map for a
    // change of mind. A map that cannot go at all is no success: the reason
    // is shown, the dialog stays open and the map stays in the list (a map
    // that is gone already has left all the same). A map is removed for good
    // only when the user says so. Nothing in an archive is changed.
    if (refusedInArchive())
        return;
    const maps::TrashOutcome outcome = maps::trashMap(Datei, m_sourceDir);
    if (outcome.result == maps::TrashOutcome::Failed &&
        outcome.error.code != platform::err::FileNotFound) {
        ui::showMessage(this, outcome.error.message);
        return;
    }
    if (outcome.result == maps::TrashOutcome::NoTrash) {
        if (!ui::askYesNo(this, maps::text::NoTrash))
            return;
        if (const auto error = maps::removeMap(Datei, m_sourceDir)) {
            ui::showMessage(this, error->message);
            return;
        }
    }
    closeAfterMapLeft();
}

void frmKopie::closeAfterMapLeft()
{
    m_mapGone = true;
    accept();
}
