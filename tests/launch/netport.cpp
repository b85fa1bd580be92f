// The port stand-ins' network game (launch/portstandin.h): reads the network
// words of a port's command line by that port's rules and plays the first
// exchange of its game over UDP, so that a wrong port or address fails.
//
//   netport FLAVOUR exchange|parse RECORD ARGS...
//
// FLAVOUR "mmulti" (netduke32, jfduke3d): what follows -net is the network's
// (jfbuild's mmulti.c): /n0:N, -n0:N or -nm:N hosts N players, /n0 or -nm
// joins, /pP or -pP the port (default 23513), any other word the master's
// HOST[:PORT]; -name before -net. FLAVOUR "enet" (eduke32): -server,
// -port P, -connect HOST:PORT and -name NAME anywhere.
// With "exchange", the host waits for one datagram and answers it; the
// joiner sends until answered ("parse" only reads the words). RECORD gets "role=… players=… port=… address=… name=…" and
// "exchange=answered|received|timeout|bad: why".
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Parsed {
    std::string role, address, name, bad;
    int players = 0;
    int port = 23513;
};

Parsed parseMmulti(const std::vector<std::string>& args)
{
    Parsed p;
    bool net = false;
    const std::regex host("[/-]n(0|m):([0-9]{1,2})"), join("[/-]n(0|m)"), port("[/-]p([0-9]+)");
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::smatch m;
        if (!net) {
            if (a == "-net")
                net = true;
            else if (a == "-name" && i + 1 < args.size())
                p.name = args[++i];
            continue;
        }
        if (std::regex_match(a, m, host)) {
            p.role = "host";
            p.players = std::stoi(m[2]);
        } else if (std::regex_match(a, join)) {
            p.role = "join";
        } else if (std::regex_match(a, m, port)) {
            p.port = std::stoi(m[1]);
        } else if (!a.empty() && (a[0] == '-' || a[0] == '/')) {
            p.bad = "an option among the network words: " + a;
        } else {
            // Every other word is a player's address, as mmulti.c reads it.
            if (!p.address.empty())
                p.bad = "a second address: " + a;
            p.address = a;
        }
    }
    if (!net)
        p.bad = "no -net";
    if (!p.address.empty() && p.role != "join")
        p.bad = "an address while hosting: " + p.address;
    return p;
}

Parsed parseEnet(const std::vector<std::string>& args)
{
    Parsed p;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "-server")
            p.role = "host";
        else if (a == "-port" && more)
            p.port = std::stoi(args[++i]);
        else if (a == "-connect" && more) {
            p.role = "join";
            p.address = args[++i];
        } else if (a == "-name" && more)
            p.name = args[++i];
        else if (a == "-net")
            p.bad = "-net: eduke32 quits on it";
    }
    return p;
}

bool resolve(std::string address, int defaultPort, sockaddr_in& out)
{
    int port = defaultPort;
    if (const auto colon = address.find(':'); colon != std::string::npos) {
        port = std::stoi(address.substr(colon + 1));
        address.resize(colon);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    out = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    out.sin_port = htons(uint16_t(port));
    freeaddrinfo(found);
    return true;
}

std::string exchange(const Parsed& p)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return "bad: no socket";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    char buffer[64];
    std::string result = "timeout";
    if (p.role == "host") {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_ANY);
        own.sin_port = htons(uint16_t(p.port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
            close(fd);
            return "bad: port in use";
        }
        pollfd poller{fd, POLLIN, 0};
        if (poll(&poller, 1, 15000) == 1) {
            sockaddr_in peer{};
            socklen_t size = sizeof peer;
            const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&peer), &size);
            if (got > 0) {
                sendto(fd, "welcome", 7, 0, reinterpret_cast<sockaddr*>(&peer), size);
                result = "received";
            }
        }
    } else if (p.role == "join") {
        sockaddr_in master{};
        if (!resolve(p.address, 23513, master)) {
            close(fd);
            return "bad: unresolved " + p.address;
        }
        while (std::chrono::steady_clock::now() < deadline) {
            sendto(fd, "hello", 5, 0, reinterpret_cast<sockaddr*>(&master), sizeof master);
            pollfd poller{fd, POLLIN, 0};
            if (poll(&poller, 1, 200) == 1 && recv(fd, buffer, sizeof buffer, 0) > 0) {
                result = "answered";
                break;
            }
        }
    } else {
        result = "bad: neither hosting nor joining";
    }
    close(fd);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string flavour = argv[1];
    const bool play = std::string(argv[2]) == "exchange";
    const std::vector<std::string> args(argv + 4, argv + argc);
    Parsed p = flavour == "enet" ? parseEnet(args) : parseMmulti(args);
    const std::string done = !p.bad.empty() ? "bad: " + p.bad : play ? exchange(p) : "skipped";
    std::ofstream record(argv[3], std::ios::binary);
    record << "role=" << p.role << " players=" << p.players << " port=" << p.port
           << " address=" << p.address << " name=" << p.name << "\nexchange=" << done << "\n";
    return 0;
}
