#include "maps/sevenzipheader.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <lzma.h>
#include <memory>
#include <vector>

namespace maps {

namespace {

// Far above what 10,000 entries with long names need (some 5 MB).
constexpr qint64 MaxHeaderBytes = 16LL * 1024 * 1024;
constexpr qint64 SignatureBytes = 32;

// The property ids of the header.
enum : quint8 {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCRC = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEncodedHeader = 0x17,
};

// Where a count is too large, or the bytes are not a header.
struct TooMany {};
struct Broken {};

// The header's bytes as they are needed: `fill` appends more (at least one
// byte, or false at their end).
class Cursor {
public:
    explicit Cursor(std::function<bool(QByteArray&)> fill) : m_fill(std::move(fill)) {}

    quint8 byte()
    {
        need(1);
        return quint8(m_bytes[m_at++]);
    }
    // 7z's number: the first byte's leading ones count the little-endian
    // bytes that follow; its remaining bits are the highest.
    quint64 number()
    {
        const quint8 first = byte();
        quint64 value = 0;
        quint8 mask = 0x80;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0)
                return value | (quint64(first & (mask - 1)) << (8 * i));
            value |= quint64(byte()) << (8 * i);
            mask >>= 1;
        }
        return value;
    }
    quint64 count(quint64 limit)
    {
        const quint64 n = number();
        if (n > limit)
            throw TooMany{};
        return n;
    }
    void skip(quint64 n)
    {
        while (n > 0) {
            if (m_at == m_bytes.size())
                need(1);
            const quint64 step = qMin<quint64>(n, quint64(m_bytes.size() - m_at));
            m_at += qsizetype(step);
            n -= step;
        }
    }
    void expect(quint8 id)
    {
        if (byte() != id)
            throw Broken{};
    }

private:
    void need(qsizetype n)
    {
        if (m_at > 64 * 1024) { // what is read is not looked at again
            m_bytes.remove(0, m_at);
            m_at = 0;
        }
        while (m_bytes.size() - m_at < n)
            if (!m_fill(m_bytes))
                throw Broken{};
    }

    std::function<bool(QByteArray&)> m_fill;
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

struct Coder {
    QByteArray id, properties;
};

struct StreamsInfo {
    quint64 packPos = 0, firstPackSize = 0;
    quint64 packStreams = 0, folders = 0;
    std::vector<Coder> firstFolder;
    quint64 firstUnpackSize = 0;
};

// Reads the header by the format's grammar, each count bounded.
class Parser {
public:
    Parser(Cursor& in, quint64 bound) : m_in(in), m_bound(bound) {}

    StreamsInfo streamsInfo()
    {
        StreamsInfo info;
        std::vector<bool> folderDigest;
        std::vector<quint64> outsOf;
        quint8 id = m_in.byte();
        if (id == kPackInfo) {
            info.packPos = m_in.number();
            // BCJ2 reads four packed streams into one folder.
            info.packStreams = m_in.count(4 * m_bound);
            if (info.packStreams == 0)
                throw Broken{};
            m_in.expect(kSize);
            for (quint64 i = 0; i < info.packStreams; ++i) {
                const quint64 size = m_in.number();
                if (i == 0)
                    info.firstPackSize = size;
            }
            id = m_in.byte();
            if (id == kCRC) {
                digests(info.packStreams);
                id = m_in.byte();
            }
            if (id != kEnd)
                throw Broken{};
            id = m_in.byte();
        }
        if (id == kUnpackInfo) {
            m_in.expect(kFolder);
            info.folders = m_in.count(m_bound);
            if (m_in.byte() != 0) // external
                throw Broken{};
            for (quint64 f = 0; f < info.folders; ++f)
                outsOf.push_back(folder(f == 0 ? &info.firstFolder : nullptr));
            m_in.expect(kCodersUnpackSize);
            for (quint64 f = 0; f < info.folders; ++f)
                for (quint64 o = 0; o < outsOf[f]; ++o) {
                    const quint64 size = m_in.number();
                    if (f == 0)
                        info.firstUnpackSize = size; // one coder: its only output
                }
            id = m_in.byte();
            folderDigest.assign(info.folders, false);
            if (id == kCRC) {
                folderDigest = digests(info.folders);
                id = m_in.byte();
            }
            if (id != kEnd)
                throw Broken{};
            id = m_in.byte();
        }
        if (id == kSubStreamsInfo) {
            subStreams(folderDigest);
            id = m_in.byte();
        }
        if (id != kEnd)
            throw Broken{};
        return info;
    }

    void header()
    {
        quint8 id = m_in.byte();
        // libarchive 3.6.2 reads these otherwise than the format means them.
        if (id == kArchiveProperties || id == kAdditionalStreamsInfo)
            throw Broken{};
        if (id == kMainStreamsInfo) {
            (void)streamsInfo();
            id = m_in.byte();
        }
        if (id == kEnd)
            return;
        if (id != kFilesInfo)
            throw Broken{};
        (void)m_in.count(m_bound); // the files; what follows is bounded by them
    }

private:
    // Which of `n` items have a CRC.
    std::vector<bool> digests(quint64 n)
    {
        std::vector<bool> defined(n, true);
        if (m_in.byte() == 0)
            defined = bits(n);
        quint64 present = 0;
        for (const bool d : defined)
            present += d;
        m_in.skip(4 * present);
        return defined;
    }
    std::vector<bool> bits(quint64 n)
    {
        std::vector<bool> out(n);
        quint8 current = 0;
        for (quint64 i = 0; i < n; ++i) {
            if (i % 8 == 0)
                current = m_in.byte();
            out[i] = (current & (0x80 >> (i % 8))) != 0;
        }
        return out;
    }

    // One folder's coders; how many outputs they have.
    quint64 folder(std::vector<Coder>* keep)
    {
        const quint64 coders = m_in.count(4); // libarchive's own limit
        if (coders == 0)
            throw Broken{};
        quint64 ins = 0, outs = 0;
        for (quint64 c = 0; c < coders; ++c) {
            const quint8 flags = m_in.byte();
            if (flags & 0x80) // alternative methods: not in the format any more
                throw Broken{};
            Coder coder;
            for (int i = 0; i < (flags & 0x0F); ++i)
                coder.id.append(char(m_in.byte()));
            if (flags & 0x10) {
                ins += m_in.count(4);
                outs += m_in.count(4);
            } else {
                ++ins;
                ++outs;
            }
            if (flags & 0x20) {
                const quint64 size = m_in.count(256);
                for (quint64 i = 0; i < size; ++i)
                    coder.properties.append(char(m_in.byte()));
            }
            if (keep)
                keep->push_back(std::move(coder));
        }
        if (outs == 0 || ins < outs - 1)
            throw Broken{};
        for (quint64 b = 0; b + 1 < outs; ++b) { // the bind pairs
            (void)m_in.number();
            (void)m_in.number();
        }
        const quint64 packed = ins - (outs - 1);
        if (packed > 1)
            for (quint64 p = 0; p < packed; ++p)
                (void)m_in.number();
        return outs;
    }

    void subStreams(const std::vector<bool>& folderDigest)
    {
        std::vector<quint64> streams(folderDigest.size(), 1);
        quint64 total = streams.size();
        quint8 id = m_in.byte();
        if (id == kNumUnpackStream) {
            total = 0;
            for (quint64& n : streams) {
                n = m_in.count(m_bound);
                total += n;
                if (total > m_bound)
                    throw TooMany{};
            }
            id = m_in.byte();
        }
        if (id == kSize) {
            for (const quint64 n : streams)
                for (quint64 i = 1; i < n; ++i)
                    (void)m_in.number();
            id = m_in.byte();
        }
        if (id == kCRC) {
            quint64 unknown = 0;
            for (std::size_t f = 0; f < streams.size(); ++f)
                if (streams[f] != 1 || !folderDigest[f])
                    unknown += streams[f];
            (void)digests(unknown);
            id = m_in.byte();
        }
        if (id != kEnd)
            throw Broken{};
    }

    Cursor& m_in;
    quint64 m_bound;
};

// `length` bytes of `file` from `offset` on, a block at a time.
std::function<bool(QByteArray&)> plainBytes(QIODevice& file, qint64 offset, qint64 length)
{
    return [&file, offset, length, done = qint64(0)](QByteArray& into) mutable {
        if (done >= length || !file.seek(offset + done))
            return false;
        const QByteArray block = file.read(qMin<qint64>(64 * 1024, length - done));
        if (block.isEmpty())
            return false;
        done += block.size();
        into.append(block);
        return true;
    };
}

struct LzmaStream {
    lzma_stream stream = LZMA_STREAM_INIT;
    ~LzmaStream() { lzma_end(&stream); }
};

// The packed header unpacked by its one coder, LZMA or LZMA2 (what 7-Zip
// packs headers with), `length` bytes at most.
std::function<bool(QByteArray&)> unpackedBytes(QIODevice& file, qint64 offset, qint64 packed,
                                               const Coder& coder, qint64 length)
{
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (coder.id == QByteArray("\x03\x01\x01", 3))
        filters[0].id = LZMA_FILTER_LZMA1;
    else if (coder.id == QByteArray("\x21", 1))
        filters[0].id = LZMA_FILTER_LZMA2;
    else
        throw Broken{};
    if (lzma_properties_decode(&filters[0], nullptr,
                               reinterpret_cast<const uint8_t*>(coder.properties.constData()),
                               size_t(coder.properties.size())) != LZMA_OK)
        throw Broken{};
    const std::unique_ptr<lzma_options_lzma, void (*)(void*)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), &free);
    // No dictionary larger than what comes out is ever looked back into.
    options->dict_size =
        quint32(qBound<qint64>(LZMA_DICT_SIZE_MIN, length, qint64(options->dict_size)));
    if (options->lc + options->lp > 4)
        throw Broken{};
    auto lzma = std::make_shared<LzmaStream>();
    if (lzma_raw_decoder(&lzma->stream, filters) != LZMA_OK)
        throw Broken{};
    auto input =
        std::make_shared<std::function<bool(QByteArray&)>>(plainBytes(file, offset, packed));
    return [lzma, input, length, in = QByteArray(), done = qint64(0)](QByteArray& into) mutable {
        if (done >= length)
            return false;
        lzma_stream& s = lzma->stream;
        std::array<uint8_t, 64 * 1024> out{};
        for (;;) {
            if (s.avail_in == 0) {
                in.clear();
                if ((*input)(in)) {
                    s.next_in = reinterpret_cast<const uint8_t*>(in.constData());
                    s.avail_in = size_t(in.size());
                }
            }
            s.next_out = out.data();
            s.avail_out = size_t(qMin<qint64>(qint64(out.size()), length - done));
            const lzma_ret r = lzma_code(&s, s.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
            const auto made = qint64(s.next_out - out.data());
            if (made > 0) {
                done += made;
                into.append(reinterpret_cast<const char*>(out.data()), qsizetype(made));
                return true;
            }
            if (r != LZMA_OK)
                return false; // the end, or broken
        }
    };
}

quint64 littleEndian(const QByteArray& bytes, int at, int length)
{
    quint64 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

} // namespace

SevenZipHeader checkSevenZipHeader(QIODevice& file, qint64 size, int maxEntries)
{
    const quint64 bound = quint64(qMax(maxEntries, 0));
    if (!file.seek(0))
        return SevenZipHeader::Broken;
    const QByteArray start = file.read(SignatureBytes);
    if (start.size() != SignatureBytes)
        return SevenZipHeader::Broken;
    const quint64 offset = littleEndian(start, 12, 8), length = littleEndian(start, 20, 8);
    if (length == 0)
        return SevenZipHeader::Fine; // no entries at all
    if (offset > quint64(size) || length > quint64(size) - offset ||
        offset + length > quint64(size - SignatureBytes))
        return SevenZipHeader::Broken;
    if (length > quint64(MaxHeaderBytes))
        return SevenZipHeader::TooManyEntries;
    try {
        Cursor raw(plainBytes(file, SignatureBytes + qint64(offset), qint64(length)));
        Parser plain(raw, bound);
        const quint8 kind = raw.byte();
        if (kind == kHeader) {
            plain.header();
            return SevenZipHeader::Fine;
        }
        if (kind != kEncodedHeader)
            return SevenZipHeader::Broken;
        // libarchive unpacks the first folder of these streams as the header.
        const StreamsInfo info = plain.streamsInfo();
        if (info.folders == 0 || info.firstFolder.size() != 1)
            return SevenZipHeader::Broken;
        if (info.firstUnpackSize > quint64(MaxHeaderBytes))
            return SevenZipHeader::TooManyEntries;
        if (info.packPos > quint64(size) || info.firstPackSize > quint64(size) - info.packPos ||
            SignatureBytes + info.packPos + info.firstPackSize > quint64(size))
            return SevenZipHeader::Broken;
        Cursor unpacked(unpackedBytes(file, SignatureBytes + qint64(info.packPos),
                                      qint64(info.firstPackSize), info.firstFolder.front(),
                                      qint64(info.firstUnpackSize)));
        unpacked.expect(kHeader);
        Parser(unpacked, bound).header();
        return SevenZipHeader::Fine;
    } catch (const TooMany&) {
        return SevenZipHeader::TooManyEntries;
    } catch (const Broken&) {
        return SevenZipHeader::Broken;
    }
}

} // namespace maps
