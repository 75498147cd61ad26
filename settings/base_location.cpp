#include "settings/base_location.h"

using namespace Qt::StringLiterals;

namespace trv {

QString baseLocationSection()
{
    return u"Server"_s;
}

QStringList sslModes()
{
    return {u"disable"_s, u"allow"_s, u"prefer"_s, u"require"_s, u"verify-ca"_s, u"verify-full"_s};
}

PgParams BaseLocation::params() const
{
    PgParams p;
    p.host = host;
    p.port = port;
    p.dbname = dbname;
    p.user = user;
    p.sslmode = sslmode;
    return p;
}

BaseLocation readBaseLocation(const IniFile &ini, QString *problem)
{
    BaseLocation l;
    const QString s = baseLocationSection();
    QStringList wrong;
    const QString mode = ini.readString(s, u"mode", u"folder"_s).trimmed().toLower();
    if (mode == u"server"_s)
        l.onServer = true;
    else if (mode != u"folder"_s)
        wrong << u"mode=%1"_s.arg(mode);
    l.host = ini.readString(s, u"host", l.host).trimmed();
    const QString port = ini.readString(s, u"port", l.port).trimmed();
    bool ok = false;
    const int n = port.toInt(&ok);
    if (ok && n > 0 && n < 65536)
        l.port = QString::number(n);
    else
        wrong << u"port=%1"_s.arg(port);
    l.dbname = ini.readString(s, u"dbname", l.dbname).trimmed();
    l.user = ini.readString(s, u"user", l.user).trimmed();
    const QString ssl = ini.readString(s, u"sslmode", l.sslmode).trimmed().toLower();
    if (sslModes().contains(ssl))
        l.sslmode = ssl;
    else
        wrong << u"sslmode=%1"_s.arg(ssl);
    if (problem && !wrong.isEmpty())
        *problem = u"В разделе [Server] файла trv.ini неверные значения (%1); взяты значения по умолчанию."_s.arg(
            wrong.join(u", "_s));
    return l;
}

SaveResult writeBaseLocation(IniFile &ini, const BaseLocation &l)
{
    return ini.writeStrings(baseLocationSection(), {{u"mode"_s, l.onServer ? u"server"_s : u"folder"_s},
                                                    {u"host"_s, l.host},
                                                    {u"port"_s, l.port},
                                                    {u"dbname"_s, l.dbname},
                                                    {u"user"_s, l.user},
                                                    {u"sslmode"_s, l.sslmode}});
}

} // namespace trv
