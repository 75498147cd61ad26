/*
 * Supplies the fixed Russian captions, two of which serve as default arguments in the Messages
 * interface.
 */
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

} // namespace trv
