#include "platform/messages.h"

namespace trv {

QString captionMessage()
{
    return QStringLiteral("Сообщение");
}
QString captionError()
{
    return QStringLiteral("Ошибка");
}
QString captionQuery()
{
    return QStringLiteral("Запрос");
}
QString captionConfirmQuery()
{
    return QStringLiteral("Запрос подтверждения");
}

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

} // namespace trv
