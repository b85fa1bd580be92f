#include "install/places.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace install {

QStringList lutrisGameFolders(const QString& database)
{
    static const QString Driver = QStringLiteral("QSQLITE");
    if (!QFileInfo(database).isFile() || !QSqlDatabase::isDriverAvailable(Driver))
        return {};
    const QString connection = QStringLiteral("marvolt-lutris");
    QStringList folders;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(Driver, connection);
        db.setDatabaseName(database);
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
