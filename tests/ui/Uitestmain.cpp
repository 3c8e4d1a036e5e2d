#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    // The tests never need a screen (the listing that CTest runs at build time included).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    TApplication::setApplicationName("Tovrel");
    return RUN_ALL_TESTS();
}
