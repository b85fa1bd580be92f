#pragma once

#include "launch/netzwerkspiel.h"
#include "settings/einstellungen.h"
#include "ui/marvoltdialog.h"

#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Netzwerkspiel": before a network start, host the game here (showing this
// computer's addresses to read out to the others) or join a server, on a
// port every player shares. The port offered is the one stored for the kind
// of game that will run (DOSBox's IPX tunnel, or a source port), each kind
// remembering the player's own. Filled from the stored choice; the
// dialog is accepted only with a choice that passed the checks, which the
// caller then stores and starts with. Cancelled, it has changed nothing.
class frmNetzwerk : public MarvoltDialog {
    Q_OBJECT
public:
    enum class Art { Tunnel, Quellport };
    frmNetzwerk(const settings::NetzEinstellungen& stored, const QStringList& ownAddresses,
                QWidget* parent = nullptr, Art art = Art::Tunnel);

    // After an accepted exec(): the checked game, and the choice as typed.
    std::optional<launch::NetzSpiel> netzSpiel() const { return m_spiel; }
    settings::NetzEinstellungen eingabe() const;

    QRadioButton* optEroeffnen = nullptr;
    QLabel* labAdressen = nullptr;
    QLineEdit* edAdressen = nullptr;
    QRadioButton* optBeitreten = nullptr;
    QLabel* labAdresse = nullptr;
    QLineEdit* edAdresse = nullptr;
    QLabel* labPort = nullptr;
    QLineEdit* edPort = nullptr;
    QPushButton* cmdStarten = nullptr;
    QPushButton* cmdAbbruch = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdStarten_Click();

    std::optional<launch::NetzSpiel> m_spiel;
    settings::NetzEinstellungen m_stored;
    Art m_art;
};
