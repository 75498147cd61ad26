#pragma once
// The one clock the whole program asks for "now" and "today"; tests set it.
#include <QDate>
#include <QDateTime>

namespace trv {

QDateTime now();
QDate today();

// Test seam: makes now() answer this moment until clearFixedNow(). Not for production code.
void setFixedNow(const QDateTime &moment);
void clearFixedNow();

} // namespace trv
