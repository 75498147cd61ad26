/*
 * Refuses text holding a character below 0x20 or outside code page 1251; empty text passes.
 */
#include "platform/widgets/cp1251_validator.h"

#include "platform/text.h"

namespace trv {

QValidator::State Cp1251Validator::validate(QString &input, int &) const
{
    for (QChar c : input)
        if (c.unicode() < 0x20 || cp1251Code(c) < 0)
            return Invalid;
    return Acceptable;
}

} // namespace trv
