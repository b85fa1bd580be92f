/*
 * Writes and parses the request line; both directions use the same Prefix, so a change to it
 * alters what is sent and what is accepted alike.
 */
#include "transfer/protocol.h"

namespace transfer {

namespace {
constexpr QByteArrayView Prefix = "MARVOLT-MAP 1 ";
}

QByteArray manifestRequest()
{
    return Prefix.toByteArray() + "MANIFEST\n";
}

QByteArray fileRequest(int index)
{
    return Prefix.toByteArray() + "FILE " + QByteArray::number(index) + '\n';
}

std::optional<Request> parseRequest(QByteArrayView line)
{
    if (!line.startsWith(Prefix))
        return std::nullopt;
    const QByteArrayView rest = line.sliced(Prefix.size());
    if (rest == "MANIFEST")
        return Request{true, -1};
    if (!rest.startsWith("FILE "))
        return std::nullopt;
    const QByteArrayView digits = rest.sliced(5);
    // Four digits at most keep the int from overflowing, and refusing a leading zero leaves one
    // spelling for an index: "7" passes, "07" does not.
    if (digits.isEmpty() || digits.size() > 4 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    int index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        index = index * 10 + (c - '0');
    }
    return Request{false, index};
}

} // namespace transfer
