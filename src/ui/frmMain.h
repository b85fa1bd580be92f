#pragma once

#include "settings/einstellungen.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class DirListBox;
class DriveListBox;
class FileListBox;
class NetzwerkFrame;

// The main window: directory tree and drive on the left, the maps of the open
// directory on the right, the network settings below, the menu on top.
// The controls are public: the dialogs read and set them directly.
class frmMain : public QMainWindow, private settings::LoadTarget {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load reaction: centre on the screen, read the stored settings, copy
    // the slider's value into the player-count box.
    void Form_Load();

    // Enables or disables both ways into the map handler.
    void setMapHandlerEnabled(bool enabled);

    // The network switch as stored: 0 off, 1 on, 2 grayed.
    int netzwerkValue() const;

    DirListBox* Dir1 = nullptr;
    DriveListBox* Drive1 = nullptr;
    FileListBox* File1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* chkNetzwerk = nullptr;
    QLabel* labAnzahl = nullptr;
    QLineEdit* edAnzahl = nullptr;
    QSlider* sliderAnzahl = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edName = nullptr;
    QPushButton* cmdSpielStarten = nullptr;
    QPushButton* cmdMapHandler = nullptr;

    QAction* menFileHandling = nullptr;
    QAction* menVerzeichnis = nullptr;
    QAction* menDeleteDir = nullptr;
    QAction* menDukeVerz = nullptr;
    QAction* menExit = nullptr;
    QAction* menInfo = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void centreOnScreen();
    void buildMenu();
    void connectReactions();

    NetzwerkFrame* m_netzwerk = nullptr;

    // Reactions.
    void Drive1_Change(const QString& mountPoint);
    void Dir1_Change(const QString& path);
    void File1_Click();
    void Startaktion();
    void menFileHandling_Click();
    void menVerzeichnis_Click();
    void menDeleteDir_Click();
    void menDukeVerz_Click();
    void menInfo_Click();
    void askForGameDirectory();

    // settings::LoadTarget
    void chooseGameDirectory() override;
    std::optional<platform::RunTimeError> setDirectory(const QString& path) override;
    void setPlayerName(const QString& name) override;
    bool setNetzwerk(int value) override;
    void setAnzahlText(const QString& text) override;
};
