// Steam's VDF reader on arbitrary bytes: it never fails, and whatever it
// reads back is the same tree when written out again in Steam's quoted form
// and read once more (every key, value, block and their order kept).
#include "install/vdf.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// A token in quotes, with the escapes the reader knows.
QByteArray quoted(const QString& text)
{
    QByteArray out("\"");
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

QByteArray written(const install::VdfNode& block, int depth)
{
    QByteArray out;
    const QByteArray indent(depth, '\t');
    for (const install::VdfNode& node : block.children) {
        out += indent + quoted(node.key);
        if (node.isBlock)
            out += "\n" + indent + "{\n" + written(node, depth + 1) + indent + "}\n";
        else
            out += "\t\t" + quoted(node.value) + "\n";
    }
    return out;
}

bool same(const install::VdfNode& a, const install::VdfNode& b)
{
    if (a.key != b.key || a.value != b.value || a.isBlock != b.isBlock ||
        a.children.size() != b.children.size())
        return false;
    for (qsizetype i = 0; i < a.children.size(); ++i)
        if (!same(a.children[i], b.children[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<install::VdfNode> tree = install::parseVdf(text);
    if (!tree)
        return 0;
    const QByteArray again = written(*tree, 0);
    const std::optional<install::VdfNode> reread = install::parseVdf(again);
    if (!reread || !same(*tree, *reread)) {
        std::fprintf(stderr, "read back differently:\n%s\n", again.constData());
        std::abort();
    }
    return 0;
}
