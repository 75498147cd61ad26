#pragma once
// The report host TF_fr: a window-less object living from start-up to the end of the run. It
// holds the report components of every printed document, the current document values Tdatkp,
// the two mode flags, the shared sorted list host_list and the value providers through which
// the engine asks for every bracketed name of a template.
#include "platform/daycount.h"
#include "platform/report/report.h"
#include "settings/settings.h"
#include "store/sort_list.h"
#include "templates/templates.h"

#include <QObject>
#include <QString>

#include <optional>

namespace trv {

class Messages;

// The current document values: overwritten by every document command before it prepares a
// document, read by the value providers of the certificate, the orders and the assignment.
struct Tdatkp
{
    QString fio;       // employee's full name
    QString tabn;      // personnel number
    QString dolg;      // position (profession)
    QString otdel;     // department of the trip
    QString cel;       // purpose of the trip
    QString tema;      // the trip's topic as stored (code, or text)
    QString tema_naim; // name of the topic whose code equals tema; empty when none
    QString punktorgp; // destination wording for the order
    QString punktorgk; // destination wording for the travel certificate
    QString punkts;    // destinations (service assignment)
    QString orgs;      // organisations (service assignment)
    DayCount datn = 0;
    DayCount datk = 0;
    quint8 srok = 0;       // days of the trip
    QString nomer_kom;     // certificate number, at most 6 characters
    DayCount date_kom = 0; // certificate date; 0 when none
    quint16 s_d = 0;       // day of the start date
    QString s_m;           // month of the start date (name or two digits, by document)
    QString s_y;           // two-digit year of the start date
    quint16 po_d = 0;
    QString po_m;
    QString po_y;
};

// One selected trip prepared for the group order: its group key and its document values.
struct Tdatgr
{
    QString gorod; // the trip's destinations
    QString org;   // the trip's organisations
    Tdatkp vals;
};

// The genitive month name ("января" ... "декабря") of month 1..12; empty otherwise.
QString genitiveMonth(int month);
// The year minus 2000, with a "0" in front below 2010, cut to two characters: 2005 -> "05",
// 2017 -> "17". The forms print the century "20" in front of it.
QString twoDigitYear(int year);

class TF_fr : public QObject
{
    Q_OBJECT
public:
    // `settings` is read live (the settings dialog may change it between documents); failures
    // of the reports go to `messages`.
    TF_fr(const Settings &settings, Messages &messages, QObject *parent = nullptr);
    ~TF_fr() override;

    // The report components, one per template of templates/ (by the component's name). Showing
    // a component whose template the program does not hold reports the missing template.
    report::Report rep_kom{QStringLiteral("rep_kom"), templates::resourcePath(QStringLiteral("rep_kom"))};
    report::Report rep_pr{QStringLiteral("rep_pr"), templates::resourcePath(QStringLiteral("rep_pr"))};
    report::Report rep_pr9a{QStringLiteral("rep_pr9a"), templates::resourcePath(QStringLiteral("rep_pr9a"))};
    report::Report rep_szvar{QStringLiteral("rep_szvar"), templates::resourcePath(QStringLiteral("rep_szvar"))};
    report::Report rep_sz{QStringLiteral("rep_sz"), templates::resourcePath(QStringLiteral("rep_sz"))};
    report::Report fr_avansvar{QStringLiteral("fr_avansvar"), templates::resourcePath(QStringLiteral("fr_avansvar"))};
    report::Report rep_avans{QStringLiteral("rep_avans"), templates::resourcePath(QStringLiteral("rep_avans"))};
    report::Report rep_gur{QStringLiteral("rep_gur"), templates::resourcePath(QStringLiteral("rep_gur"))};
    report::Report rep_reestr{QStringLiteral("rep_reestr"), templates::resourcePath(QStringLiteral("rep_reestr"))};
    report::Report rep_itog{QStringLiteral("rep_itog"), templates::resourcePath(QStringLiteral("rep_itog"))};
    report::Report rep_spis{QStringLiteral("rep_spis"), templates::resourcePath(QStringLiteral("rep_spis"))};

    // The current document values Tdatkp.
    Tdatkp datkp;
    // Set while a blank form is shown (documents/blank_forms.h): the providers of the five
    // forms then answer every name with empty text.
    bool blank_form = false;
    // Set before the travel certificate is prepared, cleared before the order.
    bool for_certificate = false;
    // Shared by the summary register (its totals rows) and the group order (the current group
    // of Tdatgr items). Every user sets its own comparison and clears it before filling; the
    // list never owns its items.
    TSortList host_list;

    // The group order's state: index in host_list of the first trip of the form being
    // prepared, and how many trips that form holds (set while the form is prepared).
    int group_cursor = 0;
    int group_count = 0;

    // The value providers, registered with their components.
    std::optional<report::Value> rep_komGetValue(const QString &name) const;
    std::optional<report::Value> rep_pr9aGetValue(const QString &name);
    std::optional<report::Value> rep_szvarGetValue(const QString &name) const;
    std::optional<report::Value> rep_szGetValue(const QString &name) const;
    std::optional<report::Value> rep_avansGetValue(const QString &name) const;

    // The name of the document a component has just prepared, as a person reads it:
    // "Командировочное удостоверение № 41 — Иванов Иван Петрович", "Авансовый отчет (бланк)".
    QString documentTitle(const report::Report &component) const;

    const Settings &settings() const { return settings_; }
    Messages &messages() const { return messages_; }

private:
    const Settings &settings_;
    Messages &messages_;
};

} // namespace trv
