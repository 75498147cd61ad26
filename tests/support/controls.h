#pragma once
// Finding a window's control by its object name (the control names the help and the user see in
// the documentation: "CB1", "LV2", "Btn_save"), so tests reach controls the way they are named
// instead of through a window's members. A missing control fails the test that asked for it.
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace trv::test {

template<class W> W *control(const QObject &window, const char *name)
{
    W *found = window.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name << " of the expected type";
    return found;
}

} // namespace trv::test
