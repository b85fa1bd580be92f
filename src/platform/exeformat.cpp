#include "platform/paths.h"
#include "platform/process.h"
#include "platform/regularfile.h"

#include <QtEndian>

// What the program start does the same way on every system.
namespace platform {

bool isDosProgram(const QString& path)
{
    QFile file;
    qint64 size = 0;
    return openRegularFile(path, file, size) && isDosProgram(file);
}

bool isDosProgram(QIODevice& file)
{
    unsigned char head[64] = {};
    if (!file.seek(0))
        return false;
    const qint64 got = file.read(reinterpret_cast<char*>(head), sizeof head);
    if (got < 2 || head[0] != 'M' || head[1] != 'Z')
        return false;
    // A new-style header is only announced when the relocation table starts
    // at 0x40 or later; its offset then stands at 0x3C.
    const unsigned relocations = head[0x18] | head[0x19] << 8;
    if (got < qint64(sizeof head) || relocations < 0x40)
        return true;
    const quint32 next = qFromLittleEndian<quint32>(head + 0x3C);
    char sig[2] = {};
    if (!file.seek(next) || file.read(sig, sizeof sig) != 2)
        return true;
    return !((sig[0] == 'P' && sig[1] == 'E') || (sig[0] == 'N' && sig[1] == 'E'));
}

std::optional<RunTimeError> startProgram(const QString& name, const QStringList& arguments,
                                         const QString& workingDir, Search search)
{
    if (workingDir.isEmpty() || !isDirectory(workingDir))
        return makeError(err::WorkingDirMissing);

    const ProgramLookup found = findProgram(name, workingDir, search);
    if (found.error)
        return found.error;
    return startProgramFile(found, arguments, workingDir);
}

} // namespace platform
