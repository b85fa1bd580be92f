#include "install/places.h"

#include "platform/regularfile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>

namespace install {

QStringList lutrisGameFolders(const QString& database)
{
    static const QString Driver = QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(Driver))
        return {};
    // SQLite opens a file by its name, which could lead to a pipe by then
    // and block: it reads a copy of our own, of what one checked open read.
    const std::optional<QByteArray> bytes = platform::readRecordFile(database, 64 << 20);
    QTemporaryFile copy;
    if (!bytes || bytes->isEmpty() || !copy.open() || copy.write(*bytes) != bytes->size() ||
        !copy.flush())
        return {};
    const QString connection = QStringLiteral("marvolt-lutris");
    QStringList folders;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(Driver, connection);
        db.setDatabaseName(copy.fileName());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(
                    QStringLiteral("SELECT directory FROM games WHERE installed = 1 AND "
                                   "(slug LIKE 'duke-nukem-3d%' OR name LIKE 'Duke Nukem 3D%')"))) {
                while (query.next())
                    folders.append(query.value(0).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return folders;
}

} // namespace install
