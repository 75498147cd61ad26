#pragma once
// The blank forms of the menu "Бланки": the certificate, the two orders, the service assignment
// and the advance report, each shown in the preview with every variable empty.
#include "documents/report_host.h"

class QWidget;

namespace trv {

class BlankForms
{
public:
    // `owner` owns the previews.
    BlankForms(TF_fr &host, QWidget *owner);

    // Each shows its form and clears the host's blank_form again when the preview is closed
    // (also when showing failed). They give what showing gave.
    bool N_bkomClick() { return showBlank(host_.rep_kom); }
    bool N_bprClick() { return showBlank(host_.rep_pr); }
    bool N_bpraClick() { return showBlank(host_.rep_pr9a); }
    bool N_bszClick() { return showBlank(host_.rep_sz); }
    bool N_baoClick() { return showBlank(host_.rep_avans); }
    bool showBlank(report::Report &component);

private:
    TF_fr &host_;
    QWidget *owner_;
};

} // namespace trv
