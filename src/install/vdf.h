#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Valve's text KeyValues format (VDF), as Steam writes libraryfolders.vdf and
// appmanifest_<id>.acf: "key" "value" pairs and "key" { ... } blocks, quoted
// or bare tokens, backslash escapes, // comments, [$CONDITION] tags (ignored).
// Our own small reader: no Debian library reads the format.
namespace install {

struct VdfNode {
    QString key;
    QString value;           // a pair's value; empty for a block
    QList<VdfNode> children; // a block's entries, in file order
    bool isBlock = false;

    // The first child whose key equals `name` in any letter case (Steam's own
    // reading ignores case); null when none.
    const VdfNode* child(const QString& name) const;
    // That child's value when it is a pair; empty otherwise.
    QString valueOf(const QString& name) const;
};

// The top-level entries of a VDF text (UTF-8); nothing when the text is not
// well-formed: an unclosed block or string, a stray brace, a key without a
// value, or nesting deeper than Steam's files go.
std::optional<VdfNode> parseVdf(const QByteArray& text);

// The file read whole and parsed; nothing when it is missing, no regular
// file (a pipe under the name does not block), bigger than any file of
// Steam's, or malformed.
std::optional<VdfNode> readVdfFile(const QString& path);

} // namespace install
