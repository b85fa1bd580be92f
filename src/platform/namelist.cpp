#include "platform/namelist.h"

#include "platform/paths.h"

#include <algorithm>
#include <bit>
#include <cerrno>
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

// Whether every byte is below 0x80, eight at a time.
bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

// The first eight bytes of a name as nameLess compares them, the first one
// highest: ASCII folded, 0 after the name's end, and from the first other
// byte on Untold, since there only the decoded names can tell the order.
constexpr quint8 Untold = 0xFF;

quint64 sortKey(const char* name)
{
    quint64 key = 0;
    int i = 0;
    quint8 fill = 0;
    for (; i < 8; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == 0 || c >= 0x80) {
            fill = c == 0 ? 0 : Untold;
            break;
        }
        key = key << 8 | foldAscii(c);
    }
    for (; i < 8; ++i)
        key = key << 8 | fill;
    return key;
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
    if (!m_tags.empty())
        m_tags.push_back(NoTag);
}

void NameList::appendTagged(QByteArrayView name, quint32 tag)
{
    if (m_tags.empty())
        m_tags.assign(m_starts.size(), NoTag);
    m_starts.push_back(quint32(m_bytes.size()));
    m_bytes.append(name);
    m_bytes.append('\0');
    m_tags.push_back(tag);
}

void NameList::appendTerminated(const char* name, qsizetype size)
{
    m_starts.push_back(quint32(m_bytes.size()));
    m_bytes.append(name, size + 1);
    if (!m_tags.empty())
        m_tags.push_back(NoTag);
}

void NameList::sort()
{
    // One sort of the start offsets, each beside its key; the names stay where
    // they are. Two keys that differ in a byte both tell decide the pair
    // there; any other pair is compared whole.
    const char* bytes = m_bytes.constData();
    struct Keyed {
        quint64 key;
        quint32 start;
        quint32 tag;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_starts.size());
    for (std::size_t i = 0; i < m_starts.size(); ++i)
        keyed.push_back({sortKey(bytes + m_starts[i]), m_starts[i], tagAt(qsizetype(i))});
    std::sort(keyed.begin(), keyed.end(), [bytes](const Keyed& a, const Keyed& b) {
        if (const quint64 differ = a.key ^ b.key) {
            const int shift = 56 - (std::countl_zero(differ) & ~7);
            const auto x = quint8(a.key >> shift), y = quint8(b.key >> shift);
            if (x != Untold && y != Untold)
                return a.key < b.key;
        }
        return nameLess(bytes + a.start, bytes + b.start);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        m_starts[i] = keyed[i].start;
    if (!m_tags.empty())
        for (std::size_t i = 0; i < keyed.size(); ++i)
            m_tags[i] = keyed[i].tag;
}

void NameList::clear()
{
    m_bytes.clear();
    m_starts.clear();
    m_tags.clear();
}

void NameList::squeeze()
{
    m_bytes.squeeze();
    m_starts.shrink_to_fit();
    m_tags.shrink_to_fit();
}

void NoCaseSpellings::offer(const QString& entry)
{
    if (entry == m_name)
        m_exact = true;
    else if (entry.compare(m_name, Qt::CaseInsensitive) == 0)
        m_others.append(entry);
}

QStringList NoCaseSpellings::take()
{
    std::sort(m_others.begin(), m_others.end());
    if (m_exact)
        m_others.prepend(m_name);
    return std::move(m_others);
}

QStringList spellingsIn(const NameList& listing, const QString& name)
{
    NoCaseSpellings spellings(name);
    for (qsizetype i = 0; i < listing.size(); ++i)
        spellings.offer(listing.at(i));
    return spellings.take();
}

NoCaseLookup::NoCaseLookup(QString name)
    : m_name(std::move(name)), m_bytes(encodeName(m_name)), m_ascii(isAscii(m_bytes))
{}

void NoCaseLookup::start()
{
    m_listed = true;
    m_files.clear();
}

bool NoCaseLookup::matches(QByteArrayView entry) const
{
    // A code unit takes one to three bytes: a length outside that cannot match.
    if (entry.size() < m_name.size() || entry.size() > 3 * m_name.size())
        return false;
    // Plain ASCII on both sides: one byte is one code unit, and folding is
    // a - z for A - Z. Any other entry is decoded.
    if (m_ascii && isAscii(entry)) {
        if (entry.size() != m_bytes.size())
            return false;
        for (qsizetype i = 0; i < entry.size(); ++i)
            if (foldAscii(static_cast<unsigned char>(entry[i])) !=
                foldAscii(static_cast<unsigned char>(m_bytes[i])))
                return false;
        return true;
    }
    return decodeName(entry.toByteArray()).compare(m_name, Qt::CaseInsensitive) == 0;
}

void NoCaseLookup::add(QByteArrayView entry)
{
    m_files.push_back(entry.toByteArray());
}

QString NoCaseLookup::found() const
{
    QString first;
    for (const QByteArray& file : m_files) {
        const QString name = decodeName(file);
        if (name == m_name)
            return name;
        if (first.isNull() || name < first)
            first = name;
    }
    return first;
}

} // namespace platform
