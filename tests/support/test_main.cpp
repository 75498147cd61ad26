// One main for every test executable: a QApplication on the offscreen platform, a fixed
// Russian locale and GoogleTest. An executable all of whose tests passed but one or more of which
// skipped (a tool or a server missing here) ends with kSkipped, which CTest reports as skipped
// (SKIP_RETURN_CODE, tests/CMakeLists.txt), not as passed; the skipped tests are named first.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    constexpr int kSkipped = 77;
    const ::testing::UnitTest &all = *::testing::UnitTest::GetInstance();
    if (failed != 0 || all.skipped_test_count() == 0)
        return failed;
    std::fprintf(stderr, "%d test(s) skipped, not passed:\n", all.skipped_test_count());
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo &t = *suite.GetTestInfo(j);
            if (t.result() && t.result()->Skipped())
                std::fprintf(stderr, "  %s.%s\n", suite.name(), t.name());
        }
    }
    return kSkipped;
}
