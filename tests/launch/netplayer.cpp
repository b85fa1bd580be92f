// One player of a network game as Marvolt's core plays it, without windows,
// in a process of its own (with the home the caller gives it):
//
//   netplayer host GAMEDIR DIRPATH FILE [ARCHIVE ENTRY] UDPPORT
//       starts the game hosted on the map, prints "hosting", and runs until
//       the game has ended and the map is no longer offered.
//   netplayer join GAMEDIR UDPPORT
//       asks 127.0.0.1 for the host's map, finds it among the player's own
//       (the collection's index beside the home's data, the game directory)
//       or fetches it, prints "fetched N" (the bytes fetched), and starts the
//       game joined on it.
// Exits 0 when all went well, else prints the message and exits 1.
#include "index/indexedmaps.h"
#include "launch/mapshare.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "transfer/protocol.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::printf("failed: %s\n", qPrintable(message));
    return 1;
}

launch::StartRequest request(const QString& gameDir, const QString& dirPath,
                             const QString& file, bool hosting, const QString& udp)
{
    launch::StartRequest r{gameDir + u'/', 1, QStringLiteral("2"), dirPath, file};
    r.playerName = hosting ? QStringLiteral("Gastgeber") : QStringLiteral("Gast");
    r.netzSpiel = launch::pruefeNetzSpiel(hosting, QStringLiteral("127.0.0.1"), udp).spiel;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (args.size() >= 6 && args.at(1) == u"host") {
        launch::StartRequest host =
            request(args.at(2), args.at(3), args.at(4), true, args.constLast());
        if (args.size() == 8)
            host.archiveMap = maps::ArchiveMap{args.at(5), args.at(6), 0};
        if (std::optional<QString> message = launch::Startaktion(host))
            return fail(*message);
        std::printf("hosting\n");
        std::fflush(stdout); // a pipe buffers it whole otherwise
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &app, [&app] {
            if (launch::gamesWatched() == 0)
                app.quit();
        });
        check.start(200);
        return app.exec();
    }
    if (args.size() == 4 && args.at(1) == u"join") {
        launch::StartRequest join = request(args.at(2), args.at(2), {}, false, args.at(3));
        const launch::StartPlan plan = launch::planStart(join);
        if (!plan.engine())
            return fail(QStringLiteral("no engine"));
        transfer::FetchRequest asked{QStringLiteral("127.0.0.1"),
                                     transfer::manifestPortFor(args.at(3).toInt()),
                                     launch::engineId(*plan.engine()),
                                     launch::gameEdition(plan.gameDir).value_or(0), nullptr};
        collection::IndexedMaps local(collection::IndexedMaps::defaultIndexFile(), plan.gameDir);
        transfer::MapFetch fetch(asked, local);
        QSignalSpy done(&fetch, &transfer::MapFetch::finished);
        fetch.start();
        if (!done.wait(20000) || fetch.outcome() != transfer::MapFetch::Outcome::Ready)
            return fail(fetch.message());
        std::printf("fetched %lld\n", static_cast<long long>(fetch.bytesToFetch()));
        QString why;
        std::optional<launch::FetchedMap> map = launch::fetchedMap(fetch, &why);
        if (!map)
            return fail(why);
        join.joinedMap = std::make_shared<launch::FetchedMap>(std::move(*map));
        if (std::optional<QString> message = launch::Startaktion(join))
            return fail(*message);
        return 0;
    }
    return fail(QStringLiteral("usage: netplayer host|join …"));
}
