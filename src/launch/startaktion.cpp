#include "launch/startaktion.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profiletext.h"
#include "platform/runtimeerror.h"

namespace launch {

namespace {
const QString CommitFile = QStringLiteral("Commit.dat");
const QString CommitSection = QStringLiteral("Commit");
} // namespace

Command commandFor(const StartRequest& request)
{
    const QString program =
        request.netzwerk != 0 ? QStringLiteral("commit.exe") : QStringLiteral("duke3d.exe");
    return {program,
            {QStringLiteral("-map"), platform::joinPath(request.dirPath, request.fileName)}};
}

std::optional<QString> Startaktion(const StartRequest& request)
{
    std::optional<platform::RunTimeError> remembered;
    const auto step = [&remembered](std::optional<platform::RunTimeError> error) {
        if (error)
            remembered = std::move(error);
    };

    // There are no drives here: what the drive change checked is that a game
    // directory is known at all. Without one there is nothing to change into
    // and no Commit.dat to write, but the start is still tried from where we are.
    const bool haveGameDir = platform::isAbsolutePath(request.dukeVerz);
    if (!haveGameDir)
        step(platform::makeError(platform::err::NoGameDirectory));
    else
        step(platform::setCurrentDirectory(request.dukeVerz));

    if (request.netzwerk != 0 && haveGameDir) {
        // A failed write is not reported; the launcher then starts with what it had.
        const QString file = platform::gameFilePath(request.dukeVerz, CommitFile);
        platform::writePrivateProfile(CommitSection, QStringLiteral("NUMPLAYERS"),
                                      request.anzahlText, file);
        platform::writePrivateProfile(CommitSection, QStringLiteral("COMMTYPE"),
                                      QStringLiteral("3"), file);
    }

    const Command command = commandFor(request);
    step(platform::startProgram(command.program, command.arguments, platform::currentDirectory()));

    if (!remembered)
        return std::nullopt;
    return QStringLiteral("%1->%2").arg(platform::currentDirectory(), remembered->message);
}

} // namespace launch
