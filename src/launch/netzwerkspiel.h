#pragma once

#include <QString>

#include <optional>

// A network game through DOSBox's IPX tunnel: this computer hosts it (DOSBox
// runs the tunnel's server and joins it itself) or joins another computer's
// server. What the player typed is checked here; only an address and a port
// that passed these checks ever reach DOSBox's command line.
namespace launch {

inline constexpr int StandardPort = 21300;
inline constexpr int LowestPort = 1024; // below it a normal user may not open a port
inline constexpr int MaxAddressLength = 253;

struct NetzEingabe;

// A checked choice; made only by pruefeNetzSpiel.
class NetzSpiel {
public:
    bool server() const { return m_server; }
    // Every player, the host too, joins a tunnel server elsewhere ("Über
    // einen Server"): address() is that server's.
    bool ueberServer() const { return m_ueberServer; }
    QString address() const { return m_address; } // empty when hosting
    int port() const { return m_port; }

private:
    friend NetzEingabe pruefeNetzSpiel(bool, const QString&, const QString&);
    friend NetzEingabe pruefeServerSpiel(const QString&, const QString&);
    NetzSpiel(bool server, QString address, int port)
        : m_server(server), m_address(std::move(address)), m_port(port)
    {}
    bool m_server;
    bool m_ueberServer = false;
    QString m_address;
    int m_port;
};

// The typed values, checked: the game, or the German text naming what is
// wrong and the field it is in.
struct NetzEingabe {
    enum class Feld { Keins, Adresse, Port };
    std::optional<NetzSpiel> spiel;
    QString fehler;
    Feld feld = Feld::Keins;
};

// Checks the choice: the port (digits only, LowestPort to 65535) always, the
// server's address only when joining. An address is a host name of letters,
// digits and hyphens in dot-separated labels of at most 63 characters (no
// label beginning or ending with a hyphen, the last not all digits) or a
// dotted IPv4 address of four decimal numbers up to 255; at most
// MaxAddressLength characters, blanks around it ignored. An IPv4 address
// goes on in its plain form (no leading zeros, which the resolver would read
// as octal).
[[nodiscard]] NetzEingabe pruefeNetzSpiel(bool server, const QString& address, const QString& port);
// The same for a game through a tunnel server that every player joins: its
// address and port checked as a join's.
[[nodiscard]] NetzEingabe pruefeServerSpiel(const QString& address, const QString& port);

// DOSBox's command for the tunnel, run before the launcher: the server
// started on the port, or a connection to address and port (also for every
// player of a game through a server elsewhere). Called by its
// full name on Z:, so that a program of the same name in the game directory
// is not run instead.
QString ipxnetCommand(const NetzSpiel& spiel);

// For a game to host, whether its port can be opened here now: the German
// text naming the port when it cannot; nothing when it can or when this
// computer does not host.
[[nodiscard]] std::optional<QString> serverPortFehler(const NetzSpiel& spiel);

} // namespace launch
