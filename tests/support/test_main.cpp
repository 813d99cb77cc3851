#include <QApplication>

#include <gtest/gtest.h>

// Some tests run the Qt event loop (the thread-to-main-thread queue) and some
// make windows, so the whole test program has one widget application, drawn
// off screen unless a platform is chosen.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
