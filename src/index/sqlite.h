#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <utility>

// The collection's index: every map below the game directory and the
// player's added folders, in SQLite with its full-text index, read and kept
// up to date in the background. This unit: owners for SQLite's handles and
// the binding of values, so that no text ever becomes part of a statement.
namespace collection {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

// One prepared statement; every value goes in through bind().
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const char* sql);
    bool valid() const { return m_stmt != nullptr; }
    // The code of the last step: SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_last = sqlite3_step(m_stmt.get()); }
    bool row() { return step() == SQLITE_ROW; }
    // Runs it to its end; false on an error.
    [[nodiscard]] bool run();
    void reset()
    {
        sqlite3_reset(m_stmt.get());
        sqlite3_clear_bindings(m_stmt.get());
    }
    int last() const { return m_last; }

    // Binds the values in order, from parameter 1.
    template <class... Values> Stmt& bind(const Values&... values)
    {
        int at = 0;
        (bindOne(++at, values), ...);
        return *this;
    }
    void bindOne(int at, qint64 value) { sqlite3_bind_int64(m_stmt.get(), at, value); }
    void bindOne(int at, int value) { sqlite3_bind_int64(m_stmt.get(), at, value); }
    void bindOne(int at, bool value) { sqlite3_bind_int(m_stmt.get(), at, value ? 1 : 0); }
    void bindOne(int at, const QString& value);
    void bindOne(int at, const QByteArray& value); // a blob; null when it is null
    void bindOne(int at, std::nullopt_t) { sqlite3_bind_null(m_stmt.get(), at); }

    // Binds a value to the named parameter (":name"); a name the statement
    // does not hold is passed over.
    template <class Value> Stmt& bindNamed(const char* name, const Value& value)
    {
        if (const int at = sqlite3_bind_parameter_index(m_stmt.get(), name))
            bindOne(at, value);
        return *this;
    }

    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt.get(), column); }
    QString text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const
    {
        return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
    }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
    int m_last = SQLITE_OK;
};

// Runs statements that take no values; the code of the first that fails.
[[nodiscard]] int execute(sqlite3* db, const char* sql);

// The code of a failure as a class: the disk full, a damaged file, or other.
inline bool isFull(int code)
{
    return (code & 0xff) == SQLITE_FULL;
}

// The text typed into the search box as an FTS5 query that means only what
// was typed: each word a quoted string (quotes in it doubled), matched as the
// beginning of a word; the words all have to be found. Nothing for a text
// without a word.
QString ftsQuery(const QString& typed);

} // namespace collection
