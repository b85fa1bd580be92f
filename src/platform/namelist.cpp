#include "platform/namelist.h"

#include "platform/paths.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

unsigned char foldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The reference order for a pair of names, on their decoded text.
bool decodedLess(const char* a, const char* b)
{
    const QString x = decodeName(QByteArray(a)), y = decodeName(QByteArray(b));
    const int c = x.compare(y, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : x < y;
}

// The same order as decodedLess, without decoding where both names are plain
// ASCII up to their first difference: there every byte is one code unit and
// folding is a - z for A - Z. Map names are nearly always so; any other byte
// hands the pair to the reference.
bool nameLess(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        if (*x >= 0x80 || *y >= 0x80)
            return decodedLess(a, b);
        const unsigned char fx = foldAscii(*x), fy = foldAscii(*y);
        if (fx != fy)
            return fx < fy; // also when one name ends here: the shorter comes first
        if (*x == 0)
            return std::strcmp(a, b) < 0; // equal but for case: by code unit
    }
}

} // namespace

QByteArrayView NameList::bytesAt(qsizetype i) const
{
    return QByteArrayView(m_bytes.constData() + m_starts[std::size_t(i)]);
}

QString NameList::at(qsizetype i) const
{
    return decodeName(bytesAt(i).toByteArray());
}

qsizetype NameList::indexOf(const QString& name) const
{
    const QByteArray wanted = encodeName(name);
    for (qsizetype i = 0; i < size(); ++i)
        if (bytesAt(i) == wanted)
            return i;
    return -1;
}

void NameList::append(QByteArrayView name)
{
    m_starts.push_back(quint32(m_bytes.size()));
    m_bytes.append(name);
    m_bytes.append('\0');
}

void NameList::sort()
{
    // One sort of the start offsets; the names stay where they are.
    const char* bytes = m_bytes.constData();
    std::sort(m_starts.begin(), m_starts.end(),
              [bytes](quint32 a, quint32 b) { return nameLess(bytes + a, bytes + b); });
}

void NameList::clear()
{
    m_bytes.clear();
    m_starts.clear();
}

void NameList::squeeze()
{
    m_bytes.squeeze();
    m_starts.shrink_to_fit();
}

} // namespace platform
