#include "ui/frmKonfig.h"

#include "platform/drives.h"
#include "platform/paths.h"
#include "ui/listboxes.h"
#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// With installations found, the dialog is wider (their names are long) and
// has a band above the directory list for the line and the pick.
constexpr int FoundWidth = 6600;
constexpr int FoundBand = 690;

// A stored directory has at least three characters (a root: C:\).
bool usable(const QString& dukeVerz)
{
    return dukeVerz.size() >= 3;
}

// The pick among the installations found. Its opened list shows the folders
// whole; the list is made only when it first opens, as most openings of the
// dialog never open it.
class FoundPicker : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        view()->setMinimumWidth(view()->sizeHintForColumn(0));
        QComboBox::showPopup();
    }
};
} // namespace

frmKonfig::frmKonfig(const QString& dukeVerz, QWidget* parent)
    : frmKonfig(dukeVerz, install::findInstallations(), parent)
{}

frmKonfig::frmKonfig(const QString& dukeVerz, const QList<install::Installation>& found,
                     QWidget* parent)
    : MarvoltDialog(parent, ui::text::DukeVerzeichnis, "folder", 2760, 2565), m_dukeVerz(dukeVerz),
      m_found(found)
{
    const int width = m_found.isEmpty() ? 2760 : FoundWidth;
    const int band = m_found.isEmpty() ? 0 : FoundBand;
    if (!m_found.isEmpty())
        ui::setFixedClientSize(this, width, 2565 + band);
    Drive1 = new DriveListBox(this);
    Drive1->setGeometry(ui::twipsRect(this, 30, 1710 + band, width - 105, 315));
    Dir1 = new DirListBox(this);
    Dir1->setGeometry(ui::twipsRect(this, 30, 30 + band, width - 105, 1605));
    cmdOk = new QPushButton(ui::text::Uebernehmen, this);
    cmdOk->setGeometry(ui::twipsRect(this, width - 1260, 2100 + band, 1200, 405));
    cmdCancel = new QPushButton(ui::text::Abbruch, this);
    cmdCancel->setGeometry(ui::twipsRect(this, 60, 2100 + band, 1200, 405));
    cmdCancel->setAutoDefault(false);
    cmdOk->setAutoDefault(false);
    cmdOk->setDefault(true);

    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    Drive1->setFocus();

    if (!m_found.isEmpty()) {
        lblGefunden = new QLabel(this);
        lblGefunden->setGeometry(ui::twipsRect(this, 30, 30, width - 105, 255));
        cboGefunden = new FoundPicker(this);
        cboGefunden->setGeometry(ui::twipsRect(this, 30, 315, width - 105, 315));
        cboGefunden->setAccessibleName(ui::text::GefundeneSpiele);
        for (const install::Installation& installation : m_found)
            cboGefunden->addItem(
                ui::text::GefundenEintrag.arg(installation.title(), installation.folder));
        cboGefunden->setCurrentIndex(-1);
        setTabOrder(cboGefunden, Drive1);
        cboGefunden->setFocus(); // Up and Down pick, Enter takes the pick
        connect(cboGefunden, &QComboBox::currentIndexChanged, this,
                &frmKonfig::cboGefunden_Changed);
    }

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
    // The best one, opened in the list; never one in a folder others may
    // change (those come last): with only such ones, the list opens as with
    // nothing found, and they are offered below it.
    if (!m_found.isEmpty() && !usable(m_dukeVerz) && !m_found.first().foreign) {
        cboGefunden->setCurrentIndex(0);
        return;
    }
    (void)Dir1->setPath(m_dukeVerz); // no usable directory: the list's own start
    Drive1->showDriveOf(Dir1->path());
    if (!cboGefunden)
        return;
    const QString current = platform::cleanDirPath(m_dukeVerz);
    for (qsizetype i = 0; i < m_found.size(); ++i)
        if (m_found[i].folder == current)
            cboGefunden->setCurrentIndex(int(i));
    cboGefunden_Changed(cboGefunden->currentIndex());
}

// The pick opens in the list and is named in the line above.
void frmKonfig::cboGefunden_Changed(int index)
{
    if (index < 0 || index >= m_found.size()) {
        lblGefunden->setText(m_found.size() == 1 ? ui::text::Gefunden.arg(m_found.first().title())
                                                 : ui::text::GefundenAnzahl.arg(m_found.size()));
        return;
    }
    lblGefunden->setText(ui::text::Gefunden.arg(m_found[index].title()));
    if (auto error = Dir1->setPath(m_found[index].folder))
        ui::showMessage(this, error->message);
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
