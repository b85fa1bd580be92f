#include "platform/programanswer.h"

namespace platform {

// On Windows a DOSBox says what it is through its version information, read
// without starting it (programProductName): nothing is run here.
std::optional<QByteArray> programStamp(const ProgramLookup&)
{
    return std::nullopt;
}

std::optional<QByteArray> programAnswer(const ProgramLookup&, const QStringList&, int, qint64)
{
    return std::nullopt;
}

} // namespace platform
