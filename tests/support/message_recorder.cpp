#include "tests/support/message_recorder.h"

namespace trv::test {

void MessageRecorder::information(const QString &text, const QString &caption)
{
    entries_.append({MessageIcon::Information, caption, text});
}

void MessageRecorder::warning(const QString &text, const QString &caption)
{
    entries_.append({MessageIcon::Warning, caption, text});
}

void MessageRecorder::error(const QString &text, const QString &caption)
{
    entries_.append({MessageIcon::Error, caption, text});
}

bool MessageRecorder::question(const QString &text, const QString &caption)
{
    entries_.append({MessageIcon::Question, caption, text});
    return answers_.isEmpty() ? false : answers_.takeFirst();
}

} // namespace trv::test
