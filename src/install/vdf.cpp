/*
 * Reads VDF text into a tree of nodes in a single pass. The lexer hands out one token at a time,
 * and parseEntries() pairs them into keys and values, calling itself for each nested block. Any
 * error travels up through the false returns, and the half-built tree is discarded, so callers see
 * a complete tree or nothing. Lookups then walk the direct children only.
 */
#include "install/vdf.h"

#include "platform/regularfile.h"

namespace install {

namespace {

// Bounds the recursion and so the stack that a file can use: 32 blocks inside one another are
// accepted, a 33rd fails the parse.
constexpr int MaxDepth = 32;
constexpr qint64 MaxFile = 4 << 20;

enum class Tok { End, Open, Close, Text, Bad };

class Lexer {
public:
    explicit Lexer(const QByteArray& text) : m_s(text) {}

    // `text` holds a token only when Tok::Text is returned. Comments and conditions are skipped in
    // the loop and never reach the parser.
    Tok next(QByteArray& text)
    {
        for (;;) {
            skipSpace();
            if (m_i >= m_s.size())
                return Tok::End;
            const char c = m_s[m_i];
            if (c == '/' && m_i + 1 < m_s.size() && m_s[m_i + 1] == '/') {
                while (m_i < m_s.size() && m_s[m_i] != '\n')
                    ++m_i;
                continue;
            }
            if (c == '[') { // a platform condition after a key or value
                const qsizetype end = m_s.indexOf(']', m_i);
                if (end < 0)
                    return Tok::Bad;
                // The condition is not evaluated: the entry before it is kept on every platform.
                m_i = end + 1;
                continue;
            }
            if (c == '{') {
                ++m_i;
                return Tok::Open;
            }
            if (c == '}') {
                ++m_i;
                return Tok::Close;
            }
            if (c == '"')
                return quoted(text);
            return bare(text);
        }
    }

private:
    void skipSpace()
    {
        while (m_i < m_s.size() &&
               (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\r' || m_s[m_i] == '\n'))
            ++m_i;
    }

    Tok quoted(QByteArray& text)
    {
        text.clear();
        for (++m_i; m_i < m_s.size(); ++m_i) {
            char c = m_s[m_i];
            if (c == '"') {
                ++m_i;
                return Tok::Text;
            }
            if (c == '\\' && m_i + 1 < m_s.size()) {
                c = m_s[++m_i];
                // After any other character the backslash is simply dropped.
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c; // \\ and \" stand for themselves
            }
            text += c;
        }
        return Tok::Bad; // unclosed
    }

    // Called only on a character that is no blank, brace or quote, so it takes at least one and
    // the lexer always advances. Backslashes are kept as they are here.
    Tok bare(QByteArray& text)
    {
        text.clear();
        while (m_i < m_s.size()) {
            const char c = m_s[m_i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '"')
                break;
            text += c;
            ++m_i;
        }
        return Tok::Text;
    }

    // A reference, so the text must outlive the lexer.
    const QByteArray& m_s;
    qsizetype m_i = 0;
};

// Entries up to the closing brace (inBlock) or the end of the text.
bool parseEntries(Lexer& lex, VdfNode& into, int depth, bool inBlock)
{
    if (depth > MaxDepth)
        return false;
    QByteArray text;
    for (;;) {
        const Tok t = lex.next(text);
        // The end is right only at the top level and a closing brace only inside a block; the
        // other way round the text is malformed.
        if (t == Tok::End)
            return !inBlock;
        if (t == Tok::Close)
            return inBlock;
        if (t != Tok::Text)
            return false;
        VdfNode node;
        node.key = QString::fromUtf8(text);
        // Reuses the buffer, which is why the key was copied into the node first.
        const Tok v = lex.next(text);
        if (v == Tok::Text) {
            node.value = QString::fromUtf8(text);
        } else if (v == Tok::Open) {
            node.isBlock = true;
            if (!parseEntries(lex, node, depth + 1, true))
                return false;
        } else {
            return false;
        }
        // Repeated keys are all kept, and child() then returns the first.
        into.children.append(std::move(node));
    }
}

} // namespace

const VdfNode* VdfNode::child(const QString& name) const
{
    // The pointer leads into this node's own list, so it holds only while the node lives and its
    // children stay unchanged.
    for (const VdfNode& c : children)
        if (c.key.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString VdfNode::valueOf(const QString& name) const
{
    const VdfNode* c = child(name);
    // A missing key, a block and an empty value all look the same to the caller.
    return c && !c->isBlock ? c->value : QString();
}

std::optional<VdfNode> parseVdf(const QByteArray& text)
{
    Lexer lex(text);
    VdfNode root;
    root.isBlock = true;
    // An empty text succeeds and gives a root without children.
    if (!parseEntries(lex, root, 0, false))
        return std::nullopt;
    return root;
}

std::optional<VdfNode> readVdfFile(const QString& path)
{
    const std::optional<QByteArray> bytes = platform::readRecordFile(path, MaxFile);
    if (!bytes)
        return std::nullopt;
    return parseVdf(*bytes);
}

} // namespace install
