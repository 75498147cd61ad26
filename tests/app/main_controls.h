#pragma once
// The real main window's controls and parts as tests reach them: by their object names and
// types, never through the window's members.
#include "app/employee_list.h"
#include "app/trip_editor.h"
#include "app/trip_list.h"
#include "store/trip_list.h"
#include "tests/support/controls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace trv::test {

// The main window's controls, found by their object names (tests/support/controls.h).
struct MainControls
{
    explicit MainControls(const QWidget &w)
        : LV1(control<EmployeeList>(w, "LV1"))
        , LV2(control<TripList>(w, "LV2"))
        , Edit_sotr(control<QLineEdit>(w, "Edit_sotr"))
        , Edit_tn(control<QLineEdit>(w, "Edit_tn"))
        , Edit_prof(control<QLineEdit>(w, "Edit_prof"))
        , Edit_otdel(control<QLineEdit>(w, "Edit_otdel"))
        , Edit_pr(control<QLineEdit>(w, "Edit_pr"))
        , Edit_kom(control<QLineEdit>(w, "Edit_kom"))
        , SpeedButton25(control<QToolButton>(w, "SpeedButton25"))
        , SpeedButton30(control<QToolButton>(w, "SpeedButton30"))
        , CB1(control<QComboBox>(w, "CB1"))
        , CB2(control<QComboBox>(w, "CB2"))
        , CB3(control<QComboBox>(w, "CB3"))
        , CB4(control<QComboBox>(w, "CB4"))
        , SpeedButton3(control<QToolButton>(w, "SpeedButton3"))
        , SB10(control<QToolButton>(w, "SB10"))
        , SpeedButton19(control<QToolButton>(w, "SpeedButton19"))
        , SB12(control<QToolButton>(w, "SB12"))
        , SpeedButton17(control<QToolButton>(w, "SpeedButton17"))
        , SE1(control<QSpinBox>(w, "SE1"))
        , DTP1(control<QDateEdit>(w, "DTP1"))
        , DTP2(control<QDateEdit>(w, "DTP2"))
        , DTP3(control<QDateEdit>(w, "DTP3"))
    {
    }
    EmployeeList *LV1;
    TripList *LV2;
    QLineEdit *Edit_sotr, *Edit_tn, *Edit_prof, *Edit_otdel, *Edit_pr, *Edit_kom;
    QToolButton *SpeedButton25, *SpeedButton30;
    QComboBox *CB1, *CB2, *CB3, *CB4;
    QToolButton *SpeedButton3, *SB10, *SpeedButton19, *SB12, *SpeedButton17;
    QSpinBox *SE1;
    QDateEdit *DTP1, *DTP2, *DTP3;
};
inline MainControls controls(const QWidget &w)
{
    return MainControls(w);
}

// One part of the main window, found by its type (there is one of each).
template<class Part> Part &partOf(const QWidget &w)
{
    Part *p = w.findChild<Part *>();
    if (!p)
        ADD_FAILURE() << "no part " << Part::staticMetaObject.className();
    return *p;
}
inline TripEditor &editorOf(const QWidget &w)
{
    return partOf<TripEditor>(w);
}
// The trip list as the subsystems see it.
inline TripListView &tripListOf(const QWidget &w)
{
    return *controls(w).LV2;
}

} // namespace trv::test
