#pragma once
// An INI file in the manner of the Windows profile functions: "[Section]" lines, "key=value"
// lines and ';' comments, texts in code page 1251. The file is read once into memory and kept;
// every write changes one line (or adds one) and replaces the whole file atomically, so all
// other sections, keys, comments, unreadable lines and the order of the file stay as they were.
//
// Reading rules: section and key names compare without regard to case (Cyrillic too); the first
// matching key wins (across repeated sections of the same name, in file order); blanks around
// names and values are dropped; a value ends at a NUL byte; CRLF, LF and lone CR all end a line;
// a UTF-8 byte-order mark at the start is skipped (and kept on write). A missing file, section or
// key is never an error: the reader returns the caller's default.
//
// Writing rules: a value can never change the file's structure, so CR, LF and NUL inside a value
// are written as spaces; characters code page 1251 cannot hold are written as '?'. Blanks at the
// ends of a value are written but, as in every INI file, do not survive a re-read. A new key goes
// after the last key of its section, a new section at the end of the file. A new file gets CRLF
// line ends; an existing file keeps the line end of its first line.
#include "platform/atomic_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace trv {

class IniFile
{
public:
    explicit IniFile(const QString &path = QString());

    const QString &path() const { return path_; }

    // Reads the file into memory, replacing what was held. A missing file reads as empty and is
    // fine. A file that exists but cannot be read (no permission, a folder, too large) reads as
    // empty, load() returns false with loadError() set, and every later write is refused so the
    // file is never overwritten by a program that did not see its contents.
    bool load();
    bool readable() const { return loadError_.isEmpty(); }
    const QString &loadError() const { return loadError_; }

    // Parses bytes as if they were the file's contents (tests, fuzzing). Never fails.
    void parse(const QByteArray &bytes);
    // The file's contents as they would be written now.
    QByteArray toBytes() const;

    std::optional<QString> value(QStringView section, QStringView key) const;
    QString readString(QStringView section, QStringView key, const QString &defaultValue) const;
    // Decimal integer with an optional sign; anything else (or out of range) gives the default.
    int readInteger(QStringView section, QStringView key, int defaultValue) const;
    // True for any integer other than 0; a value that is not an integer gives the default.
    bool readBool(QStringView section, QStringView key, bool defaultValue) const;

    QStringList sectionNames() const;
    QStringList keyNames(QStringView section) const;

    // Sets the value and saves the file through saveFileAtomically. On failure the memory is put
    // back as it was, the old file is untouched, and the result carries the reason.
    SaveResult writeString(QStringView section, QStringView key, QStringView value);
    SaveResult writeInteger(QStringView section, QStringView key, int value);

    // Sets several keys of one section and saves the file once: either all of them are written
    // or, on failure, none (memory and file as they were). The result is the same file as the
    // single writes one after another would give; a key named twice takes its last value.
    struct Entry
    {
        QString key;
        QString value;
    };
    SaveResult writeStrings(QStringView section, const QList<Entry> &entries);

    // What a value becomes on the way into the file's line: CR, LF and NUL turn into spaces.
    static QString flattenValue(QStringView value);

    // Files larger than this are not read (and so never overwritten).
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

private:
    enum class Kind : quint8 { Section, Entry };
    // A section or entry line as a span of bytes_: offsets of the line and of its (trimmed)
    // name. Other lines (blank, comments, anything unreadable) are not listed; they stay in
    // bytes_ and are written back as they are. The file's size limit keeps offsets in 32 bits.
    struct Line
    {
        quint32 begin = 0;     // first byte of the line
        quint32 end = 0;       // end of its text, before the line end
        quint32 nameBegin = 0; // section name or key
        quint32 nameEnd = 0;
        Kind kind = Kind::Entry;
    };

    QByteArrayView nameBytes(const Line &l) const;
    QString valueOf(const Line &l) const;
    qsizetype eolLength(const Line &l) const;
    bool nameIs(const Line &l, QStringView name) const;
    qsizetype findEntry(QStringView section, QStringView key) const;
    qsizetype findSection(QStringView section) const;
    QByteArray lineEnd() const;

    QString path_;
    QString loadError_;
    QByteArray bytes_; // the file's contents exactly, byte-order mark included
    QByteArray firstEol_;
    qsizetype textStart_ = 0; // 3 after a byte-order mark
    std::vector<Line> lines_;
};

} // namespace trv
