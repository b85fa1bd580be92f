#include "ui/mapfacts.h"

#include "maps/texts.h"

#include <QBuffer>
#include <QLineF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace ui {
namespace {

const QString Separator = QStringLiteral(" · ");

// Numbers as a German reader writes them: 2.048
QString number(qint64 n)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(n);
}

QString counted(qint64 n, const maps::text::Noun& noun)
{
    return number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? noun.one : noun.many);
}

// Colours that stand out on the tooltip's background, light or dark.
struct PreviewColours {
    QColor oneSided, twoSided, start;
};

PreviewColours coloursFor(const QPalette& palette)
{
    const bool dark = palette.color(QPalette::ToolTipBase).lightnessF() < 0.5;
    return {palette.color(QPalette::ToolTipText),
            dark ? QColor(255, 120, 110) : QColor(200, 30, 30),
            dark ? QColor(110, 170, 255) : QColor(20, 90, 220)};
}

// The text file's words: room for a few lines of description, each no wider
// than the facts beneath.
constexpr qsizetype DescriptionChars = 300;
constexpr qsizetype LineChars = 60;
constexpr qsizetype TitleChars = 100;
constexpr qsizetype ClaimChars = 40;

// "Yes" and "No" as a German reader reads them; anything longer as written.
QString claim(const QString& value)
{
    QString word = value.toLower();
    while (word.endsWith(u'.') || word.endsWith(u'!'))
        word.chop(1);
    const auto is = [&word](std::initializer_list<const char*> any) {
        return std::any_of(any.begin(), any.end(),
                           [&word](const char* w) { return word == QLatin1String(w); });
    };
    if (is({"yes", "y", "ja", "x"}))
        return maps::text::TextYes;
    if (is({"no", "n", "none", "nein", "-"}))
        return maps::text::TextNo;
    return maps::cutAtWord(value, ClaimChars);
}

constexpr qreal Margin = 8; // logical pixels around the walls, room for the arrow
constexpr qreal ArrowLength = 14;

} // namespace

QStringList mapFactsLines(const maps::MapFacts& facts)
{
    if (!facts.info)
        return {counted(facts.size, maps::text::Bytes), maps::text::Unreadable};
    const maps::MapInfo& info = *facts.info;
    QStringList lines{maps::text::BuildVersion.arg(info.version) + Separator +
                          counted(info.sectors, maps::text::Sectors) + Separator +
                          counted(info.walls, maps::text::Walls) + Separator +
                          counted(info.sprites, maps::text::Sprites),
                      maps::text::Dukematch.arg(counted(info.dukematchStarts, maps::text::Starts)) +
                          Separator + maps::text::Koop.arg(number(info.coopStarts))};
    if (!info.fitsDos)
        lines.append(maps::text::NotForDos);
    return lines;
}

QStringList mapTextLines(const maps::MapText& text)
{
    QStringList lines;
    if (!text.title.isEmpty())
        lines.append(maps::cutAtWord(text.title, TitleChars));
    if (!text.author.isEmpty())
        lines.append(maps::text::TextAuthor.arg(maps::cutAtWord(text.author, TitleChars)));
    lines += maps::wrapWords(maps::cutAtWord(text.description, DescriptionChars), LineChars);
    QStringList claims;
    for (const auto& [value, label] : {std::pair{&text.singlePlayer, &maps::text::TextSingle},
                                       std::pair{&text.cooperative, &maps::text::TextCoop},
                                       std::pair{&text.dukematch, &maps::text::TextDukematch}}) {
        if (!value->isEmpty())
            claims.append(label->arg(claim(*value)));
    }
    if (!claims.isEmpty())
        lines.append(maps::text::TextClaims.arg(claims.join(Separator)));
    return lines;
}

QImage mapPreview(const maps::MapInfo& info, int maxSide, qreal dpr, const QPalette& palette)
{
    // The bounds of every wall and of the start, in map units (64-bit: the
    // coordinates may span the whole 32-bit range).
    double left = info.start.x(), right = left, top = info.start.y(), bottom = top;
    for (const maps::WallLine& line : info.lines) {
        for (const QPoint& p : {line.from, line.to}) {
            left = std::min<double>(left, p.x());
            right = std::max<double>(right, p.x());
            top = std::min<double>(top, p.y());
            bottom = std::max<double>(bottom, p.y());
        }
    }
    const double inner = maxSide - 2 * Margin;
    const double extent = std::max(right - left, bottom - top);
    const double scale = extent > 0 ? inner / extent : 0;
    const QSizeF logical(std::max(4 * Margin, (right - left) * scale + 2 * Margin),
                         std::max(4 * Margin, (bottom - top) * scale + 2 * Margin));
    // Centre the drawing when one side came out shorter than the minimum.
    const QPointF origin((logical.width() - (right - left) * scale) / 2,
                         (logical.height() - (bottom - top) * scale) / 2);
    const auto place = [&](const QPoint& p) {
        return origin + QPointF((p.x() - left) * scale, (p.y() - top) * scale);
    };

    QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const PreviewColours colours = coloursFor(palette);
    QList<QLineF> oneSided, twoSided;
    for (const maps::WallLine& line : info.lines)
        (line.twoSided ? twoSided : oneSided).append(QLineF(place(line.from), place(line.to)));
    // The walls between sectors first, so the outline stays on top.
    painter.setPen(QPen(colours.twoSided, 1));
    painter.drawLines(twoSided);
    painter.setPen(QPen(colours.oneSided, 1));
    painter.drawLines(oneSided);

    // The start: an arrow with its tip ahead of the start point. A full turn
    // is 2048 units; y grows downwards in the map as on the screen.
    const double angle = info.startAngle * 2 * M_PI / 2048;
    const QPointF ahead(std::cos(angle), std::sin(angle));
    const QPointF side(-ahead.y(), ahead.x());
    const QPointF at = place(info.start);
    QPainterPath arrow;
    arrow.moveTo(at + ahead * (ArrowLength / 2));
    arrow.lineTo(at - ahead * (ArrowLength / 2) + side * (ArrowLength / 3));
    arrow.lineTo(at - ahead * (ArrowLength / 4));
    arrow.lineTo(at - ahead * (ArrowLength / 2) - side * (ArrowLength / 3));
    arrow.closeSubpath();
    painter.setPen(QPen(colours.start.darker(130), 1));
    painter.setBrush(colours.start);
    painter.drawPath(arrow);
    return image;
}

QString mapToolTip(const QString& fileName, const maps::MapFacts& facts, qreal dpr,
                   const QPalette& palette)
{
    QStringList lines{QStringLiteral("<b>%1</b>").arg(fileName.toHtmlEscaped())};
    if (facts.text) {
        const QStringList said = mapTextLines(*facts.text);
        for (qsizetype i = 0; i < said.size(); ++i) {
            const QString line = said[i].toHtmlEscaped();
            lines.append(i == 0 && !facts.text->title.isEmpty()
                             ? QStringLiteral("<b>%1</b>").arg(line)
                             : line);
        }
    }
    for (const QString& line : mapFactsLines(facts))
        lines.append(line.toHtmlEscaped());
    QString html = QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(lines.join("<br>"));
    if (facts.info) {
        // Rich text takes the picture as a data address; its size is given in
        // logical pixels, so the image's extra pixels land one to one on a
        // high-density screen.
        const QImage preview = mapPreview(*facts.info, 256, dpr, palette);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        preview.save(&buffer, "PNG");
        const QSizeF logical = preview.deviceIndependentSize();
        html += QStringLiteral("<p align=\"center\"><img src=\"data:image/png;base64,%1\" "
                               "width=\"%2\" height=\"%3\"></p>")
                    .arg(QString::fromLatin1(png.toBase64()))
                    .arg(qRound(logical.width()))
                    .arg(qRound(logical.height()));
    }
    return html;
}

} // namespace ui
