#include "refbooks/cmp_tabn.h"

#include "platform/text.h"

namespace trv {

int cmp_tabn(QStringView a, QStringView b)
{
    const int c = compareCp1251(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace trv
