// GoogleTest entry point with a Qt application object, so that tests can use the event
// loop, QSignalSpy and the QTRY_* helpers.
#include "corvane_test_paths.h"
#include "test_exit.h"

#include <gtest/gtest.h>

#ifdef CORVANE_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_BUILD_DIR"))
        qputenv("CORVANE_TEST_BUILD_DIR", corvane::test::paths::buildDir);
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_FAKES_DIR"))
        qputenv("CORVANE_TEST_FAKES_DIR", corvane::test::paths::fakesDir);
#ifdef CORVANE_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return corvane::test::endTests(RUN_ALL_TESTS());
}
