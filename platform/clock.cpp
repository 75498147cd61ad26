/*
 * Holds an optional fixed moment that now() returns instead of the system clock; today() goes
 * through now(), so both follow it.
 */
#include "platform/clock.h"

#include <optional>

namespace trv {
namespace {
std::optional<QDateTime> &fixed()
{
    static std::optional<QDateTime> f;
    return f;
}
} // namespace

QDateTime now()
{
    return fixed() ? *fixed() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixedNow(const QDateTime &moment)
{
    fixed() = moment;
}

void clearFixedNow()
{
    fixed().reset();
}

} // namespace trv
