#pragma once
// A fixed-capacity text: it keeps at most N characters, and a longer value is cut to N where it
// is copied in. Records (Tkom, Tsotr) hold their bounded fields in it, so the width rule holds
// however a field is assigned.
#include "platform/text.h"

#include <QString>
#include <QStringBuilder>
#include <QStringView>

namespace trv {

template<qsizetype N> class FixedText
{
    static_assert(N > 0);

public:
    static constexpr qsizetype capacity = N;

    FixedText() = default;
    // Implicit on purpose: a record's field is assigned like a QString and cuts what it takes.
    FixedText(const QString &text)
        : text_(cutTo(text, N))
    {
    }
    FixedText(QStringView text)
        : text_(cutTo(text, N))
    {
    }

    FixedText &operator=(const QString &text)
    {
        text_ = cutTo(text, N);
        return *this;
    }
    FixedText &operator=(QStringView text)
    {
        text_ = cutTo(text, N);
        return *this;
    }

    const QString &str() const { return text_; }
    operator const QString &() const { return text_; } // NOLINT: reads like a QString

    bool isEmpty() const { return text_.isEmpty(); }
    qsizetype size() const { return text_.size(); }
    void clear() { text_.clear(); }

    friend bool operator==(const FixedText &a, const FixedText &b) { return a.text_ == b.text_; }
    friend bool operator==(const FixedText &a, const QString &b) { return a.text_ == b; }

private:
    QString text_;
};

} // namespace trv

// Lets a fixed text take part in QStringBuilder concatenations: u"..."_s + trip.fiokr.
template<qsizetype N> struct QConcatenable<trv::FixedText<N>> : private QAbstractConcatenable
{
    typedef trv::FixedText<N> type;
    typedef QString ConvertTo;
    enum { ExactSize = true };
    static qsizetype size(const type &a) { return a.size(); }
    static inline void appendTo(const type &a, QChar *&out) { QConcatenable<QString>::appendTo(a.str(), out); }
};
