#pragma once
// The main button of a screen: outlined, always as wide as its place.
// `styleVoting` is the strong blue button that sends a ballot.

#include "ui/widgets/action_button.h"

class ButtonMain : public ActionButton {
    Q_OBJECT
public:
    enum Style { styleDefault, styleVoting };

    explicit ButtonMain(const QString& text, Style style = styleDefault, QWidget* parent = nullptr);
    // `content` is shown centred on the button, which takes it over.
    explicit ButtonMain(QWidget* content, Style style = styleDefault, QWidget* parent = nullptr);

    [[nodiscard]] Style style() const { return style_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    void applyStyle();

    Style style_;
};
