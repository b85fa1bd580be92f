#include "platform/runtimeerror.h"

#include "platform/process.h"

#include <cerrno>

namespace platform {

RunTimeError makeError(int code)
{
    switch (code) {
    case err::BadFileName:
        return {code, QStringLiteral("Ungültiger Dateiname")};
    case err::FileNotFound:
        return {code, QStringLiteral("Datei nicht gefunden")};
    case err::DeviceIO:
        return {code, QStringLiteral("Fehler beim Lesen oder Schreiben des Geräts")};
    case err::FileAlreadyExists:
        return {code, QStringLiteral("Datei oder Verzeichnis besteht bereits")};
    case err::DiskFull:
        return {code, QStringLiteral("Datenträger voll")};
    case err::PermissionDenied:
        return {code, QStringLiteral("Zugriff verweigert")};
    case err::DeviceNotReady:
        return {code, QStringLiteral("Laufwerk nicht bereit")};
    case err::PathFileAccess:
        return {code, QStringLiteral("Fehler beim Zugriff auf Pfad oder Datei")};
    case err::PathNotFound:
        return {code, QStringLiteral("Pfad nicht gefunden")};
    case err::ProgramNotFound:
        return {code, QStringLiteral("Programm nicht gefunden")};
    case err::NotExecutable:
        return {code, QStringLiteral("Programm darf nicht ausgeführt werden")};
    case err::NotAProgram:
        return {code, QStringLiteral("Kein Programm, das dieses System ausführen kann")};
    case err::WorkingDirMissing:
        return {code, QStringLiteral("Arbeitsverzeichnis nicht vorhanden")};
    case err::NoGameDirectory:
        return {code, QStringLiteral("Kein Duke-Verzeichnis gewählt")};
    case err::NeedsDosBox:
        return {code, QStringLiteral("Das Programm ist ein DOS-Programm; zum Starten wird DOSBox "
                                     "gebraucht (%1)")
                          .arg(dosBoxSource())};
    case err::NoJunction:
        return {code, QStringLiteral("DOSBox kann das Duke-Verzeichnis nicht als Laufwerk C: "
                                     "erreichen: unter %LOCALAPPDATA%\\Marvolt lässt sich "
                                     "keine Verzeichnisverbindung (Junction) anlegen")};
    case err::ForeignProgram:
        return {code, QStringLiteral("Das Programm gehört einem anderen Benutzer; Marvolt startet "
                                     "nur Programme, die dem Spieler oder dem Administrator "
                                     "gehören")};
    default:
        return {code, QStringLiteral("Unbekannter Fehler %1").arg(code)};
    }
}

RunTimeError fromErrno(int e, ErrnoContext context)
{
    switch (e) {
    case ENOENT:
        return makeError(context == ErrnoContext::File ? err::FileNotFound : err::PathNotFound);
    case ENOTDIR:
        return makeError(err::PathNotFound);
    case EEXIST:
        return makeError(err::FileAlreadyExists);
    case ENOTEMPTY:
    case EBUSY:
        return makeError(err::PathFileAccess);
    case EACCES:
    case EPERM:
    case EROFS:
        return makeError(context == ErrnoContext::RemoveDirectory ? err::PathFileAccess
                                                                  : err::PermissionDenied);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return makeError(err::DiskFull);
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return makeError(err::BadFileName);
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
    case ESTALE:
#endif
        return makeError(err::DeviceNotReady);
    case EIO:
        return makeError(err::DeviceIO);
    case EISDIR:
    case ETXTBSY:
    case ELOOP:
    case EXDEV:
        return makeError(err::PathFileAccess);
    case ENOEXEC:
        return makeError(err::NotAProgram);
    default: // an error with no closer meaning: a device error, never the access error 75
        return makeError(err::DeviceIO);
    }
}

} // namespace platform
