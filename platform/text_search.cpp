#include "platform/text_search.h"

namespace trv {

QString foldForSearch(QStringView text)
{
    QString out = text.toString().toLower();
    for (QChar &c : out)
        if (c == u'ё')
            c = u'е';
    return out;
}

void TextSearch::setTexts(const QStringList &texts)
{
    folded_.clear();
    folded_.reserve(size_t(texts.size()));
    for (const QString &t : texts)
        folded_.push_back(foldForSearch(t));
}

bool TextSearch::matches(int i, QStringView needle) const
{
    if (i < 0 || i >= count() || needle.isEmpty())
        return false;
    return folded_[size_t(i)].contains(foldForSearch(needle));
}

int TextSearch::find(QStringView needle, int from, int step) const
{
    const int n = count();
    if (needle.isEmpty() || n == 0)
        return -1;
    const QString key = foldForSearch(needle);
    step = step < 0 ? -1 : 1;
    from = from < 0 ? (step > 0 ? 0 : n - 1) : (from >= n ? (step > 0 ? 0 : n - 1) : from);
    for (int k = 0, i = from; k < n; ++k, i = (i + step + n) % n)
        if (folded_[size_t(i)].contains(key))
            return i;
    return -1;
}

} // namespace trv
