#pragma once
// Text fields take only what the table files and trv.ini can hold: characters of code page
// 1251, no control characters. A field's own maximum length holds its width.
#include <QValidator>

namespace trv {

class Cp1251Validator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace trv
