#pragma once
// Where the base lives: the folder Base/ beside the program (the default) or a database on a
// PostgreSQL server. Section "Server" of trv.ini; the password is never kept there.
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "platform/pg.h"

#include <QString>

#include <optional>

namespace trv {

struct BaseLocation
{
    bool onServer = false; // key "mode": "server", or "folder" (the default)
    QString host;          // a name, an address, or the folder of the server's Unix socket
    QString port = QStringLiteral("5432");
    QString dbname = QStringLiteral("trv");
    QString user;
    QString sslmode = QStringLiteral("prefer");

    PgParams params() const;
    friend bool operator==(const BaseLocation &, const BaseLocation &) = default;
};

QString baseLocationSection(); // "Server"
// The sslmode values libpq knows, in the order the settings dialog offers them.
QStringList sslModes();

// Reads the section; a value that cannot be right (a port that is no number, an unknown sslmode,
// an unknown mode) keeps its default and is named in `problem`.
BaseLocation readBaseLocation(const IniFile &ini, QString *problem = nullptr);
SaveResult writeBaseLocation(IniFile &ini, const BaseLocation &location);

} // namespace trv
