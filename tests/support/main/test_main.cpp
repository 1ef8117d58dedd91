// gtest entry point with the Qt application object that event loops,
// timers and networking need. The tests end as the programs do, so that no
// controller or network thread outlives the application object.
#include "core/services/controller_registry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ControllerRegistry::instance().endProgram();
    return result;
}
