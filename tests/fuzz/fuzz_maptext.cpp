// Feeds arbitrary bytes to the map text reader and traps when it breaks its
// promises: every value one line of collapsed blanks, nothing from a file
// that names no label, and the tooltip's cutting and wrapping within bounds.

#include "maps/maptext.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void checkValue(const QString& value)
{
    check(value == value.simplified());
    check(value.size() <= maps::MaxMapTextBytes);
    const QString cut = maps::cutAtWord(value, 300);
    check(cut.size() <= 300);
    check(value.size() <= 300 ? cut == value : cut.endsWith(QChar(0x2026)));
    qsizetype words = 0;
    for (const QString& line : maps::wrapWords(cut, 60)) {
        check(!line.isEmpty() && line.size() <= 60 && line == line.trimmed());
        words += line.size();
    }
    check(words <= cut.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto text = maps::readMapText(bytes);
    if (!text)
        return 0;
    const QString values[] = {text->title,        text->author,      text->description,
                              text->singlePlayer, text->cooperative, text->dukematch};
    bool any = false;
    for (const QString& value : values) {
        checkValue(value);
        any = any || !value.isEmpty();
    }
    check(any);
    check(bytes.contains(':'));
    return 0;
}
