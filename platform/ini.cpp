#include "platform/ini.h"

#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

bool isBlank(QChar c)
{
    // The blanks the profile functions skip around names and values (Ctrl-Z included).
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == QChar(0x1A);
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The same blanks as bytes: each is one byte in code page 1251, so trimming bytes and trimming
// the decoded text agree.
bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

void trimBytes(const char *d, qsizetype &b, qsizetype &e)
{
    while (b < e && isBlankByte(d[b]))
        ++b;
    while (e > b && isBlankByte(d[e - 1]))
        --e;
}

// Names are ours, but keep them from breaking a line all the same.
QString cleanName(QStringView name)
{
    QString s = IniFile::flattenValue(name);
    s.replace(u'=', u' ');
    s.replace(u']', u' ');
    return trimBlanks(s);
}

} // namespace

IniFile::IniFile(const QString &path)
    : path_(path)
{
}

bool IniFile::load()
{
    parse({});
    loadError_.clear();
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString shown = QDir::toNativeSeparators(path_);
    if (!info.isFile()) {
        loadError_ = u"\"%1\" не является файлом"_s.arg(shown);
        return false;
    }
    if (info.size() > maxFileSize) {
        loadError_ = u"файл \"%1\" слишком велик для файла настроек"_s.arg(shown);
        return false;
    }
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) {
        loadError_ = u"не удалось открыть файл \"%1\": %2"_s.arg(shown, f.errorString());
        return false;
    }
    QByteArray bytes = f.read(maxFileSize + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > maxFileSize) {
        loadError_ = u"не удалось прочитать файл \"%1\": %2"_s.arg(shown, f.errorString());
        return false;
    }
    parse(bytes);
    return true;
}

void IniFile::parse(const QByteArray &input)
{
    bytes_ = input;
    lines_.clear();
    firstEol_.clear();
    textStart_ = bytes_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const char *d = bytes_.constData();
    const qsizetype n = bytes_.size();
    qsizetype start = textStart_;
    while (start < n) {
        // One line: its text up to CR or LF, and a NUL ends the text the profile functions see.
        const char *lineEndAt = d + start;
        while (lineEndAt < d + n && *lineEndAt != '\n' && *lineEndAt != '\r')
            ++lineEndAt;
        const qsizetype end = lineEndAt - d;
        qsizetype eol = 0;
        if (end < n)
            eol = (d[end] == '\r' && end + 1 < n && d[end + 1] == '\n') ? 2 : 1;
        if (eol && firstEol_.isEmpty())
            firstEol_ = QByteArray(d + end, eol);

        qsizetype tb = start;
        qsizetype te = end;
        if (const void *nul = std::memchr(d + start, 0, size_t(end - start)))
            te = static_cast<const char *>(nul) - d;
        trimBytes(d, tb, te);
        if (tb < te && d[tb] == '[') {
            const void *close = std::memchr(d + tb + 1, ']', size_t(te - tb - 1));
            qsizetype nb = tb + 1;
            qsizetype ne = close ? static_cast<const char *>(close) - d : te;
            trimBytes(d, nb, ne);
            lines_.push_back({quint32(start), quint32(end), quint32(nb), quint32(ne), Kind::Section});
        } else if (tb < te && d[tb] != ';') {
            if (const void *eq = std::memchr(d + tb, '=', size_t(te - tb))) {
                qsizetype nb = tb;
                qsizetype ne = static_cast<const char *>(eq) - d;
                trimBytes(d, nb, ne);
                lines_.push_back({quint32(start), quint32(end), quint32(nb), quint32(ne), Kind::Entry});
            }
        }
        start = end + eol;
    }
}

QByteArray IniFile::toBytes() const
{
    return bytes_;
}

QByteArrayView IniFile::nameBytes(const Line &l) const
{
    return QByteArrayView(bytes_.constData() + l.nameBegin, l.nameEnd - l.nameBegin);
}

QString IniFile::valueOf(const Line &l) const
{
    const char *d = bytes_.constData();
    // An entry line always holds '=' after its name.
    qsizetype b = static_cast<const char *>(std::memchr(d + l.nameEnd, '=', l.end - l.nameEnd)) - d + 1;
    qsizetype e = l.end;
    if (const void *nul = std::memchr(d + b, 0, size_t(e - b)))
        e = static_cast<const char *>(nul) - d;
    trimBytes(d, b, e);
    return fromCp1251(QByteArrayView(d + b, e - b));
}

qsizetype IniFile::eolLength(const Line &l) const
{
    const qsizetype n = bytes_.size();
    if (l.end >= n)
        return 0;
    return (bytes_[l.end] == '\r' && l.end + 1 < n && bytes_[l.end + 1] == '\n') ? 2 : 1;
}

bool IniFile::nameIs(const Line &l, QStringView name) const
{
    // Every byte of code page 1251 is one character, so the lengths decide most lines at once.
    const QByteArrayView b = nameBytes(l);
    return b.size() == name.size() && sameName(fromCp1251(b), name);
}

qsizetype IniFile::findSection(QStringView section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && nameIs(lines_[i], section))
            return qsizetype(i);
    return -1;
}

qsizetype IniFile::findEntry(QStringView section, QStringView key) const
{
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line &l = lines_[i];
        if (l.kind == Kind::Section)
            inSection = nameIs(l, section);
        else if (inSection && nameIs(l, key))
            return qsizetype(i);
    }
    return -1;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const qsizetype i = findEntry(section, key);
    if (i < 0)
        return std::nullopt;
    return valueOf(lines_[size_t(i)]);
}

QString IniFile::readString(QStringView section, QStringView key, const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(QStringView section, QStringView key, int defaultValue) const
{
    const auto v = value(section, key);
    if (!v)
        return defaultValue;
    // Digits only, with an optional sign: toInt() alone would also take blanks inside.
    const QString &s = *v;
    qsizetype i = (s.startsWith(u'-') || s.startsWith(u'+')) ? 1 : 0;
    if (i == s.size())
        return defaultValue;
    for (; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return defaultValue;
    bool ok = false;
    const int n = s.toInt(&ok, 10);
    return ok ? n : defaultValue;
}

bool IniFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    const int n = readInteger(section, key, defaultValue ? 1 : 0);
    return n != 0;
}

QStringList IniFile::sectionNames() const
{
    QStringList out;
    for (const Line &l : lines_) {
        if (l.kind != Kind::Section)
            continue;
        const QString name = fromCp1251(nameBytes(l));
        if (std::none_of(out.cbegin(), out.cend(), [&](const QString &s) { return sameName(s, name); }))
            out.append(name);
    }
    return out;
}

QStringList IniFile::keyNames(QStringView section) const
{
    QStringList out;
    bool inSection = false;
    for (const Line &l : lines_) {
        if (l.kind == Kind::Section) {
            inSection = nameIs(l, section);
        } else if (inSection) {
            const QString name = fromCp1251(nameBytes(l));
            if (std::none_of(out.cbegin(), out.cend(), [&](const QString &k) { return sameName(k, name); }))
                out.append(name);
        }
    }
    return out;
}

QString IniFile::flattenValue(QStringView value)
{
    QString s = value.toString();
    for (QChar &c : s)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    return s;
}

QByteArray IniFile::lineEnd() const
{
    return firstEol_.isEmpty() ? QByteArrayLiteral("\r\n") : firstEol_;
}

SaveResult IniFile::writeString(QStringView section, QStringView key, QStringView value)
{
    return writeStrings(section, {{key.toString(), value.toString()}});
}

SaveResult IniFile::writeStrings(QStringView section, const QList<Entry> &entries)
{
    if (!readable()) {
        SaveResult r;
        r.error = u"Файл \"%1\" не перезаписан, потому что его не удалось прочитать (%2)."_s.arg(
            QDir::toNativeSeparators(path_), loadError_);
        return r;
    }
    const QString sec = cleanName(section);
    const QByteArray eol = lineEnd();

    // Each key either replaces the text of its line or joins the keys to be added.
    struct Edit
    {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
    };
    std::vector<Edit> edits;
    QList<Entry> added;
    for (const Entry &e : entries) {
        const QString k = cleanName(e.key);
        const QByteArray v = toCp1251(flattenValue(e.value));
        if (const qsizetype i = findEntry(sec, k); i >= 0) {
            const Line &l = lines_[size_t(i)];
            // Keep the key's spelling from the file; only the value changes.
            Edit edit{l.begin, l.end, nameBytes(l).toByteArray() + '=' + v};
            auto same = std::find_if(edits.begin(), edits.end(), [&](const Edit &x) { return x.begin == edit.begin; });
            if (same != edits.end())
                *same = std::move(edit);
            else
                edits.push_back(std::move(edit));
        } else {
            auto same = std::find_if(added.begin(), added.end(), [&](const Entry &x) { return sameName(x.key, k); });
            if (same != added.end())
                same->value = e.value;
            else
                added.append({k, e.value});
        }
    }

    if (!added.isEmpty()) {
        QByteArray text;
        qsizetype at = bytes_.size();
        bool lastHasEol = bytes_.endsWith('\n') || bytes_.endsWith('\r');
        if (const qsizetype s = findSection(sec); s >= 0) {
            // After the last key of the section (or its heading): the start of the next line.
            size_t after = size_t(s);
            for (size_t j = size_t(s) + 1; j < lines_.size() && lines_[j].kind != Kind::Section; ++j)
                after = j;
            const Line &l = lines_[after];
            at = l.end + eolLength(l);
            lastHasEol = eolLength(l) > 0;
        } else if (bytes_.size() > textStart_) {
            // A new section at the end, set off by an empty line after a last line with text.
            const qsizetype eolLen = bytes_.endsWith("\r\n") ? 2 : lastHasEol ? 1 : 0;
            const qsizetype lastEnd = bytes_.size() - eolLen;
            qsizetype lastBegin = lastEnd;
            while (lastBegin > textStart_ && bytes_[lastBegin - 1] != '\n' && bytes_[lastBegin - 1] != '\r')
                --lastBegin;
            const bool lastBlank =
                trimBlanks(fromCp1251(QByteArrayView(bytes_).sliced(lastBegin, lastEnd - lastBegin))).isEmpty();
            if (!lastHasEol)
                text += eol;
            if (!lastBlank)
                text += eol;
            text += toCp1251(QString(u'[' + sec + u']')) + eol;
            lastHasEol = true;
        } else {
            text += toCp1251(QString(u'[' + sec + u']')) + eol;
            lastHasEol = true;
        }
        if (!lastHasEol)
            text += eol;
        for (const Entry &e : added) {
            text += toCp1251(QString(e.key + u'=' + flattenValue(e.value)));
            text += eol;
        }
        edits.push_back({at, at, std::move(text)});
    }

    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.begin < b.begin; });
    qsizetype size = bytes_.size();
    for (const Edit &e : edits)
        size += e.bytes.size() - (e.end - e.begin);
    QByteArray out;
    out.reserve(size);
    qsizetype from = 0;
    for (const Edit &e : edits) {
        out.append(QByteArrayView(bytes_).sliced(from, e.begin - from));
        out.append(e.bytes);
        from = e.end;
    }
    out.append(QByteArrayView(bytes_).sliced(from));

    SaveResult r = saveFileAtomically(path_, out);
    if (r)
        parse(out);
    return r;
}

SaveResult IniFile::writeInteger(QStringView section, QStringView key, int value)
{
    return writeString(section, key, QString::number(value));
}

} // namespace trv
