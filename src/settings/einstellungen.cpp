#include "settings/einstellungen.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/profiletext.h"
#include "settings/texts.h"

#include <QLocale>
#include <QSet>

#include <cmath>
#include <cstdlib>

namespace settings {

double numericValue(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    auto isDigit = [&](qsizetype k) {
        return k < n && text.at(k) >= QLatin1Char('0') && text.at(k) <= QLatin1Char('9');
    };
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        qsizetype k = i + 1;
        while (isDigit(k)) {
            ++k;
            ++digits;
        }
        if (digits > 0)
            i = k;
    }
    if (digits == 0)
        return 0;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        if (k < n && (text.at(k) == QLatin1Char('+') || text.at(k) == QLatin1Char('-')))
            ++k;
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    const QByteArray number = text.mid(start, i - start).toLatin1();
    return std::strtod(number.constData(), nullptr);
}

QString gameFile(const QString& dukeVerz, const char* name)
{
    if (dukeVerz.isEmpty())
        return {};
    return platform::gameFilePath(dukeVerz, QLatin1String(name));
}

QString gameFile(const QString& dukeVerz, const platform::NoCaseLookup& seen)
{
    if (dukeVerz.isEmpty())
        return {};
    if (!seen.listed())
        return platform::gameFilePath(dukeVerz, seen.name());
    const QString found = seen.found();
    return dukeVerz + (found.isEmpty() ? seen.name() : found);
}

namespace {

// The report for a write to `file`: only its first failure in this run.
WriteReport report(bool written, const QString& file)
{
    static QSet<QString> reported;
    if (written || reported.contains(file))
        return std::nullopt;
    reported.insert(file);
    return settings::text::CannotSave.arg(
        file, platform::profileWriteErrorText(platform::lastProfileWriteError()));
}

WriteReport write(const StoredKey& key, const QString& value)
{
    return report(platform::writeProfile(QLatin1String(key.section), QLatin1String(key.key), value),
                  platform::userProfilePath());
}

platform::ProfileText read(const StoredKey& key)
{
    return platform::readProfile(QLatin1String(key.section), QLatin1String(key.key),
                                 QLatin1String(key.defaultText), key.bufferSize);
}
} // namespace

WriteReport writeDukeDir(const QString& dukeVerz)
{
    return report(platform::writeProfilePath(QLatin1String(DukeDir.section),
                                             QLatin1String(DukeDir.key), dukeVerz),
                  platform::userProfilePath());
}

WriteReport writeNetzwerk(int state)
{
    return write(Netzwerk, QString::number(state));
}

WriteReport writeAnzahlSpieler(const QString& digits)
{
    return write(AnzahlSpieler, digits);
}

NetzEinstellungen readNetzEinstellungen()
{
    const double rolle = numericValue(read(NetzServer).text);
    return {rolle != 0 && rolle != 2, read(NetzAdresse).text, read(NetzPort).text,
            read(NetzPortQuelle).text, rolle == 2};
}

WriteReport writeNetzEinstellungen(const NetzEinstellungen& netz)
{
    // All three are tried; the first failure is the one reported.
    WriteReport first = write(NetzServer, netz.ueberServer ? QStringLiteral("2")
                                          : netz.server    ? QStringLiteral("1")
                                                           : QStringLiteral("0"));
    for (const auto& [key, value] :
         {std::pair{NetzAdresse, netz.adresse}, std::pair{NetzPort, netz.port}})
        if (WriteReport report = write(key, value); report && !first)
            first = report;
    // A source port's own: written once the player chose one of theirs.
    if (netz.portQuelle != read(NetzPortQuelle).text)
        if (WriteReport report = write(NetzPortQuelle, netz.portQuelle); report && !first)
            first = report;
    return first;
}

std::optional<QSize> readFenstergroesse()
{
    const QStringList parts = read(Fenstergroesse).text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    int size[2] = {};
    for (int i = 0; i < 2; ++i) {
        const QString& part = parts.at(i);
        bool ok = !part.isEmpty();
        for (const QChar c : part)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        size[i] = ok ? part.toInt(&ok) : 0; // toInt fails beyond int's range
        if (!ok || size[i] <= 0)
            return std::nullopt;
    }
    return QSize(size[0], size[1]);
}

WriteReport writeFenstergroesse(QSize twips)
{
    return write(Fenstergroesse,
                 QStringLiteral("%1x%2").arg(twips.width()).arg(twips.height()));
}

WriteReport writePlayerName(const QString& dukeVerz, const QString& name)
{
    const QString file = gameFile(dukeVerz, GameConfigFile);
    if (file.isEmpty())
        return std::nullopt; // no game directory: nothing to write into
    return report(platform::writePrivateProfile(QLatin1String(PlayerName.section),
                                                QLatin1String(PlayerName.key),
                                                QLatin1Char('"') + name + QLatin1Char('"'), file),
                  file);
}

void LadeEinstellungen(LoadTarget& target)
{
    // 1-2: the game directory, or the dialog when none is stored. Any absolute
    // path counts, the root ("//" as the dialog stores it) included; an empty
    // or relative one does not.
    const platform::ProfileText dir = platform::readProfilePath(
        QLatin1String(DukeDir.section), QLatin1String(DukeDir.key), DukeDir.bufferSize);
    const QString dukeVerz =
        platform::isAbsolutePath(dir.text) ? dir.text : target.chooseGameDirectory();
    target.setDukeVerz(dukeVerz);

    // 3: the directory list goes there; a failure leaves it where it was. The
    // same pass finds the game's configuration.
    platform::NoCaseLookup seen{QLatin1String(GameConfigFile)};
    (void)target.setDirectory(dukeVerz, seen);

    // 4: the player's name from the game's configuration.
    const QString config = gameFile(dukeVerz, seen);
    QString name = QLatin1String(PlayerName.defaultText);
    if (!config.isEmpty())
        name = platform::readPrivateProfile(
                   QLatin1String(PlayerName.section), QLatin1String(PlayerName.key),
                   QLatin1String(PlayerName.defaultText), PlayerName.bufferSize, config)
                   .text;
    target.setPlayerName(name);

    // 5: the network switch, its numeric value rounded (half to even).
    const double state = std::nearbyint(numericValue(read(Netzwerk).text));
    if (state >= 0 && state <= 2)
        (void)target.setNetzwerk(int(state)); // 0 to 2 are all states the switch takes

    // 6: the player count, written back in its shortest decimal form.
    const double count = numericValue(read(AnzahlSpieler).text);
    target.setAnzahlText(QString::number(count, 'g', QLocale::FloatingPointShortest));
}

} // namespace settings
