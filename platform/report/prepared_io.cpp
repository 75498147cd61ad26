#include "platform/report/prepared_io.h"

#include "platform/atomic_file.h"

#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

constexpr int kVersion = 1;

QJsonArray numbers(std::initializer_list<double> v)
{
    QJsonArray a;
    for (double d : v)
        a.append(d);
    return a;
}

// Reads with every field checked; the first fault stops the load.
class Reader
{
public:
    QString error;

    bool fail(const QString &what)
    {
        if (error.isEmpty())
            error = what;
        return false;
    }

    bool nums(const QJsonValue &v, int count, double *out)
    {
        const QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != count)
            return fail(u"неверный список чисел"_s);
        for (int i = 0; i < count; ++i) {
            if (!a[i].isDouble() || !std::isfinite(a[i].toDouble()) || std::abs(a[i].toDouble()) > 1e5)
                return fail(u"неверное число"_s);
            out[i] = a[i].toDouble();
        }
        return true;
    }

    bool text(const QJsonObject &o, TextOp &t)
    {
        double r[4];
        if (!nums(o.value(u"r"_s), 4, r))
            return false;
        t.rect = QRectF(r[0], r[1], r[2], r[3]);
        const QJsonValue f = o.value(u"f"_s), s = o.value(u"s"_s), a = o.value(u"a"_s), x = o.value(u"t"_s);
        if (!f.isString() || !s.isDouble() || !a.isDouble() || !x.isString())
            return fail(u"неверный текст"_s);
        t.family = f.toString();
        t.pointSize = s.toDouble();
        if (!(t.pointSize >= 1 && t.pointSize <= 200))
            return fail(u"неверный размер шрифта"_s);
        t.align = a.toInt();
        t.text = x.toString();
        t.bold = o.value(u"b"_s).toBool();
        t.italic = o.value(u"i"_s).toBool();
        t.wrap = o.value(u"w"_s).toBool();
        t.pitch = std::max(0.0, o.value(u"p"_s).toDouble());
        t.indent = std::max(0.0, o.value(u"n"_s).toDouble());
        const QJsonValue lines = o.value(u"l"_s);
        if (!lines.isArray())
            return fail(u"нет строк текста"_s);
        for (const QJsonValue &lv : lines.toArray()) {
            const QJsonArray la = lv.toArray();
            if (la.size() != 3 || !la[0].isString())
                return fail(u"неверная строка текста"_s);
            double p[2];
            if (!nums(QJsonArray{la[1], la[2]}, 2, p))
                return false;
            t.lines.append(TextLine{la[0].toString(), QPointF(p[0], p[1])});
        }
        return true;
    }

    bool page(const QJsonObject &o, PreparedPage &p)
    {
        double sz[2];
        if (!nums(o.value(u"size"_s), 2, sz))
            return false;
        p.size = QSizeF(sz[0], sz[1]);
        p.landscape = o.value(u"landscape"_s).toBool();
        for (const QJsonValue &tv : o.value(u"texts"_s).toArray()) {
            TextOp t;
            if (!tv.isObject() || !text(tv.toObject(), t))
                return fail(u"неверный текст"_s);
            p.texts.append(std::move(t));
        }
        for (const QJsonValue &lv : o.value(u"lines"_s).toArray()) {
            double v[5];
            const QJsonArray a = lv.toArray();
            if (a.size() != 6 || !a[5].isBool())
                return fail(u"неверная линия"_s);
            if (!nums(QJsonArray{a[0], a[1], a[2], a[3], a[4]}, 5, v))
                return false;
            p.lines.append(LineOp{QPointF(v[0], v[1]), QPointF(v[2], v[3]), v[4], a[5].toBool()});
        }
        return true;
    }
};

} // namespace

QByteArray preparedToJson(const PreparedReport &r)
{
    QJsonArray pages;
    for (const PreparedPage &p : r.pages) {
        QJsonArray texts, lines;
        for (const TextOp &t : p.texts) {
            QJsonArray ls;
            for (const TextLine &l : t.lines)
                ls.append(QJsonArray{l.text, l.baseline.x(), l.baseline.y()});
            QJsonObject o{{u"r"_s, numbers({t.rect.x(), t.rect.y(), t.rect.width(), t.rect.height()})},
                          {u"f"_s, t.family},
                          {u"s"_s, t.pointSize},
                          {u"a"_s, t.align},
                          {u"t"_s, t.text},
                          {u"l"_s, ls}};
            if (t.bold)
                o.insert(u"b"_s, true);
            if (t.italic)
                o.insert(u"i"_s, true);
            if (t.wrap)
                o.insert(u"w"_s, true);
            if (t.pitch > 0)
                o.insert(u"p"_s, t.pitch);
            if (t.indent > 0)
                o.insert(u"n"_s, t.indent);
            texts.append(o);
        }
        for (const LineOp &l : p.lines)
            lines.append(QJsonArray{l.p1.x(), l.p1.y(), l.p2.x(), l.p2.y(), l.width, l.dotted});
        pages.append(QJsonObject{{u"size"_s, numbers({p.size.width(), p.size.height()})},
                                 {u"landscape"_s, p.landscape},
                                 {u"texts"_s, texts},
                                 {u"lines"_s, lines}});
    }
    QJsonObject root{{u"format"_s, u"trvrep"_s}, {u"version"_s, kVersion}, {u"name"_s, r.name}, {u"pages"_s, pages}};
    if (!r.title.isEmpty())
        root.insert(u"title"_s, r.title);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<PreparedReport> preparedFromJson(const QByteArray &json, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    const QJsonObject root = doc.object();
    auto bad = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (pe.error != QJsonParseError::NoError || !doc.isObject() || root.value(u"format"_s).toString() != u"trvrep"_s)
        return bad(u"Файл не является подготовленным отчетом."_s);
    if (root.value(u"version"_s).toInt() != kVersion)
        return bad(u"Подготовленный отчет записан другой версией программы."_s);
    PreparedReport r;
    r.name = root.value(u"name"_s).toString();
    r.title = root.value(u"title"_s).toString();
    Reader reader;
    for (const QJsonValue &pv : root.value(u"pages"_s).toArray()) {
        PreparedPage p;
        if (!pv.isObject() || !reader.page(pv.toObject(), p))
            return bad(u"Подготовленный отчет поврежден: %1."_s.arg(reader.error.isEmpty() ? u"неверный лист"_s
                                                                                           : reader.error));
        r.pages.append(std::move(p));
    }
    if (r.pages.isEmpty())
        return bad(u"В подготовленном отчете нет ни одного листа."_s);
    return r;
}

bool savePrepared(const PreparedReport &r, const QString &path, QString *error)
{
    const SaveResult s = saveFileAtomically(path, preparedToJson(r));
    if (!s.ok && error)
        *error = s.error;
    return s.ok;
}

std::optional<PreparedReport> loadPrepared(const QString &path, QString *error)
{
    const FileRead f = readRegularFile(path, maxPreparedFileSize);
    if (!f.ok()) {
        if (error)
            *error = u"Не удалось открыть подготовленный отчет \"%1\": %2."_s.arg(QFileInfo(path).fileName(), f.reason);
        return std::nullopt;
    }
    QString why;
    auto r = preparedFromJson(f.bytes, &why);
    if (!r && error)
        *error = u"Файл \"%1\": %2"_s.arg(QFileInfo(path).fileName(), why);
    return r;
}

} // namespace trv::report
