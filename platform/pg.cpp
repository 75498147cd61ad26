#include "platform/pg.h"

#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

QByteArray paramText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return v.toBool() ? "t" : "f";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

} // namespace

PgResult::PgResult(PGresult *r)
    : r_(r, PQclear)
{
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    ok_ = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN || s == PGRES_COPY_OUT;
    if (!ok_ && r) {
        if (const char *st = PQresultErrorField(r, PG_DIAG_SQLSTATE))
            sqlState_ = QString::fromLatin1(st);
        const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        error_ = QString::fromUtf8(primary ? primary : PQresultErrorMessage(r)).trimmed();
    }
}

int PgResult::rows() const
{
    return r_ ? PQntuples(r_.get()) : 0;
}

int PgResult::columns() const
{
    return r_ ? PQnfields(r_.get()) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return !r_ || PQgetisnull(r_.get(), row, column);
}

QString PgResult::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(r_.get(), row, column), PQgetlength(r_.get(), row, column));
}

QByteArray PgResult::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QByteArray(PQgetvalue(r_.get(), row, column), PQgetlength(r_.get(), row, column));
}

qint64 PgResult::integer(int row, int column) const
{
    return isNull(row, column) ? 0 : QByteArray(PQgetvalue(r_.get(), row, column)).toLongLong();
}

int PgResult::affected() const
{
    return r_ ? QByteArray(PQcmdTuples(r_.get())).toInt() : 0;
}

PgConnection::PgConnection() = default;

PgConnection::~PgConnection()
{
    close();
}

void PgConnection::close()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    pending_.clear();
}

bool PgConnection::isOpen() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PgConnection::lostConnection() const
{
    return lost_ || !isOpen();
}

QString PgConnection::clean(QString message) const
{
    // libpq does not repeat a password, but a message is shown and must never carry one.
    if (!params_.password.isEmpty())
        message.replace(params_.password, u"***"_s);
    return message.trimmed();
}

void PgConnection::setError(const QString &what)
{
    error_ = clean(what);
}

bool PgConnection::open(const PgParams &params)
{
    close();
    params_ = params;
    lost_ = false;
    needsPassword_ = false;
    errorState_.clear();
    // Keywords and values go to libpq as separate arrays: nothing typed into the settings can
    // change the meaning of the connection string.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    auto add = [&](const char *k, const QString &v) {
        if (v.isEmpty())
            return;
        keys.emplace_back(k);
        values.push_back(v.toUtf8());
    };
    add("host", params.host);
    add("port", params.port);
    add("dbname", params.dbname);
    add("user", params.user);
    add("sslmode", params.sslmode);
    add("password", params.password);
    add("client_encoding", u"UTF8"_s);
    add("application_name", u"trv"_s);
    add("connect_timeout", u"5"_s);
    // The limits go with the connection's start, before any statement of it runs.
    add("options", u"-c lock_timeout=%1 -c statement_timeout=%2"_s.arg(std::max(0, params.lockTimeoutMs))
                       .arg(std::max(0, params.statementTimeoutMs)));
    std::vector<const char *> k;
    std::vector<const char *> v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        needsPassword_ = conn_ && PQconnectionNeedsPassword(conn_) && params.password.isEmpty();
        const QString why = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)) : u"нет памяти"_s;
        const QString where = params.host.isEmpty() ? u"по умолчанию"_s : params.host;
        setError(u"Не удалось подключиться к серверу PostgreSQL (%1, база \"%2\", пользователь \"%3\"): %4"_s.arg(
            where, params.dbname, params.user, why.trimmed()));
        close();
        lost_ = true;
        return false;
    }
    return true;
}

PgResult PgConnection::exec(const char *sql, const QVariantList &params)
{
    if (!conn_) {
        lost_ = true;
        PgResult r;
        r.error_ = u"нет соединения с сервером"_s;
        errorState_.clear();
        setError(u"Соединение с сервером PostgreSQL потеряно: "_s + r.error_);
        return r;
    }
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    texts.reserve(size_t(params.size()));
    for (const QVariant &p : params) {
        if (!p.isValid() || p.isNull()) {
            texts.emplace_back();
            values.push_back(nullptr);
        } else {
            texts.push_back(paramText(p));
            values.push_back(texts.back().constData());
        }
    }
    PgResult r(PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    keepNotifications();
    if (!r.ok()) {
        // No SQLSTATE means libpq itself gave up on the connection; class 08 and the shutdown
        // states (57P01..57P03) are the server going away.
        const bool gone = PQstatus(conn_) != CONNECTION_OK || r.sqlState_.isEmpty() ||
                          r.sqlState_.startsWith(u"08"_s) || r.sqlState_.startsWith(u"57P"_s);
        if (gone) {
            lost_ = true;
            if (r.error_.isEmpty())
                r.error_ = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
            errorState_ = r.sqlState_;
            setError(u"Соединение с сервером PostgreSQL потеряно: "_s + r.error_);
        } else if (r.sqlState_ == u"25P02"_s && !error_.isEmpty()) {
            // The transaction was already aborted by the failure told before: that one stays.
            r.sqlState_ = errorState_;
            r.error_ = error_;
        } else {
            errorState_ = r.sqlState_;
            setError(r.error_);
        }
    }
    return r;
}

bool PgConnection::execOk(const char *sql, const QVariantList &params)
{
    return exec(sql, params).ok();
}

bool PgConnection::copyIn(const char *sql, const QByteArray &data)
{
    PgResult start = exec(sql);
    if (!start.ok())
        return false;
    constexpr qsizetype kChunk = 1 << 20;
    for (qsizetype at = 0; at < data.size(); at += kChunk) {
        const int n = int(std::min(kChunk, data.size() - at));
        if (PQputCopyData(conn_, data.constData() + at, n) != 1) {
            setError(QString::fromUtf8(PQerrorMessage(conn_)));
            return false;
        }
    }
    if (PQputCopyEnd(conn_, nullptr) != 1) {
        setError(QString::fromUtf8(PQerrorMessage(conn_)));
        return false;
    }
    bool ok = true;
    while (PGresult *res = PQgetResult(conn_)) {
        PgResult r(res);
        if (!r.ok()) {
            ok = false;
            errorState_ = r.sqlState_;
            setError(r.error_);
        }
    }
    keepNotifications();
    if (PQstatus(conn_) != CONNECTION_OK)
        lost_ = true;
    return ok;
}

bool PgConnection::copyOut(const char *sql, const std::function<void(const char *, int)> &sink)
{
    PgResult start = exec(sql);
    if (!start.ok())
        return false;
    for (;;) {
        char *buf = nullptr;
        const int n = PQgetCopyData(conn_, &buf, 0);
        if (n > 0) {
            sink(buf, n);
            PQfreemem(buf);
            continue;
        }
        if (n == -2) {
            setError(QString::fromUtf8(PQerrorMessage(conn_)));
            lost_ = PQstatus(conn_) != CONNECTION_OK;
            return false;
        }
        break;
    }
    bool ok = true;
    while (PGresult *res = PQgetResult(conn_)) {
        PgResult r(res);
        if (!r.ok()) {
            ok = false;
            errorState_ = r.sqlState_;
            setError(r.error_);
        }
    }
    keepNotifications();
    if (PQstatus(conn_) != CONNECTION_OK) {
        lost_ = true;
        ok = false;
    }
    return ok;
}

int PgConnection::socket() const
{
    return conn_ ? PQsocket(conn_) : -1;
}

void PgConnection::keepNotifications()
{
    if (!conn_)
        return;
    while (PGnotify *n = PQnotifies(conn_)) {
        pending_.append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid});
        PQfreemem(n);
    }
}

QList<PgConnection::Notification> PgConnection::takeNotifications()
{
    if (conn_ && !PQconsumeInput(conn_)) {
        lost_ = true;
        setError(u"Соединение с сервером PostgreSQL потеряно: "_s + QString::fromUtf8(PQerrorMessage(conn_)));
    }
    keepNotifications();
    return std::exchange(pending_, {});
}

int PgConnection::backendPid() const
{
    return conn_ ? PQbackendPID(conn_) : 0;
}

void PgConnection::appendCopyValue(QByteArray &line, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        line += "\\N";
        return;
    }
    const QByteArray t = paramText(value);
    for (char c : t) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += c;
        }
    }
}

QString PgConnection::identifier(const QString &name) const
{
    const QByteArray n = name.toUtf8();
    char *q = conn_ ? PQescapeIdentifier(conn_, n.constData(), size_t(n.size())) : nullptr;
    if (!q)
        return u"\""_s + QString(name).replace(u"\""_s, u"\"\""_s) + u"\""_s;
    const QString out = QString::fromUtf8(q);
    PQfreemem(q);
    return out;
}

bool PgConnection::parseConnectionString(const QString &text, PgParams &out, QString &error)
{
    char *why = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.toUtf8().constData(), &why);
    if (!options) {
        error = why ? QString::fromUtf8(why).trimmed() : u"нет памяти"_s;
        if (why)
            PQfreemem(why);
        return false;
    }
    out = PgParams{};
    QStringList unknown;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromLatin1(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (key == u"host"_s || key == u"hostaddr"_s)
            out.host = value;
        else if (key == u"port"_s)
            out.port = value;
        else if (key == u"dbname"_s)
            out.dbname = value;
        else if (key == u"user"_s)
            out.user = value;
        else if (key == u"sslmode"_s)
            out.sslmode = value;
        else if (key == u"password"_s)
            out.password = value;
        else if (key != u"client_encoding"_s && key != u"application_name"_s && key != u"connect_timeout"_s)
            unknown << key;
    }
    PQconninfoFree(options);
    if (!unknown.isEmpty()) {
        error =
            u"параметры %1 программа не передает серверу; оставьте host, port, dbname, user, sslmode (пароль — в ~/.pgpass)"_s
                .arg(unknown.join(u", "_s));
        return false;
    }
    return true;
}

} // namespace trv
