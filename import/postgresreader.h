#pragma once

#include "import/schema.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <optional>

class DatabaseConnection;
class QSqlDatabase;

// The tables of a live PostgreSQL database (version 11 or later), read from
// its catalogue through Qt SQL's PostgreSQL driver: every schema but the
// system ones, partitions folded into their parents. The connection is given
// as a libpq URI (postgresql://user:password@host:port/dbname?options); a
// password missing from it comes from PGPASSWORD or ~/.pgpass, as libpq does.
class PostgresReader
{
public:
    explicit PostgresReader(const QString& uri);

    static bool isConnectionUri(const QString& source);
    // The URI without its password, to be shown in messages.
    static QString shown(const QString& uri);

    std::optional<Schema> read();
    QString errorString() const;

private:
    using TableKey = QPair<QString, QString>;

    bool configure(QSqlDatabase& database);
    bool readTables(DatabaseConnection& connection, Schema& schema);
    bool readColumns(DatabaseConnection& connection, Schema& schema);
    bool readUniqueKeys(DatabaseConnection& connection, Schema& schema);
    bool readForeignKeys(DatabaseConnection& connection, Schema& schema);
    Schema::Table* tableOf(Schema& schema, qint64 oid);

    const QString uri;
    QHash<qint64, TableKey> tablesByOid;
    QString m_errorString;
};
