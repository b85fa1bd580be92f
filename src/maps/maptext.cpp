#include "maps/maptext.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace maps {
namespace {

// Bytes 0x80 to 0xFF of code page 437 (Qt 6 has no codec for it without ICU).
constexpr std::array<char16_t, 128> Cp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char DosEndOfFile = 0x1A;

// Text has few control bytes besides line ends and tabs; a NUL or many
// others mean the file is something else.
bool looksBinary(QByteArrayView bytes)
{
    qsizetype controls = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return true;
        if (u < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            ++controls;
    }
    return controls > 8 && controls * 20 > bytes.size();
}

// A text saved by a later editor in UTF-8 is read as such: code page 437
// text with bytes above 0x7F is practically never valid UTF-8.
QString decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? decodeCp437(bytes) : text;
}

// Table frames: box drawing, blocks, and their ASCII stand-ins.
bool isFrame(QChar c)
{
    return (c.unicode() >= 0x2500 && c.unicode() <= 0x259F) || c == u'|' || c == u'\u00A6';
}

enum class Field { Unknown, Title, Author, Description, Single, Coop, Dukematch };

// The letters of a label, lower case: "Dukematch 2-8 Player" -> "dukematchplayer".
QString labelKey(QStringView label)
{
    QString key;
    for (const QChar c : label)
        if (c.isLetter())
            key.append(c.toLower());
    return key;
}

bool oneOf(const QString& key, std::initializer_list<QStringView> labels)
{
    return std::find(labels.begin(), labels.end(), key) != labels.end();
}

Field fieldOf(QStringView label)
{
    const QString key = labelKey(label);
    if (oneOf(key, {u"title", u"leveltitle", u"maptitle", u"levelname", u"mapname", u"name",
                    u"levelsname"}))
        return Field::Title;
    if (oneOf(key,
              {u"author", u"authors", u"authorname", u"authorsname", u"levelauthor", u"mapauthor",
               u"createdby", u"madeby", u"by", u"designer", u"leveldesigner", u"mapper"}))
        return Field::Author;
    if (oneOf(key, {u"description", u"leveldescription", u"mapdescription", u"desc"}))
        return Field::Description;
    if (key.startsWith(u"single"))
        return Field::Single;
    if (key.startsWith(u"coop"))
        return Field::Coop;
    if (key.startsWith(u"dukematch") || key.startsWith(u"deathmatch"))
        return Field::Dukematch;
    return Field::Unknown;
}

// One line with its frame taken off: how far it is indented, and its text.
struct Line {
    qsizetype indent = 0;
    QString text; // trimmed; empty for a blank or a frame-only line
};

Line lineOf(QStringView raw)
{
    qsizetype from = 0, to = raw.size();
    Line line;
    // The indent counts the blanks after the frame's left edge (a tab to the next stop of 8).
    for (; from < to && (isFrame(raw[from]) || raw[from].isSpace()); ++from) {
        if (isFrame(raw[from]))
            line.indent = 0;
        else
            line.indent += raw[from] == u'\t' ? 8 - line.indent % 8 : 1;
    }
    while (to > from && (isFrame(raw[to - 1]) || raw[to - 1].isSpace()))
        --to;
    const QStringView text = raw.sliced(from, to - from);
    // A rule of '=', '-', '*' or frame pieces separates like a blank line.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        line.text = text.toString();
    return line;
}

// "Label : value": a short label of a few words, its colon followed by a
// blank or the end of the line (so "http://" is no label).
struct Labelled {
    QString label, value;
};

std::optional<Labelled> labelled(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 1 || colon > 40 || !text[0].isLetter())
        return std::nullopt;
    if (colon + 1 < text.size() && !text[colon + 1].isSpace())
        return std::nullopt;
    const QString label = text.left(colon).trimmed();
    if (label.count(u' ') > 5)
        return std::nullopt;
    return Labelled{label, text.mid(colon + 1).trimmed()};
}

QString* slotOf(MapText& text, Field field)
{
    switch (field) {
    case Field::Title:
        return &text.title;
    case Field::Author:
        return &text.author;
    case Field::Description:
        return &text.description;
    case Field::Single:
        return &text.singlePlayer;
    case Field::Coop:
        return &text.cooperative;
    case Field::Dukematch:
        return &text.dukematch;
    case Field::Unknown:
        break;
    }
    return nullptr;
}

MapText parse(const QString& text)
{
    MapText result;
    // The field being read: its label's line indent and the parts so far.
    Field open = Field::Unknown;
    bool isOpen = false;
    qsizetype openIndent = 0;
    QStringList parts;

    const auto close = [&] {
        if (isOpen) {
            QString* slot = slotOf(result, open);
            if (slot && slot->isEmpty())
                *slot = parts.join(u' ').simplified();
        }
        isOpen = false;
        parts.clear();
    };

    for (const QStringView raw : QStringView(text).split(u'\n')) {
        const Line line = lineOf(raw);
        if (line.text.isEmpty()) {
            close();
            continue;
        }
        const auto found = labelled(line.text);
        const Field field = found ? fieldOf(found->label) : Field::Unknown;
        // Inside a value, a line indented deeper than its label runs the value
        // on, unless it names a label we know; in a description, so does any
        // line that is no label at all.
        const bool continues = isOpen && field == Field::Unknown &&
                               (line.indent > openIndent || (!found && open == Field::Description));
        if (continues) {
            parts.append(line.text);
            continue;
        }
        close();
        if (!found)
            continue;
        open = field;
        isOpen = true;
        openIndent = line.indent;
        parts = QStringList{found->value};
    }
    close();
    return result;
}

} // namespace

QString decodeCp437(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        *out++ = u < 0x80 ? QChar(u) : QChar(Cp437High[u - 0x80]);
    }
    return text;
}

std::optional<MapText> readMapText(QByteArrayView data)
{
    QByteArrayView bytes = data.first(std::min(data.size(), MaxMapTextBytes));
    if (const auto end = std::find(bytes.begin(), bytes.end(), DosEndOfFile); end != bytes.end())
        bytes = bytes.first(end - bytes.begin());
    if (looksBinary(bytes))
        return std::nullopt;
    const MapText text = parse(decode(bytes));
    if (text.title.isEmpty() && text.author.isEmpty() && text.description.isEmpty() &&
        text.singlePlayer.isEmpty() && text.cooperative.isEmpty() && text.dukematch.isEmpty())
        return std::nullopt;
    return text;
}

QString cutAtWord(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // Room for the ellipsis; back to the last blank, unless that loses most of it.
    qsizetype cut = std::max<qsizetype>(maxChars - 1, 0);
    const qsizetype blank = text.lastIndexOf(u' ', cut);
    if (blank > cut / 2)
        cut = blank;
    return text.left(cut).trimmed() + QChar(0x2026);
}

QStringList wrapWords(const QString& text, qsizetype width)
{
    QStringList lines;
    QString line;
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    for (QString word : words) {
        while (word.size() > width) {
            if (!line.isEmpty())
                lines.append(std::exchange(line, {}));
            lines.append(word.left(width));
            word.remove(0, width);
        }
        if (word.isEmpty())
            continue;
        if (!line.isEmpty() && line.size() + 1 + word.size() > width)
            lines.append(std::exchange(line, {}));
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        line += word;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

QString mapTextNameFor(const QString& mapName)
{
    const qsizetype dot = mapName.lastIndexOf(u'.');
    const QString base = dot > 0 ? mapName.left(dot) : mapName;
    const QString ext = dot > 0 ? mapName.mid(dot + 1) : QString();
    const bool upper = !ext.isEmpty() && ext == ext.toUpper() && ext != ext.toLower();
    return base + (upper ? QStringLiteral(".TXT") : QStringLiteral(".txt"));
}

} // namespace maps
