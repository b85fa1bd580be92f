// The manifest as a joiner reads it from a host: what Marvolt writes comes
// back whole, and everything else a host could send is refused with a
// German text naming why.
#include "transfer/manifest.h"
#include "transfer/protocol.h"
#include "transfer/texts.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace transfer;

namespace {

FileFacts facts(const QString& name, const QByteArray& bytes)
{
    return factsOf(bytes, name);
}

Manifest goodManifest()
{
    Manifest m;
    m.engine = QStringLiteral("eduke32");
    m.edition = 0x0bd1dd6e;
    m.map = facts(QStringLiteral("MEGA.MAP"), "map bytes");
    m.files = {{facts(QStringLiteral("mega.zip"), "zip bytes"), FileRole::Archive},
               {facts(QStringLiteral("MEGA.ART"), "art bytes"), FileRole::Companion}};
    return m;
}

QJsonObject goodJson()
{
    return QJsonDocument::fromJson(writeManifest(goodManifest())).object();
}

QJsonObject fileObject(const QString& name, double size, const QString& role)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("size"), size},
            {QStringLiteral("sha256"), QString(64, u'a')},
            {QStringLiteral("role"), role}};
}

// The good manifest with one companion named `name`.
QJsonObject withCompanion(const QString& name)
{
    QJsonObject o = goodJson();
    QJsonArray files = o[QStringLiteral("files")].toArray();
    files.append(fileObject(name, 10, QStringLiteral("companion")));
    o[QStringLiteral("files")] = files;
    return o;
}

QJsonObject withArchiveNamed(const QString& name)
{
    QJsonObject o = goodJson();
    QJsonArray files = o[QStringLiteral("files")].toArray();
    QJsonObject archive = files[0].toObject();
    archive[QStringLiteral("name")] = name;
    files[0] = archive;
    o[QStringLiteral("files")] = files;
    return o;
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The fixed start of a text, before its first placeholder.
QString startOf(const QString& text)
{
    return text.left(text.indexOf(u'%')).trimmed();
}

} // namespace

class TestManifest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenManifestReadsBack()
    {
        const Manifest m = goodManifest();
        const auto read = readManifest(writeManifest(m));
        QVERIFY2(
            std::holds_alternative<Manifest>(read),
            qPrintable(std::get_if<QString>(&read) ? *std::get_if<QString>(&read) : QString()));
        QCOMPARE(std::get<Manifest>(read), m);
        QCOMPARE(std::get<Manifest>(read).mapHolder().facts.name, QStringLiteral("mega.zip"));
        QVERIFY(writeManifest(m).size() < MaxManifestBytes);
    }

    void mapInAnArchivesFolder()
    {
        Manifest m = goodManifest();
        m.map.name = QStringLiteral("maps/MEGA.MAP");
        QVERIFY(std::holds_alternative<Manifest>(readManifest(writeManifest(m))));
        // A loose map is one plain name.
        m.files[0] = {m.map, FileRole::Map};
        const auto read = readManifest(writeManifest(m));
        QVERIFY(std::holds_alternative<QString>(read));
        QVERIFY(std::get<QString>(read).startsWith(text::NotPlainName.left(20)));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // the start of the German text

        QTest::newRow("not JSON") << QByteArray("<html>hello</html>") << text::ManifestNotOurs;
        QTest::newRow("JSON of someone else")
            << QByteArray(R"({"hello":"world"})") << text::ManifestNotOurs;
        QTest::newRow("an array") << QByteArray("[1,2,3]") << text::ManifestNotOurs;
        QJsonObject o = goodJson();
        o[QStringLiteral("version")] = 2;
        QTest::newRow("version 2") << json(o) << startOf(text::ManifestVersion);
        o[QStringLiteral("version")] = QStringLiteral("1");
        QTest::newRow("version as text") << json(o) << startOf(text::ManifestVersion);
        o = goodJson();
        o.remove(QStringLiteral("engine"));
        QTest::newRow("no engine") << json(o) << startOf(text::ManifestField);
        o = goodJson();
        o[QStringLiteral("engine")] = 17;
        QTest::newRow("engine a number") << json(o) << startOf(text::ManifestField);
        o[QStringLiteral("engine")] = QStringLiteral("-x /bin/sh");
        QTest::newRow("engine with blanks") << json(o) << startOf(text::ManifestField);
        o = goodJson();
        o[QStringLiteral("edition")] = QStringLiteral("xyz");
        QTest::newRow("edition not hex") << json(o) << startOf(text::ManifestField);
        o = goodJson();
        o[QStringLiteral("extra")] = QJsonArray();
        QTest::newRow("an unknown field") << json(o) << startOf(text::ManifestExtra);
        o = goodJson();
        o[QStringLiteral("padding")] = QString(70 * 1024, u'x');
        QTest::newRow("larger than the cap") << json(o) << startOf(text::ManifestTooLarge);
        o = goodJson();
        o[QStringLiteral("files")] = QJsonArray();
        QTest::newRow("no files") << json(o) << startOf(text::ManifestFileCount);
        o = goodJson();
        QJsonArray many;
        for (int i = 0; i < MaxManifestFiles + 1; ++i)
            many.append(
                fileObject(QStringLiteral("F%1.ART").arg(i), 1, QStringLiteral("companion")));
        o[QStringLiteral("files")] = many;
        QTest::newRow("too many files") << json(o) << startOf(text::ManifestFileCount);
        o = goodJson();
        o[QStringLiteral("files")] = QJsonObject();
        QTest::newRow("files an object") << json(o) << startOf(text::ManifestField);

        // Names that are not one plain file name.
        const std::pair<const char*, QString> notPlain[] = {
            {"parent", QStringLiteral("../x.map")},
            {"in a folder", QStringLiteral("maps/x.art")},
            {"absolute", QStringLiteral("/etc/passwd")},
            {"backslash", QStringLiteral("..\\x.art")},
            {"drive letter", QStringLiteral("C:x.art")},
            {"device", QStringLiteral("CON")},
            {"device with extension", QStringLiteral("nul.art")},
            {"device with superscript", QStringLiteral("COM\u00B9.art")},
            {"control character", QStringLiteral("a\u0001.art")},
            {"bidi mark", QStringLiteral("x\u202Etra.art")},
            {"format character", QStringLiteral("x\u200B.art")},
            {"ends in dot", QStringLiteral("x.art.")},
            {"ends in blank", QStringLiteral("x.art ")},
            {"hidden", QStringLiteral(".x.art")},
            {"empty", QString()},
        };
        for (const auto& [row, name] : notPlain)
            QTest::newRow(row) << json(withCompanion(name))
                               << (name.isEmpty() ? startOf(text::ManifestField)
                                                  : startOf(text::NotPlainName));
        o = goodJson();
        QJsonObject map = o[QStringLiteral("map")].toObject();
        map[QStringLiteral("name")] = QStringLiteral("../../x.map");
        o[QStringLiteral("map")] = map;
        QTest::newRow("map's name a parent's path in the archive")
            << json(o) << startOf(text::NotPlainName);
        map[QStringLiteral("name")] = QStringLiteral("maps/.hidden/x.map");
        o[QStringLiteral("map")] = map;
        QTest::newRow("map in a hidden folder of the archive")
            << json(o) << startOf(text::NotPlainName);
        map[QStringLiteral("name")] = QStringLiteral("x.txt");
        o[QStringLiteral("map")] = map;
        QTest::newRow("map not a .MAP") << json(o) << startOf(text::NotAMapName);

        QTest::newRow("GRP") << json(withCompanion(QStringLiteral("DUKE3D.GRP")))
                             << startOf(text::GrpFile);
        QTest::newRow("CON outside an archive")
            << json(withCompanion(QStringLiteral("GAME.CON"))) << startOf(text::ConOutside);
        QTest::newRow("DEF outside an archive")
            << json(withCompanion(QStringLiteral("duke3d.def"))) << startOf(text::ConOutside);
        for (const char* exe : {"setup.exe", "RUN.COM", "go.bat", "x.sh", "x.cmd", "lib.so"})
            QTest::newRow(exe) << json(withCompanion(QString::fromLatin1(exe)))
                               << startOf(text::Executable);
        QTest::newRow("archive an executable")
            << json(withArchiveNamed(QStringLiteral("mega.exe"))) << startOf(text::Executable);
        QTest::newRow("archive not an archive")
            << json(withArchiveNamed(QStringLiteral("mega.art")))
            << startOf(text::NotAnArchiveName);

        o = withCompanion(QStringLiteral("BIG.ART"));
        QJsonArray files = o[QStringLiteral("files")].toArray();
        files[2] =
            fileObject(QStringLiteral("BIG.ART"), 129.0 * 1024 * 1024, QStringLiteral("companion"));
        o[QStringLiteral("files")] = files;
        QTest::newRow("a file beyond 128 MB") << json(o) << startOf(text::FileTooLarge);
        files = goodJson()[QStringLiteral("files")].toArray();
        for (int i = 0; i < 5; ++i)
            files.append(fileObject(QStringLiteral("P%1.ART").arg(i), 120.0 * 1024 * 1024,
                                    QStringLiteral("companion")));
        o[QStringLiteral("files")] = files;
        QTest::newRow("all beyond 512 MB") << json(o) << startOf(text::TotalTooLarge);
        files = goodJson()[QStringLiteral("files")].toArray();
        files.append(fileObject(QStringLiteral("X.ART"), -1, QStringLiteral("companion")));
        o[QStringLiteral("files")] = files;
        QTest::newRow("negative size") << json(o) << startOf(text::ManifestField);
        files = goodJson()[QStringLiteral("files")].toArray();
        files.append(fileObject(QStringLiteral("X.ART"), 1.5, QStringLiteral("companion")));
        o[QStringLiteral("files")] = files;
        QTest::newRow("fractional size") << json(o) << startOf(text::ManifestField);
        files = goodJson()[QStringLiteral("files")].toArray();
        QJsonObject badHash = fileObject(QStringLiteral("X.ART"), 1, QStringLiteral("companion"));
        badHash[QStringLiteral("sha256")] = QStringLiteral("abc");
        files.append(badHash);
        o[QStringLiteral("files")] = files;
        QTest::newRow("short hash") << json(o) << startOf(text::ManifestField);
        files = goodJson()[QStringLiteral("files")].toArray();
        files.append(fileObject(QStringLiteral("X.ART"), 1, QStringLiteral("program")));
        o[QStringLiteral("files")] = files;
        QTest::newRow("unknown role") << json(o) << startOf(text::ManifestField);
        QTest::newRow("one name twice")
            << json(withCompanion(QStringLiteral("mega.art"))) << startOf(text::ManifestTwice);
        files = goodJson()[QStringLiteral("files")].toArray();
        files.removeAt(0);
        o[QStringLiteral("files")] = files;
        QTest::newRow("no file holds the map") << json(o) << startOf(text::ManifestNoMap);
        files = goodJson()[QStringLiteral("files")].toArray();
        files.append(fileObject(QStringLiteral("other.zip"), 1, QStringLiteral("archive")));
        o[QStringLiteral("files")] = files;
        QTest::newRow("two archives") << json(o) << startOf(text::ManifestNoMap);
        files = goodJson()[QStringLiteral("files")].toArray();
        files[0] = fileObject(QStringLiteral("MEGA.MAP"), 9, QStringLiteral("map"));
        o[QStringLiteral("files")] = files;
        QTest::newRow("loose map unlike the map") << json(o) << startOf(text::ManifestNoMap);
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const auto read = readManifest(bytes);
        QVERIFY(std::holds_alternative<QString>(read));
        const QString message = std::get<QString>(read);
        QVERIFY2(message.startsWith(expected), qPrintable(message));
    }

    void content_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("refused");
        QTest::newRow("DOS or Windows program") << QByteArray("MZ\x90\0\3\0\0\0", 8) << true;
        QTest::newRow("ELF program") << QByteArray("\x7f"
                                                   "ELF\2\1\1\0")
                                     << true;
        QTest::newRow("script") << QByteArray("#!/bin/sh\nrm") << true;
        QTest::newRow("GRP") << QByteArray("KenSilverman") << true;
        QTest::newRow("short") << QByteArray("M") << false;
        QTest::newRow("map") << QByteArray("\7\0\0\0\0\0\0\0", 8) << false;
        QTest::newRow("zip") << QByteArray("PK\3\4\24\0") << false;
    }
    void content()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, refused);
        QCOMPARE(refusedContent(QStringLiteral("X.MAP"), head).has_value(), refused);
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("file"); // -1 the manifest, -2 no request
        QTest::newRow("manifest") << manifestRequest().chopped(1) << -1;
        QTest::newRow("file 0") << fileRequest(0).chopped(1) << 0;
        QTest::newRow("file 31") << fileRequest(31).chopped(1) << 31;
        QTest::newRow("a path") << QByteArray("MARVOLT-MAP 1 FILE ../etc/passwd") << -2;
        QTest::newRow("a name") << QByteArray("MARVOLT-MAP 1 FILE MEGA.MAP") << -2;
        QTest::newRow("negative") << QByteArray("MARVOLT-MAP 1 FILE -1") << -2;
        QTest::newRow("leading zero") << QByteArray("MARVOLT-MAP 1 FILE 01") << -2;
        QTest::newRow("huge") << QByteArray("MARVOLT-MAP 1 FILE 99999999999") << -2;
        QTest::newRow("another version") << QByteArray("MARVOLT-MAP 2 MANIFEST") << -2;
        QTest::newRow("HTTP") << QByteArray("GET / HTTP/1.0") << -2;
    }
    void requests()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, file);
        const std::optional<Request> request = parseRequest(line);
        QCOMPARE(request.has_value(), file != -2);
        if (request)
            QCOMPARE(request->manifest ? -1 : request->file, file);
    }

    void manifestPort()
    {
        QCOMPARE(manifestPortFor(23513), 23514);
        QCOMPARE(manifestPortFor(21300), 21301);
        QCOMPARE(manifestPortFor(65535), 65534);
    }
};

QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
