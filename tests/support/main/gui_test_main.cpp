// gtest entry point for tests of real widgets, driven offscreen. The tests
// end as the programs do, so that no controller or network thread outlives
// the application object.
#include "core/services/controller_registry.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ControllerRegistry::instance().endProgram();
    return result;
}
