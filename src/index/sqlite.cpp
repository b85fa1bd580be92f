/*
 * Runs prepared statements on SQLite and carries values between Qt's types and its parameters and
 * columns. A statement is prepared once, then bound, stepped and reset for its next use, keeping
 * the last result code. Typed search text is turned into a full-text query separately.
 */
#include "index/sqlite.h"

#include <QStringList>

#include <algorithm>

namespace collection {

Stmt::Stmt(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
        m_stmt.reset(stmt);
    else
        m_last = sqlite3_errcode(db);
}

bool Stmt::run()
{
    if (!m_stmt)
        return false;
    while (step() == SQLITE_ROW) {
    }
    const bool ok = m_last == SQLITE_DONE;
    sqlite3_reset(m_stmt.get());
    // A reset alone keeps the bound values, so the next run could inherit one it does not bind.
    sqlite3_clear_bindings(m_stmt.get());
    return ok;
}

void Stmt::bindOne(int at, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(m_stmt.get(), at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Stmt::bindOne(int at, const QByteArray& value)
{
    if (value.isNull())
        sqlite3_bind_null(m_stmt.get(), at);
    else
        sqlite3_bind_blob(m_stmt.get(), at, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

QString Stmt::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    // The length is asked for after the text, so it counts UTF-8 bytes.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt.get(), column));
}

QByteArray Stmt::blob(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt.get(), column));
    // SQLite gives no pointer for a zero-length blob either, so NULL and empty both come back as a
    // null array.
    if (!bytes)
        return {};
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt.get(), column));
}

int execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

QString ftsQuery(const QString& typed)
{
    QStringList words;
    for (const QString& word : typed.simplified().split(QChar(' '), Qt::SkipEmptyParts)) {
        // A word of marks alone (a bare "-" or "*") holds nothing to find.
        if (std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        // Typing e1 a"b - gives "e1"* "a""b"*, the lone dash being dropped.
        QString quoted = word;
        quoted.replace(QChar('"'), QStringLiteral("\"\""));
        words << QStringLiteral("\"%1\"*").arg(quoted);
    }
    return words.join(QChar(' '));
}

} // namespace collection
