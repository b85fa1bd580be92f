#pragma once

#include "launch/engines.h"
#include "ui/marvoltdialog.h"

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// "Spielprogramm": which program a start runs. The list holds "Automatisch",
// then every program that could start a game in `gameDir` now, in the order
// they are tried, then a stored program chosen by its path; the stored choice
// is highlighted. "OK" stores the highlighted entry and closes the window as
// accepted; "Abbruch" and Esc change nothing.
class frmSpielprogramm : public MarvoltDialog {
    Q_OBJECT
public:
    // `gameDir`: the game directory, clean (empty when there is none);
    // `network`: the network switch is on.
    frmSpielprogramm(const QString& gameDir, bool network, QWidget* parent = nullptr);

    // Asks for a program file by its path; empty when none was picked. A file
    // dialog unless replaced.
    std::function<QString()> pickProgram;

    // What OK would store for the highlighted entry.
    QString highlightedChoice() const;

    QLabel* labProgramme = nullptr;
    // What the trust rule passed over in the game directory; none when nothing was.
    QLabel* labUebergangen = nullptr;
    QListWidget* lstProgramme = nullptr;
    QPushButton* cmdDurchsuchen = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdAbbruch = nullptr;

private:
    // The first entry past Automatisch that stores `choice`; -1 for none.
    int rowOf(const QString& choice) const;
    void addEntry(const QString& text, const QString& stored, const QString& tip = {});
    void addEngine(const launch::Engine& engine);
    bool m_network = false;
    QString askForProgram();
    void showPassedOver(const QList<platform::PassedOver>& passedOver);
    void cmdDurchsuchen_Click();
    void cmdOk_Click();

    QString m_gameDir;
    QStringList m_stored; // per row: what OK stores
};
