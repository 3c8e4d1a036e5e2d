#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    // The tests never need a screen (the listing that CTest runs at build time included).
    // Its screen is larger than the window's designed size, as a desktop's is; a test that
    // needs a small screen gets its own (see CMakeLists.txt).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TOVREL_UI_TEST_SCREEN);
    }
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    TApplication::setApplicationName("Tovrel");
    return RUN_ALL_TESTS();
}
