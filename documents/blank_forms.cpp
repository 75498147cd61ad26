#include "documents/blank_forms.h"

#include "platform/report/view.h"

namespace trv {

namespace {

// Clears a flag when it leaves scope, whatever way showing ended.
class FlagGuard
{
public:
    explicit FlagGuard(bool &flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &flag_;
};

} // namespace

BlankForms::BlankForms(TF_fr &host, QWidget *owner)
    : host_(host)
    , owner_(owner)
{
}

bool BlankForms::showBlank(report::Report &component)
{
    FlagGuard guard(host_.blank_form);
    return report::show(component, host_.messages(), owner_);
}

} // namespace trv
