#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <tuple>

#include <archive.h>
#include <archive_entry.h>
#include <vector>

// Writes real zip and 7z archives for the tests with libarchive's writer.
// A name may be given as raw bytes; a zip's names may be patched afterwards
// (patchName) to bytes no writer would put there, as old DOS tools did.
struct TestArchive {
    enum class Format { Zip, SevenZip };
    struct Entry {
        QByteArray name;
        QByteArray bytes;
        enum Kind { File, Directory, Symlink, Hardlink } kind = File;
        QByteArray target; // what a link names
        int repeat = 1;    // a file's bytes are `bytes` this many times over
    };

    Format format = Format::Zip;
    std::vector<Entry> entries;
    // Zip only: names marked UTF-8, and the entries' encryption.
    bool utf8Flag = false;
    QByteArray passphrase;

    TestArchive& add(const QByteArray& name, const QByteArray& bytes = "x")
    {
        entries.push_back({name, bytes, Entry::File, {}});
        return *this;
    }
    TestArchive& addLink(const QByteArray& name, const QByteArray& target,
                         Entry::Kind kind = Entry::Symlink)
    {
        entries.push_back({name, {}, kind, target});
        return *this;
    }

    QByteArray bytes() const
    {
        QByteArray out;
        archive* w = archive_write_new();
        if (format == Format::Zip) {
            archive_write_set_format_zip(w);
            archive_write_set_options(w, utf8Flag ? "hdrcharset=UTF-8" : "");
            if (!passphrase.isEmpty()) {
                archive_write_set_options(w, "zip:encryption=zipcrypt");
                archive_write_set_passphrase(w, passphrase.constData());
            }
        } else {
            archive_write_set_format_7zip(w);
        }
        // Into a buffer that grows as the archive does, however much its
        // entries hold, without a padded last block.
        archive_write_set_bytes_in_last_block(w, 1);
        archive_write_open2(w, &out, nullptr, &TestArchive::append, nullptr, nullptr);
        for (const Entry& e : entries) {
            archive_entry* entry = archive_entry_new();
            // A Unicode name goes in as wide characters, which no locale converts.
            if (utf8Flag || format == Format::SevenZip)
                archive_entry_copy_pathname_w(
                    entry, QString::fromUtf8(e.name).toStdWString().c_str());
            else
                archive_entry_copy_pathname(entry, e.name.constData());
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_mtime(entry, 1700000000, 0);
            switch (e.kind) {
            case Entry::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, e.bytes.size() * e.repeat);
                break;
            case Entry::Directory:
                archive_entry_set_filetype(entry, AE_IFDIR);
                archive_entry_set_perm(entry, 0755);
                break;
            case Entry::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.target.constData());
                break;
            case Entry::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.target.constData());
                break;
            }
            archive_write_header(w, entry);
            for (int i = 0; e.kind == Entry::File && !e.bytes.isEmpty() && i < e.repeat; ++i)
                archive_write_data(w, e.bytes.constData(), size_t(e.bytes.size()));
            archive_entry_free(entry);
        }
        archive_write_close(w);
        archive_write_free(w);
        return out;
    }

    bool write(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes()) >= 0;
    }

    // Makes the entry `name` of written zip bytes claim `size` bytes unpacked,
    // in its local and its central header, whatever it really holds.
    static QByteArray claimSize(QByteArray zip, const QByteArray& name, quint32 size)
    {
        const char little[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
        const QByteArray field(little, 4);
        for (const auto& [signature, sizeAt, nameAt] :
             {std::tuple{"PK\x03\x04", 22, 30}, std::tuple{"PK\x01\x02", 24, 46}}) {
            for (qsizetype at = zip.indexOf(signature); at >= 0;
                 at = zip.indexOf(signature, at + 4))
                if (zip.mid(at + nameAt, name.size()) == name)
                    zip.replace(at + sizeAt, 4, field);
        }
        return zip;
    }

    // Replaces every occurrence of the name `from` by `to` (same length) in
    // written zip bytes: the local and the central header.
    static QByteArray patchName(QByteArray zip, const QByteArray& from, const QByteArray& to)
    {
        for (qsizetype at = zip.indexOf(from); at >= 0; at = zip.indexOf(from, at + 1))
            zip.replace(at, from.size(), to);
        return zip;
    }

private:
    static la_ssize_t append(archive*, void* out, const void* buffer, size_t length)
    {
        static_cast<QByteArray*>(out)->append(static_cast<const char*>(buffer),
                                              qsizetype(length));
        return la_ssize_t(length);
    }
};
