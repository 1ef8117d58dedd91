#pragma once
// The participation code card of the home screen: the code field bound to the
// ShortCodeController's text, "Löschen" while it holds text, and "weiter",
// which hands the code to the home controller. It keeps its field across the
// home screen's redraws so that typing is never interrupted.

#include <QPointer>
#include <QWidget>

class IndexController;
class QPushButton;
class ShortCodeController;
class TextFieldWidget;

class ShortCodeCard : public QWidget {
    Q_OBJECT
public:
    explicit ShortCodeCard(IndexController* index, QWidget* parent = nullptr);

    // Takes the controller's text (a deep link or a redemption may have
    // changed it) and sets the buttons after it.
    void refresh();

    [[nodiscard]] TextFieldWidget* field() const { return field_; }
    [[nodiscard]] QPushButton* clearButton() const { return clear_; }
    [[nodiscard]] QPushButton* submitButton() const { return submit_; }

private:
    [[nodiscard]] ShortCodeController* codes() const;
    void onEdited(const QString& text);
    void onClear();
    void onSubmit();
    void onScan();

    QPointer<IndexController> index_;
    TextFieldWidget* field_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* submit_ = nullptr;
};
