#include "platform/ini.h"

#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    lines_.clear();
    bom_ = false;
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
    lines_.clear();
    QByteArrayView bytes(input);
    bom_ = bytes.startsWith("\xEF\xBB\xBF");
    if (bom_)
        bytes = bytes.sliced(3);
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        QByteArray raw = bytes.sliced(start, i - start).toByteArray();
        QByteArray eol;
        if (i < n) {
            if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                eol = "\r\n";
            else
                eol = QByteArray(1, bytes[i]);
        }
        start = i + eol.size();
        lines_.append(parseLine(std::move(raw), std::move(eol)));
    }
}

IniFile::Line IniFile::parseLine(QByteArray raw, QByteArray eol)
{
    Line line;
    line.raw = std::move(raw);
    line.eol = std::move(eol);
    QString text = fromCp1251(line.raw);
    // A NUL ends the line's text, as it ends the string the profile functions see.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    const QString t = trimBlanks(text);
    if (t.startsWith(u';')) {
        line.kind = Kind::Comment;
    } else if (t.startsWith(u'[')) {
        line.kind = Kind::Section;
        const qsizetype close = t.indexOf(u']');
        line.name = trimBlanks(QStringView(t).mid(1, close < 0 ? -1 : close - 1));
    } else if (const qsizetype eq = t.indexOf(u'='); eq >= 0) {
        line.kind = Kind::Entry;
        line.name = trimBlanks(QStringView(t).left(eq));
        line.value = trimBlanks(QStringView(t).mid(eq + 1));
    }
    return line;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    if (bom_)
        out += "\xEF\xBB\xBF";
    for (const Line &l : lines_) {
        out += l.raw;
        out += l.eol;
    }
    return out;
}

qsizetype IniFile::findSection(QStringView section) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && sameName(lines_[i].name, section))
            return i;
    return -1;
}

qsizetype IniFile::findEntry(QStringView section, QStringView key) const
{
    bool inSection = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line &l = lines_[i];
        if (l.kind == Kind::Section)
            inSection = sameName(l.name, section);
        else if (inSection && l.kind == Kind::Entry && sameName(l.name, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const qsizetype i = findEntry(section, key);
    if (i < 0)
        return std::nullopt;
    return lines_[i].value;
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
    for (const Line &l : lines_)
        if (l.kind == Kind::Section && findSection(l.name) == &l - lines_.constData())
            out.append(l.name);
    return out;
}

QStringList IniFile::keyNames(QStringView section) const
{
    QStringList out;
    bool inSection = false;
    for (const Line &l : lines_) {
        if (l.kind == Kind::Section)
            inSection = sameName(l.name, section);
        else if (inSection && l.kind == Kind::Entry &&
                 std::none_of(out.cbegin(), out.cend(), [&](const QString &k) { return sameName(k, l.name); }))
            out.append(l.name);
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
    for (const Line &l : lines_)
        if (!l.eol.isEmpty())
            return l.eol;
    return QByteArrayLiteral("\r\n");
}

void IniFile::insertLine(qsizetype at, Line line)
{
    const QByteArray eol = lineEnd();
    // The line before may be the last of the file, written without a line end.
    if (at > 0 && lines_[at - 1].eol.isEmpty())
        lines_[at - 1].eol = eol;
    line.eol = eol;
    lines_.insert(at, std::move(line));
}

SaveResult IniFile::writeString(QStringView section, QStringView key, QStringView value)
{
    if (!readable()) {
        SaveResult r;
        r.error = u"Файл \"%1\" не перезаписан, потому что его не удалось прочитать (%2)."_s.arg(
            QDir::toNativeSeparators(path_), loadError_);
        return r;
    }
    const QString sec = cleanName(section);
    const QString k = cleanName(key);
    const QString v = flattenValue(value);
    const QList<Line> before = lines_;

    if (const qsizetype i = findEntry(sec, k); i >= 0) {
        // Keep the key's spelling from the file; only the value changes.
        lines_[i] = parseLine(toCp1251(QString(lines_[i].name + u'=' + v)), lines_[i].eol);
    } else if (qsizetype s = findSection(sec); s >= 0) {
        qsizetype at = s + 1;
        for (qsizetype j = s + 1; j < lines_.size() && lines_[j].kind != Kind::Section; ++j)
            if (lines_[j].kind == Kind::Entry)
                at = j + 1;
        insertLine(at, parseLine(toCp1251(QString(k + u'=' + v)), {}));
    } else {
        if (!lines_.isEmpty() && !trimBlanks(fromCp1251(lines_.last().raw)).isEmpty())
            insertLine(lines_.size(), parseLine({}, {}));
        insertLine(lines_.size(), parseLine(toCp1251(QString(u'[' + sec + u']')), {}));
        insertLine(lines_.size(), parseLine(toCp1251(QString(k + u'=' + v)), {}));
    }

    SaveResult r = save();
    if (!r)
        lines_ = before;
    return r;
}

SaveResult IniFile::writeInteger(QStringView section, QStringView key, int value)
{
    return writeString(section, key, QString::number(value));
}

SaveResult IniFile::writeBool(QStringView section, QStringView key, bool value)
{
    return writeString(section, key, value ? u"1"_s : u"0"_s);
}

SaveResult IniFile::save()
{
    return saveFileAtomically(path_, toBytes());
}

} // namespace trv
