#pragma once

#include "platform/listeddir.h"
#include "platform/runtimeerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {

// The names of a directory's entries, held compactly: the file system's bytes
// of every name in one buffer, each name ended by a NUL (which no name holds),
// plus where each begins. A directory of 100,000 maps costs about 1.7 MB so,
// against about 7 MB as one QString each; the lists show only a screenful,
// decoded as they are painted.
class NameList {
public:
    qsizetype size() const { return qsizetype(m_starts.size()); }
    bool isEmpty() const { return m_starts.empty(); }
    // The name's bytes as the file system gives them.
    QByteArrayView bytesAt(qsizetype i) const;
    // The name as the windows show it (decodeName).
    QString at(qsizetype i) const;
    // The position of `name`, -1 when it is not in the list.
    qsizetype indexOf(const QString& name) const;

    void append(QByteArrayView name);
    // A name with a number of the caller's (sort keeps it with its name);
    // names appended without one have NoTag. A list without tagged names
    // holds no tags at all.
    static constexpr quint32 NoTag = 0xFFFFFFFFu;
    void appendTagged(QByteArrayView name, quint32 tag);
    quint32 tagAt(qsizetype i) const { return m_tags.empty() ? NoTag : m_tags[std::size_t(i)]; }
    // The same for a name whose NUL ends it right after `size` bytes.
    void appendTerminated(const char* name, qsizetype size);
    // Orders the names as QString::compare without regard to letter case does,
    // names that differ only in case by their code units (exactly as a sort
    // of the decoded names with that comparison would).
    void sort();
    void clear();
    // Gives back what growing the buffers left unused.
    void squeeze();

private:
    QByteArray m_bytes;
    std::vector<quint32> m_starts;
    std::vector<quint32> m_tags; // empty, or one per name
};

// The spellings of one name in any letter case among the entries offered,
// in the order entriesNoCase() gives them: the name itself first when it is
// there, then the others in code-unit order.
class NoCaseSpellings {
public:
    explicit NoCaseSpellings(const QString& name) : m_name(name) {}
    void offer(const QString& entry);
    // Counts the name itself as there (a listing that could not be read).
    void markExact() { m_exact = true; }
    bool hasExact() const { return m_exact; }
    QStringList take();

private:
    QString m_name;
    QStringList m_others;
    bool m_exact = false;
};
// The same over a whole listing.
QStringList spellingsIn(const NameList& listing, const QString& name);

// One name looked for without regard to letter case while a directory is
// listed, so that finding a game file (a DOS directory holds DUKE3D.CFG)
// costs no second pass. The pass hands over every regular file (links
// followed) whose name matches; found() then picks the spelling exactly as
// findEntryNoCase(dir, name, EntryKind::File) does.
class NoCaseLookup {
public:
    // `name` is a bare name.
    explicit NoCaseLookup(QString name);
    const QString& name() const { return m_name; }
    // Whether a pass has filled this in: false while none has listed the directory.
    bool listed() const { return m_listed; }
    // The spelling to use: `name` itself when it is a regular file there, else
    // the first of the other matching spellings in code-unit order; empty when
    // no regular file matches.
    QString found() const;

    // For the pass: starts anew, and whether an entry's name matches.
    void start();
    bool matches(QByteArrayView entry) const;
    // For the pass: a matching entry that is a regular file.
    void add(QByteArrayView entry);

private:
    QString m_name;
    QByteArray m_bytes; // the name as the file system's bytes
    bool m_ascii;       // the name is plain ASCII
    bool m_listed = false;
    std::vector<QByteArray> m_files;
};

// Which names one pass keeps: each test sees the bare name's bytes, before
// anything else is looked at; a null test keeps none of that kind.
struct EntryFilter {
    bool (*directory)(QByteArrayView name) = nullptr;
    bool (*file)(QByteArrayView name) = nullptr;
};

// One pass over `dir`: its sub-directories that `keep.directory` accepts into
// `directories`, its regular files that `keep.file` accepts into `files`
// (either list may be null when its test is). Links are followed. The
// entry's own type is used where the file system gives one; only links and
// entries of unknown type are looked up. The lists come back unsorted; the
// error when the directory cannot be read, and the lists are then untouched.
// `lookup`, when given, is filled in by the same pass.
[[nodiscard]] std::optional<RunTimeError> readDirectory(const QString& dir, const EntryFilter& keep,
                                                        NameList* directories, NameList* files,
                                                        NoCaseLookup* lookup = nullptr);
// The same pass through a directory that is held: the entries are those of
// the directory held, wherever its path leads by now.
[[nodiscard]] std::optional<RunTimeError> readDirectory(const ListedDirectory& dir,
                                                        const EntryFilter& keep,
                                                        NameList* directories, NameList* files,
                                                        NoCaseLookup* lookup = nullptr);

} // namespace platform
