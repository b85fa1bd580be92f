#include "ui/frmMain.h"

#include "dirs/verzeichnis.h"
#include "index/indexedmaps.h"
#include "index/mapindex.h"
#include "index/startrecorder.h"
#include "index/texts.h"
#include "launch/archivestart.h"
#include "launch/dosboxstart.h"
#include "launch/mapshare.h"
#include "launch/portrules.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "launch/texts.h"
#include "maps/mapinfo.h"
#include "maps/texts.h"
#include "platform/drives.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "ui/frameplacement.h"
#include "ui/frmAbout.h"
#include "ui/frmKonfig.h"
#include "ui/frmKopie.h"
#include "ui/frmNetzwerk.h"
#include "ui/frmNewDir.h"
#include "ui/frmSpielprogramm.h"
#include "ui/frmSuche.h"
#include "ui/listboxes.h"
#include "ui/mainwindowsize.h"
#include "ui/netzwerkframe.h"
#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolTip>

#include <algorithm>

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(ui::text::ProgramName);
    setWindowIcon(ui::windowIcon("dynamite"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(ui::windowFont());
    buildControls();
    buildMenu();
    connectReactions();
    collection::recordStarts(); // every start goes into the list of recently played maps
    m_size = std::make_unique<MainWindowSize>(this);
    // Centred again once the window system has told the frame.
    new ui::FramePlacement(this, [this] {
        m_size->fitFrame();
        centreOnScreen();
    });
}

void frmMain::centreOnScreen()
{
    if (const QScreen* screen = this->screen())
        ui::centreIn(this, screen->geometry());
}

frmMain::~frmMain() = default;

void frmMain::closeEvent(QCloseEvent* event)
{
    m_size->closing();
    QMainWindow::closeEvent(event);
}

void frmMain::buildControls()
{
    auto* client = new QWidget(this);
    client->setMinimumSize(ui::twips(this, 4365), ui::twips(this, 4620));
    client->resize(client->minimumSize());
    setCentralWidget(client);

    // The map list takes its maps from Dir1's passes, the first one included.
    Dir1 = new DirListBox(client, true);
    Drive1 = new DriveListBox(client);
    File1 = new FileListBox(client);
    File1->setPath(Dir1->listed(), Dir1->takeMaps());

    Frame1 = new NetzwerkFrame(client);

    // The switch belongs to the window: it lies over the frame's upper part
    // and stays visible when the frame is hidden.
    chkNetzwerk = new NetzwerkCheckBox(ui::text::Netzwerk, client);
    chkNetzwerk->setCheckState(Qt::Checked);
    chkNetzwerk->raise();

    cmdSpielStarten = new QPushButton(ui::text::SpielStarten, client);
    cmdSpielStarten->setDefault(true);
    cmdSpielStarten->installEventFilter(this);
    cmdMapHandler = new QPushButton(ui::text::MapHandler, client);
    cmdMapHandler->setEnabled(false);
    placeControls();
    client->installEventFilter(this); // laid out anew at every resize

    // Names for finding the controls from outside (tests, accessibility).
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{Dir1, "Dir1"},
                                {Drive1, "Drive1"},
                                {File1, "File1"},
                                {Frame1, "Frame1"}, // names its own controls
                                {chkNetzwerk, "chkNetzwerk"},
                                {cmdSpielStarten, "cmdSpielStarten"},
                                {cmdMapHandler, "cmdMapHandler"}})
        widget->setObjectName(QLatin1String(name));

    // Tab order as the layout was designed.
    const QList<QWidget*> order{Dir1,           Drive1,           File1,
                                chkNetzwerk,    Frame1->edAnzahl, Frame1->sliderAnzahl,
                                Frame1->edName, cmdSpielStarten,  cmdMapHandler};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    Dir1->setFocus();
}

void frmMain::placeControls()
{
    const QWidget* client = centralWidget();
    const int wider = std::max(0, client->width() - ui::twips(this, 4365));
    const int taller = std::max(0, client->height() - ui::twips(this, 4620));
    // The map list takes the larger share: its rows carry an archive's name
    // beside the map's, and a map is what the player picks.
    const int toMaps = wider * 3 / 5;
    const int toDirs = wider - toMaps;
    Dir1->setGeometry(ui::twipsRect(this, 90, 0, 2655, 2280).adjusted(0, 0, toDirs, taller));
    File1->setGeometry(
        ui::twipsRect(this, 2820, 0, 1455, 3570).adjusted(toDirs, 0, wider, taller));
    // The rest keeps its size, at the bottom; the buttons under the map list's right edge.
    const QPoint down(0, taller), downRight(wider, taller);
    Drive1->setGeometry(ui::twipsRect(this, 90, 2430, 2655, 315).translated(down));
    Frame1->setGeometry(ui::twipsRect(this, 60, 2910, 2685, 1665).translated(down));
    chkNetzwerk->setGeometry(ui::twipsRect(this, 180, 3210, 1755, 225).translated(down));
    cmdSpielStarten->setGeometry(ui::twipsRect(this, 2820, 4170, 1455, 405).translated(downRight));
    cmdMapHandler->setGeometry(ui::twipsRect(this, 2820, 3810, 1455, 285).translated(downRight));
}

void frmMain::buildMenu()
{
    QMenu* menDatei = menuBar()->addMenu(ui::text::MenuDatei);
    menFileHandling = menDatei->addAction(ui::text::MenuFileHandling);
    menFileHandling->setEnabled(false);
    menDatei->addSeparator();
    menVerzeichnis = menDatei->addAction(ui::text::MenuVerzeichnis);
    menDeleteDir = menDatei->addAction(ui::text::MenuDeleteDir);
    menDatei->addSeparator();
    menDukeVerz = menDatei->addAction(ui::text::MenuDukeVerz);
    menSpielprogramm = menDatei->addAction(ui::text::MenuSpielprogramm);
    menDatei->addSeparator();
    menExit = menDatei->addAction(ui::text::MenuExit);
    // After the last item, so that none of the others moves.
    menSuche = menDatei->addAction(frmSuche::menuText());
    menSuche->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    menInfo = menuBar()->addAction(ui::text::MenuInfo);
    for (auto [action, name] :
         {std::pair<QAction*, const char*>{menFileHandling, "menFileHandling"},
          {menVerzeichnis, "menVerzeichnis"},
          {menDeleteDir, "menDeleteDir"},
          {menDukeVerz, "menDukeVerz"},
          {menSpielprogramm, "menSpielprogramm"},
          {menExit, "menExit"},
          {menInfo, "menInfo"},
          {menSuche, "menSuche"}})
        action->setObjectName(QLatin1String(name));
}

void frmMain::connectReactions()
{
    connect(Drive1, &DriveListBox::driveChanged, this, &frmMain::Drive1_Change);
    connect(Dir1, &DirListBox::pathChanged, this, &frmMain::Dir1_Change);
    connect(File1, &FileListBox::listClicked, this, &frmMain::File1_Click);
    connect(File1, &QAbstractItemView::doubleClicked, this, &frmMain::Startaktion);
    connect(cmdSpielStarten, &QPushButton::clicked, this, &frmMain::Startaktion);
    connect(cmdMapHandler, &QPushButton::clicked, this, &frmMain::menFileHandling_Click);
    connect(chkNetzwerk, &QCheckBox::stateChanged, this, [this] {
        const int value = netzwerkValue();
        Frame1->setVisible(value != 0);
        if (const settings::WriteReport report = settings::writeNetzwerk(value))
            ui::showMessage(this, *report);
    });
    connect(Frame1, &NetzwerkFrame::playerNameChanged, this, [this](const QString& name) {
        if (const settings::WriteReport report = settings::writePlayerName(m_dukeVerz, name))
            ui::showMessage(Frame1, *report);
    });
    connect(menFileHandling, &QAction::triggered, this, &frmMain::menFileHandling_Click);
    connect(menVerzeichnis, &QAction::triggered, this, &frmMain::menVerzeichnis_Click);
    connect(menDeleteDir, &QAction::triggered, this, &frmMain::menDeleteDir_Click);
    connect(menDukeVerz, &QAction::triggered, this, &frmMain::menDukeVerz_Click);
    connect(menSpielprogramm, &QAction::triggered, this, &frmMain::menSpielprogramm_Click);
    connect(menInfo, &QAction::triggered, this, &frmMain::menInfo_Click);
    connect(menSuche, &QAction::triggered, this, &frmMain::menSuche_Click);
    connect(menExit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

void frmMain::Form_Load()
{
    m_size->applyStored();
    centreOnScreen(); // with the frame as far as it is known before the first show
    settings::LadeEinstellungen(*this);
    Frame1->edAnzahl->setText(QString::number(Frame1->sliderAnzahl->value()));
}

void frmMain::setMapHandlerEnabled(bool enabled)
{
    menFileHandling->setEnabled(enabled);
    cmdMapHandler->setEnabled(enabled);
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button, else the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QPushButton* target = focused && isAncestorOf(focused) ? focused : cmdSpielStarten;
        if (target->isEnabled())
            target->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        placeControls();
        m_size->clientResized();
        return false;
    }
    if (watched == cmdSpielStarten && event->type() == QEvent::ToolTip) {
        // What a start would run now: the game directory, the network switch
        // and the stored choice as they are at this moment.
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(),
                           launch::describePlan(launch::planStart(startRequest())),
                           cmdSpielStarten);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- reactions ----------------------------------------------------------------

void frmMain::Drive1_Change(const QString& mountPoint)
{
    if (auto error = Dir1->setPath(platform::currentDirectoryOf(mountPoint))) {
        // That directory is gone: open the volume's root instead.
        if (auto rootError = Dir1->setPath(mountPoint))
            ui::showMessage(this, rootError->message);
    }
}

void frmMain::Dir1_Change(const QString& path)
{
    File1->setPath(Dir1->listed(), Dir1->takeMaps());
    Drive1->showDriveOf(path);
    setMapHandlerEnabled(false);
}

void frmMain::File1_Click()
{
    setMapHandlerEnabled(File1->count() > 0);
}

launch::StartRequest frmMain::startRequest() const
{
    launch::StartRequest request;
    request.dukeVerz = m_dukeVerz;
    request.netzwerk = netzwerkValue();
    request.anzahlText = Frame1->edAnzahl->text();
    request.dirPath = Dir1->path();
    request.fileName = File1->fileName();
    request.archiveMap = File1->archiveMap();
    request.playerName = Frame1->edName->text();
    return request;
}

void frmMain::Startaktion()
{
    launch::StartRequest request = startRequest();
    // Worked out once; the questions and the start all go by it.
    const launch::StartPlan plan = launch::planStart(request);
    // A join plays the host's map: the questions on the selected one are moot.
    if (!mayStartShareware(plan) || !askNetzSpiel(request, plan) ||
        (!request.joinedMap && !mayStartOnDos(plan)))
        return;
    if (const std::optional<QString> message = launch::Startaktion(request, plan))
        ui::showMessage(this, *message);
}

bool frmMain::mayStartShareware(const launch::StartPlan& plan)
{
    return !plan.sharewareMap || ui::askYesNo(this, launch::text::SharewareKarte.arg(plan.mapName()));
}

bool frmMain::mayStartOnDos(const launch::StartPlan& plan)
{
    // Only a map known to be of a later engine is asked about; a source port
    // or the user's own script loads those, so only the DOSBox start asks.
    if (!plan.throughDosBox())
        return true;
    if (const launch::ArchivedMap* archived = plan.archived()) {
        // The DOS game reads a CON, art or sounds only from the game
        // directory, where Marvolt writes nothing: it gets the map alone.
        const QStringList extras = launch::archiveExtras(*archived);
        if (!extras.isEmpty() &&
            !ui::askYesNo(this, launch::text::ArchivBringtDateien.arg(
                                    archived->name, platform::splitPath(archived->archive).name,
                                    extras.join(QStringLiteral(", ")))))
            return false;
    }
    const auto info = launch::plannedMapInfo(plan);
    if (!info || info->fitsDos)
        return true;
    return ui::askYesNo(
        this, launch::text::LaterEngine.arg(plan.mapName(), QString::number(info->version)));
}

bool frmMain::askNetzSpiel(launch::StartRequest& request, const launch::StartPlan& plan)
{
    const bool throughPort = std::holds_alternative<launch::route::Port>(plan.route) &&
                             plan.engine() && launch::playsNetwork(*plan.engine());
    if (!plan.network() || (!plan.throughDosBox() && !throughPort))
        return true; // the player's own launcher, or no network: nothing to ask
    frmNetzwerk dialog(settings::readNetzEinstellungen(), platform::ownIPv4Addresses(), this,
                       throughPort ? frmNetzwerk::Art::Quellport : frmNetzwerk::Art::Tunnel);
    // A join plays the host's map: the window asks the host for it first.
    transfer::FetchRequest check;
    check.engine = launch::engineId(*plan.engine());
    check.edition = launch::gameEdition(plan.gameDir).value_or(0);
    check.acceptable = plan.throughDosBox() ? &launch::isPlainHostPath : nullptr;
    dialog.setKartenpruefung(check, std::make_unique<collection::IndexedMaps>(
                                        collection::IndexedMaps::defaultIndexFile(), plan.gameDir));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.netzSpiel = dialog.netzSpiel();
    request.joinedMap = dialog.joinedMap();
    if (const settings::WriteReport report = settings::writeNetzEinstellungen(dialog.eingabe()))
        ui::showMessage(this, *report);
    return true;
}

void frmMain::menFileHandling_Click()
{
    frmKopie dialog(File1->listed(), m_dukeVerz, this);
    dialog.Datei = File1->fileName();
    dialog.InArchive = File1->archiveMap();
    dialog.exec();
    if (dialog.mapGone()) {
        File1->refresh();
        setMapHandlerEnabled(false); // the selected map is gone
    }
}

void frmMain::menVerzeichnis_Click()
{
    frmNewDir dialog(Dir1->path(), this);
    if (dialog.exec() == QDialog::Accepted)
        Dir1->refresh(); // show the new directory at once
}

void frmMain::menDeleteDir_Click()
{
    const dirs::RemovalResult result = dirs::VerzeichnisEntfernen(m_dukeVerz, Dir1->path());
    // Opening reads the directory anew, also when unchanged; a game directory
    // that cannot be opened leaves the list where it was.
    if (result.kind == dirs::RemovalResult::Removed)
        (void)Dir1->setPath(m_dukeVerz);
    if (!result.message.isEmpty())
        ui::showMessage(this, result.message);
}

void frmMain::menDukeVerz_Click()
{
    askForGameDirectory();
}

void frmMain::menSpielprogramm_Click()
{
    const launch::StartRequest request = startRequest();
    frmSpielprogramm dialog(launch::planStart(request).gameDir, request.netzwerk != 0, this);
    dialog.exec(); // stored by the window itself; the next start reads it
}

void frmMain::menInfo_Click()
{
    frmAbout dialog(this);
    dialog.exec();
}

void frmMain::menSuche_Click()
{
    if (!m_suche) {
        m_suche = new frmSuche(this);
        connect(m_suche, &frmSuche::goToMap, this, &frmMain::goToMap);
        connect(m_suche, &frmSuche::startMap, this, [this](const collection::MapRow& map) {
            if (goToMap(map))
                Startaktion();
        });
        connect(m_suche, &frmSuche::handleMap, this, [this](const collection::MapRow& map) {
            if (!goToMap(map))
                return;
            menFileHandling_Click();
            m_suche->updateIndex(); // a copy moved or deleted
        });
    }
    m_suche->setGameDir(m_dukeVerz);
    m_suche->show();
    m_suche->raise();
    m_suche->activateWindow();
}

bool frmMain::goToMap(const collection::MapRow& map)
{
    if (const auto error = Dir1->setPath(map.folder)) {
        ui::showMessage(this, error->message);
        return false;
    }
    if (!File1->selectMap(map.file, map.entry)) {
        ui::showMessage(this, collection::text::KarteFehlt.arg(map.name));
        if (m_suche)
            m_suche->updateIndex();
        return false;
    }
    setMapHandlerEnabled(true);
    return true;
}

// The game-directory dialog; a confirmed choice is stored at once and opened here.
void frmMain::askForGameDirectory()
{
    frmKonfig dialog(m_dukeVerz, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_dukeVerz = dialog.chosenDukeVerz();
    if (const settings::WriteReport report = settings::writeDukeDir(m_dukeVerz))
        ui::showMessage(this, *report);
    (void)Dir1->setPath(m_dukeVerz);
}

// --- the start-up load's way into the controls ----------------------------------

QString frmMain::chooseGameDirectory()
{
    askForGameDirectory();
    return m_dukeVerz;
}

void frmMain::setDukeVerz(const QString& dukeVerz)
{
    m_dukeVerz = dukeVerz;
}

std::optional<platform::RunTimeError> frmMain::setDirectory(const QString& path,
                                                            platform::NoCaseLookup& lookup)
{
    return Dir1->setPath(path, &lookup);
}

void frmMain::setPlayerName(const QString& name)
{
    Frame1->edName->setText(name);
}

// The switch's stored values: 0 off, 1 on, 2 grayed.
int frmMain::netzwerkValue() const
{
    switch (chkNetzwerk->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    }
    return 0;
}

bool frmMain::setNetzwerk(int value)
{
    static constexpr Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    if (value < 0 || value > 2)
        return false;
    chkNetzwerk->setCheckState(states[value]);
    return true;
}

void frmMain::setAnzahlText(const QString& text)
{
    Frame1->assignAnzahl(text);
}
