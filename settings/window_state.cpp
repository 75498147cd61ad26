#include "settings/window_state.h"

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// A column narrower than this could not be found again to widen it; a wider one is a typing slip.
constexpr int kNarrowest = 16;
constexpr int kWidest = 4000;
constexpr int kMaxColumns = 32;

QByteArray fromBase64(const QString &text)
{
    const QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? r.decoded : QByteArray();
}

QList<int> widthsFrom(const QString &text)
{
    QList<int> out;
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.size() > kMaxColumns)
        return {};
    for (const QString &p : parts) {
        bool ok = false;
        const int w = p.trimmed().toInt(&ok);
        if (!ok || w < 0 || w > kWidest || (w > 0 && w < kNarrowest))
            return {};
        out.append(w);
    }
    return out;
}

QDate dateFrom(const QString &text)
{
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

QString dateText(QDate date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// A name of a choice: letters and digits only, as the window writes it.
QString choiceFrom(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() > 16)
        return QString();
    for (QChar c : t)
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return QString();
    return t;
}

} // namespace

QString windowStateSection()
{
    return u"Window"_s;
}

WindowState readWindowState(const IniFile &ini)
{
    const QString section = windowStateSection();
    WindowState s;
    s.geometry = fromBase64(ini.readString(section, u"geometry", QString()));
    s.splitter = fromBase64(ini.readString(section, u"splitter", QString()));
    s.splitterTop = fromBase64(ini.readString(section, u"splitter_top", QString()));
    s.tripColumns = widthsFrom(ini.readString(section, u"trip_columns", QString()));
    s.tripPeriod = choiceFrom(ini.readString(section, u"trip_period", QString()));
    s.tripFrom = dateFrom(ini.readString(section, u"trip_from", QString()));
    s.tripTo = dateFrom(ini.readString(section, u"trip_to", QString()));
    return s;
}

SaveResult writeWindowState(IniFile &ini, const WindowState &state)
{
    QStringList widths;
    for (int w : state.tripColumns)
        widths.append(QString::number(w));
    return ini.writeStrings(windowStateSection(),
                            {{u"geometry"_s, QString::fromLatin1(state.geometry.toBase64())},
                             {u"splitter"_s, QString::fromLatin1(state.splitter.toBase64())},
                             {u"splitter_top"_s, QString::fromLatin1(state.splitterTop.toBase64())},
                             {u"trip_columns"_s, widths.join(u',')},
                             {u"trip_period"_s, state.tripPeriod},
                             {u"trip_from"_s, dateText(state.tripFrom)},
                             {u"trip_to"_s, dateText(state.tripTo)}});
}

namespace {

QString sizeKey(const QString &key)
{
    return u"size_"_s + key;
}

} // namespace

std::optional<QSize> readDialogSize(const IniFile &ini, const QString &key)
{
    const QStringList parts = ini.readString(windowStateSection(), sizeKey(key), QString()).split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false;
    bool okH = false;
    const int w = parts[0].trimmed().toInt(&okW);
    const int h = parts[1].trimmed().toInt(&okH);
    if (!okW || !okH || w < kNarrowest || h < kNarrowest || w > kWidest || h > kWidest)
        return std::nullopt;
    return QSize(w, h);
}

SaveResult writeDialogSize(IniFile &ini, const QString &key, QSize size)
{
    return ini.writeStrings(windowStateSection(),
                            {{sizeKey(key), QString::number(size.width()) + u',' + QString::number(size.height())}});
}

QSize fitDialogSize(QSize kept, QSize minimum, QSize maximum, QSize screen)
{
    QSize out = kept.boundedTo(maximum);
    if (screen.isValid())
        out = out.boundedTo(screen);
    return out.expandedTo(minimum);
}

} // namespace trv
