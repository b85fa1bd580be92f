#pragma once

#include <QFile>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <zlib.h>

// A stand-in for an edition's DUKE3D.GRP: a sparse file of its size whose
// last four bytes are chosen so that its CRC-32 comes out as the edition's.
// Never a real game file.
namespace testgrp {

// The CRC register (before the final inversion) after `count` zero bytes.
inline quint32 zeroRegister(qint64 count)
{
    static QHash<qint64, quint32> known;
    if (const auto it = known.constFind(count); it != known.cend())
        return *it;
    static const QByteArray zeros(1 << 20, '\0');
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 left = count; left > 0; left -= zeros.size())
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()),
                    uInt(qMin<qint64>(left, zeros.size())));
    return known[count] = quint32(crc) ^ 0xFFFFFFFFu;
}

// The four bytes that, appended to `count` zero bytes, give the CRC `crc`:
// the register is run backwards from the wanted value through 32 steps
// (each forward step shifts right and folds in the reflected polynomial
// when a one falls out, which the top bit shows afterwards).
inline QByteArray forgedTail(qint64 count, quint32 crc)
{
    quint32 r = crc ^ 0xFFFFFFFFu;
    for (int i = 0; i < 32; ++i)
        r = (r & 0x80000000u) ? ((r ^ 0xEDB88320u) << 1) | 1u : r << 1;
    const quint32 x = r ^ zeroRegister(count);
    const char tail[4] = {char(x & 0xFF), char((x >> 8) & 0xFF), char((x >> 16) & 0xFF),
                          char((x >> 24) & 0xFF)};
    return QByteArray(tail, 4);
}

inline bool writeGrp(const QString& path, qint64 bytes, quint32 crc)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(bytes - 4) ||
        !file.seek(bytes - 4))
        return false;
    return file.write(forgedTail(bytes - 4, crc)) == 4;
}

// The editions' GRPs as the tests use them.
struct Grp {
    qint64 bytes;
    quint32 crc;
};
inline constexpr Grp Atomic{44356548, 0xFD3DCFF1};
inline constexpr Grp WorldTour{44356548, 0x982AFE4A};
inline constexpr Grp Plutonium{44348015, 0xF514A6AC};
inline constexpr Grp V13d{26524524, 0xBBC9CE44};
inline constexpr Grp Shareware13{11035779, 0x983AD923};
inline constexpr Grp Shareware11{10442980, 0x912E1E8D};
inline constexpr Grp Shareware10{10429258, 0xA28AA589};

} // namespace testgrp
