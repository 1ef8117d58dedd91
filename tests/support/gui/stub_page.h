#pragma once
// A screen with a title bar and nothing else. It stands in for the screens
// around the one a test looks at, which have tests of their own.

#include "ui/shell/page.h"
#include "ui/widgets/my_app_bar.h"

#include <QString>
#include <QVBoxLayout>

class StubPage : public Page {
public:
    explicit StubPage(const QString& title) {
        auto* layout = new QVBoxLayout(this);
        auto* bar = new MyAppBar(title);
        setAppBar(bar);
        layout->addWidget(bar);
        layout->addStretch(1);
    }
};
