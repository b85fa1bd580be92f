#pragma once

#include "settings/einstellungen.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QCheckBox;
class QPushButton;
class DirListBox;
class DriveListBox;
class FileListBox;
class NetzwerkFrame;
class frmSuche;
class MainWindowSize;
namespace collection {
struct MapRow;
} // namespace collection
namespace launch {
struct StartPlan;
struct StartRequest;
} // namespace launch

// The main window: directory tree and drive on the left, the maps of the open
// directory on the right, the network settings below, the menu on top. It
// owns the game directory and hands copies of what a dialog needs to it; the
// dialogs' results are applied here after they close. The controls are its
// own; each carries its name as object name.
class frmMain : public QMainWindow, private settings::LoadTarget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load reaction: centre on the screen, read the stored settings, copy
    // the slider's value into the player-count box.
    void Form_Load();

    // The game directory (DukeVerz): ends in a separator, empty while none is chosen.
    QString dukeVerz() const { return m_dukeVerz; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A size the player has just set is written before the window goes.
    void closeEvent(QCloseEvent* event) override;
    // The start button's tool tip is worked out when it is asked for.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // Lays the controls out for the client area's size: the designed layout,
    // with what the area has beyond the designed size given to Dir1 and File1.
    void placeControls();
    void centreOnScreen();
    void buildMenu();
    void connectReactions();
    // Enables or disables both ways into the map handler.
    void setMapHandlerEnabled(bool enabled);
    // The network switch as stored: 0 off, 1 on, 2 grayed.
    int netzwerkValue() const;

    QString m_dukeVerz;
    std::unique_ptr<MainWindowSize> m_size;

    DirListBox* Dir1 = nullptr;
    DriveListBox* Drive1 = nullptr;
    FileListBox* File1 = nullptr;
    NetzwerkFrame* Frame1 = nullptr;
    QCheckBox* chkNetzwerk = nullptr;
    QPushButton* cmdSpielStarten = nullptr;
    QPushButton* cmdMapHandler = nullptr;

    QAction* menFileHandling = nullptr;
    QAction* menVerzeichnis = nullptr;
    QAction* menDeleteDir = nullptr;
    QAction* menDukeVerz = nullptr;
    QAction* menSpielprogramm = nullptr;
    QAction* menExit = nullptr;
    QAction* menInfo = nullptr;
    QAction* menSuche = nullptr;
    frmSuche* m_suche = nullptr; // made when first opened, then kept

    // Reactions.
    void Drive1_Change(const QString& mountPoint);
    void Dir1_Change(const QString& path);
    void File1_Click();
    // What a start on the current selection asks for.
    launch::StartRequest startRequest() const;
    void Startaktion();
    // False when the start would give the DOS game a map it cannot load and
    // the user chose not to start.
    // A map start with the shareware version asks first; false: nothing starts.
    bool mayStartShareware(const launch::StartPlan& plan);
    bool mayStartOnDos(const launch::StartPlan& plan);
    // A network start through DOSBox asks first how to play: false when the
    // player cancelled; else the choice is stored and goes into `request`.
    bool askNetzSpiel(launch::StartRequest& request, const launch::StartPlan& plan);
    void menFileHandling_Click();
    void menVerzeichnis_Click();
    void menDeleteDir_Click();
    void menDukeVerz_Click();
    void menSpielprogramm_Click();
    void menInfo_Click();
    void menSuche_Click();
    // The search window's map in Dir1 and File1; false (and said) when it is not there.
    bool goToMap(const collection::MapRow& map);
    // The game-directory dialog; a confirmed choice is stored and opened at once.
    void askForGameDirectory();

    // settings::LoadTarget
    QString chooseGameDirectory() override;
    void setDukeVerz(const QString& dukeVerz) override;
    std::optional<platform::RunTimeError> setDirectory(const QString& path,
                                                       platform::NoCaseLookup& lookup) override;
    void setPlayerName(const QString& name) override;
    bool setNetzwerk(int value) override;
    void setAnzahlText(const QString& text) override;
};
