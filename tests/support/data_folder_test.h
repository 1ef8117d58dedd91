#pragma once
// A test with a data folder of its own (TRELVO_DATA_DIR) and a main
// controller started on it; the registry is cleared afterwards.

#include "core/services/controller_registry.h"
#include "core/services/main_controller.h"

#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        qputenv("TRELVO_DATA_DIR", dataDir.path().toUtf8());
    }
    void TearDown() override {
        ControllerRegistry::instance().reset();
        qunsetenv("TRELVO_DATA_DIR");
    }

    std::unique_ptr<MainController> startController() {
        auto controller = std::make_unique<MainController>();
        QCoro::waitFor(controller->initController());
        return controller;
    }

    QString lockFile() const { return dataDir.filePath(QStringLiteral("app.lock")); }

    QTemporaryDir dataDir;
};
