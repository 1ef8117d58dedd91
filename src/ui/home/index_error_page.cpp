#include "ui/home/index_error_page.h"

#include "ui/widgets/button_sub.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/theme.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

std::function<void(int)> IndexErrorPage::exitProgram = [](int status) {
    QCoreApplication::exit(status);
};

IndexErrorPage::IndexErrorPage(QWidget* parent) : Page(parent) {
    auto* bar = new MyAppBar(QStringLiteral("Trelvo Vote"));
    setAppBar(bar);

    auto* text = new QLabel(
        QStringLiteral("Die App kann nicht ernet gestartet werden, solange eine Instanz der App "
                       "geöffnet ist."));
    text->setObjectName(QStringLiteral("instanceText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(Theme::font(qRound(Theme::bodySize * 1.3)));

    close_ = new ButtonSub(QStringLiteral("App schliessen"));
    close_->setObjectName(QStringLiteral("closeAppButton"));
    close_->setAction([] {
        Log::d(QStringLiteral("IndexErrorPage"), QStringLiteral("App schliessen"));
        exitProgram(0);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(24, 0, 24, 0);
    middle->setSpacing(16);
    middle->addWidget(text);
    middle->addWidget(close_, 0, Qt::AlignHCenter);
    layout->addLayout(middle);
    layout->addStretch(1);
}
