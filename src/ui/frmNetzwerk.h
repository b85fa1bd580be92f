#pragma once

#include "launch/netzwerkspiel.h"
#include "launch/startplan.h"
#include "transfer/localmaps.h"
#include "transfer/mapfetch.h"
#include "settings/einstellungen.h"
#include "ui/marvoltdialog.h"

#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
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

    // For a join, the host's map is checked before the window closes: asked
    // for with `request` (host and port are filled in from the choice),
    // looked for among `local`, fetched with a progress bar. The window says
    // which map the host chose, its size and whether it is here already; a
    // host that differs in edition or engine gets its German message and
    // the window stays; an unreachable one is asked about
    // (transfer::text::JoinUnchecked). Without this, a join starts unchecked.
    void setKartenpruefung(const transfer::FetchRequest& request,
                           std::unique_ptr<transfer::LocalMaps> local);
    // After an accepted join with the check: the host's map, found or
    // fetched; null when the player chose to join unchecked.
    std::shared_ptr<launch::FetchedMap> joinedMap() const { return m_joined; }

    // After an accepted exec(): the checked game, and the choice as typed.
    std::optional<launch::NetzSpiel> netzSpiel() const { return m_spiel; }
    settings::NetzEinstellungen eingabe() const;

    QRadioButton* optEroeffnen = nullptr;
    QLabel* labAdressen = nullptr;
    QLineEdit* edAdressen = nullptr;
    QRadioButton* optBeitreten = nullptr;
    QRadioButton* optUeberServer = nullptr; // the DOS game only
    QLabel* labAdresse = nullptr;
    QLineEdit* edAdresse = nullptr;
    QLabel* labPort = nullptr;
    QLineEdit* edPort = nullptr;
    QLabel* labKarte = nullptr;
    QProgressBar* barKarte = nullptr;
    QPushButton* cmdStarten = nullptr;
    QPushButton* cmdAbbruch = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdStarten_Click();
    void checkHostsMap(const launch::NetzSpiel& spiel);
    void fetchFinished();

    std::optional<launch::NetzSpiel> m_spiel;
    settings::NetzEinstellungen m_stored;
    std::optional<transfer::FetchRequest> m_check;
    std::unique_ptr<transfer::LocalMaps> m_local;
    std::unique_ptr<transfer::MapFetch> m_fetch;
    std::shared_ptr<launch::FetchedMap> m_joined;
    Art m_art;
};
