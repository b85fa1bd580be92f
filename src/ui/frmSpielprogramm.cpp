#include "ui/frmSpielprogramm.h"

#include "launch/portrules.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/profiletext.h"
#include "settings/texts.h"
#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// A port's or DOSBox's name matches in any letter case, as the start reads it;
// a path as it is written.
bool sameChoice(const QString& a, const QString& b)
{
    const bool path = platform::isAbsolutePath(a) || platform::isAbsolutePath(b);
    return a.compare(b, path ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

} // namespace

frmSpielprogramm::frmSpielprogramm(const QString& gameDir, bool network, QWidget* parent)
    : MarvoltDialog(parent, ui::text::Spielprogramm, "dynamite", 4800, 2940), m_network(network),
      m_gameDir(gameDir)
{
    labProgramme = new QLabel(ui::text::ProgrammListe, this);
    labProgramme->setGeometry(ui::twipsRect(this, 120, 90, 4560, 255));
    lstProgramme = new QListWidget(this);
    lstProgramme->setGeometry(ui::twipsRect(this, 120, 375, 4560, 1935));
    labProgramme->setBuddy(lstProgramme);
    cmdDurchsuchen = new QPushButton(ui::text::Durchsuchen, this);
    cmdDurchsuchen->setGeometry(ui::twipsRect(this, 120, 2415, 1455, 405));
    cmdAbbruch = new QPushButton(ui::text::Abbruch, this);
    cmdAbbruch->setGeometry(ui::twipsRect(this, 1695, 2415, 1455, 405));
    cmdOk = new QPushButton(ui::text::OkButton, this);
    cmdOk->setGeometry(ui::twipsRect(this, 3225, 2415, 1455, 405));
    for (QPushButton* button : {cmdDurchsuchen, cmdAbbruch, cmdOk})
        button->setAutoDefault(false);
    cmdOk->setDefault(true);

    // The order the start tries them in; the one stored now highlighted.
    addEntry(ui::text::Automatisch, QString());
    QList<platform::PassedOver> passedOver;
    for (const launch::Engine& engine : launch::availableEngines(gameDir, network, &passedOver))
        addEngine(engine);
    showPassedOver(passedOver);
    const QString stored = launch::storedChoice();
    int current = stored.isEmpty() ? 0 : rowOf(stored);
    if (current < 0) {
        if (platform::isAbsolutePath(stored))
            addEngine(launch::chosenEngine(stored));
        else // a program that is not there now stays chosen until another is
            addEntry(ui::text::NichtGefunden.arg(stored), stored);
        current = lstProgramme->count() - 1;
    }
    lstProgramme->setCurrentRow(current);

    setTabOrder(lstProgramme, cmdDurchsuchen);
    setTabOrder(cmdDurchsuchen, cmdAbbruch);
    setTabOrder(cmdAbbruch, cmdOk);
    lstProgramme->setFocus();

    pickProgram = [this] { return askForProgram(); };
    connect(lstProgramme, &QListWidget::itemDoubleClicked, this, &frmSpielprogramm::cmdOk_Click);
    connect(cmdDurchsuchen, &QPushButton::clicked, this, &frmSpielprogramm::cmdDurchsuchen_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmSpielprogramm::cmdOk_Click);
    connect(cmdAbbruch, &QPushButton::clicked, this, &QDialog::reject);
}

QString frmSpielprogramm::highlightedChoice() const
{
    const int row = lstProgramme->currentRow();
    return row >= 0 && row < m_stored.size() ? m_stored.at(row) : QString();
}

int frmSpielprogramm::rowOf(const QString& choice) const
{
    for (int row = 1; row < m_stored.size(); ++row)
        if (sameChoice(m_stored.at(row), choice))
            return row;
    return -1;
}

void frmSpielprogramm::addEntry(const QString& text, const QString& stored, const QString& tip)
{
    auto* item = new QListWidgetItem(text, lstProgramme);
    item->setToolTip(tip);
    m_stored.append(stored);
}

void frmSpielprogramm::addEngine(const launch::Engine& engine)
{
    QString text = engine.name + QLatin1Char(' ') + launch::originText(engine);
    // With the network switch on, each says whether it plays a network game:
    // the player's own launcher and DOSBox do, a port by its rules.
    if (m_network && engine.kind != launch::EngineKind::Own &&
        engine.kind != launch::EngineKind::DosBox)
        text += launch::playsNetwork(engine) ? ui::text::SpieltImNetzwerk
                                             : ui::text::SpieltNichtImNetzwerk;
    // The player's own program starts before any choice: choosing it is choosing none.
    addEntry(engine.stored.isEmpty() ? ui::text::StartetImmer.arg(text) : text, engine.stored,
             QDir::toNativeSeparators(engine.program.path));
}

QString frmSpielprogramm::askForProgram()
{
    QFileDialog dialog(this, ui::text::ProgrammWaehlen, m_gameDir);
    dialog.setFileMode(QFileDialog::ExistingFile);
#ifdef _WIN32
    dialog.setNameFilter(ui::text::Programme);
#else
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
#endif
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void frmSpielprogramm::showPassedOver(const QList<platform::PassedOver>& passedOver)
{
    if (passedOver.isEmpty())
        return;
    QStringList lines;
    for (const platform::PassedOver& passed : passedOver)
        lines.append(platform::passedOverText(passed));
    // Below the list, as high as the text needs; the window grows by that.
    labUebergangen = new QLabel(lines.join(QStringLiteral("\n")), this);
    labUebergangen->setWordWrap(true);
    labUebergangen->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QRect list = lstProgramme->geometry();
    const int gap = ui::twipsRect(this, 0, 0, 0, 90).height();
    const int height = labUebergangen->heightForWidth(list.width());
    labUebergangen->setGeometry(list.x(), list.bottom() + 1 + gap, list.width(), height);
    for (QPushButton* button : {cmdDurchsuchen, cmdAbbruch, cmdOk})
        button->move(button->x(), button->y() + height + gap);
    setFixedHeight(this->height() + height + gap);
}

void frmSpielprogramm::cmdDurchsuchen_Click()
{
    const QString path = pickProgram ? pickProgram() : QString();
    if (launch::choiceLosesBlanks(path)) {
        ui::showMessage(this, ui::text::PfadMitLeerzeichen.arg(path));
    } else if (!path.isEmpty()) {
        int row = rowOf(path);
        if (row < 0) {
            const launch::Engine engine = launch::chosenEngine(path);
            // Refused now rather than at the start; a warning where others
            // may change it.
            if (engine.program.error) {
                ui::showMessage(
                    this, ui::text::ProgrammAbgelehnt.arg(path, engine.program.error->message));
                lstProgramme->setFocus();
                return;
            }
            addEngine(engine);
            row = lstProgramme->count() - 1;
            if (engine.program.exposed)
                ui::showMessage(this, platform::exposedProgramText(engine.program));
        }
        lstProgramme->setCurrentRow(row);
    }
    // Enter then confirms the entry rather than browsing again.
    lstProgramme->setFocus();
}

void frmSpielprogramm::cmdOk_Click()
{
    if (!launch::storeChoice(highlightedChoice())) {
        // The window stays open: Abbruch leaves the profile as it was.
        ui::showMessage(this,
                        settings::text::CannotSave.arg(
                            platform::userProfilePath(),
                            platform::profileWriteErrorText(platform::lastProfileWriteError())));
        return;
    }
    accept();
}
