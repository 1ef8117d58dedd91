#pragma once
// The pop-up over the ballot that offers a consensus scale in large buttons:
// a see-through screen (the ballot stays visible under a grey veil) whose
// title is the option's name. A button hands its value back and closes the
// pop-up; a tap anywhere else or Escape closes it without a change. It fades
// in unless the slow-machine setting is on, and opens with the focus on the
// option's vote.

#include "ui/shell/page.h"
#include "ui/voting/vote_controls/embedded_voting.h"

#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>

#include <chrono>
#include <vector>

class ButtonBlock;
class VotingIconWidget;
struct VotePopupPageRequest;

class VotePopupPage : public Page {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds fadeDuration{200};
    // Grey at 90 % over the ballot.
    static constexpr QRgb veilColor = 0xE69E9E9E;
    // The abstention over the keypad is at most this wide.
    static constexpr int kMaxAbstentionWidth = 300;

    // How the scale's buttons are arranged: rows from top to bottom.
    enum class Arrangement {
        none,       // no pop-up for this type
        fiveSteps,  // the abstention, then one row of five
        keypad,     // the abstention, then 0 / 1 2 3 / 4 5 6 / 7 8 9 / 10
        oneRow,     // the abstention, then one row of eleven (phones held sideways)
    };
    [[nodiscard]] static Arrangement arrangementFor(const QString& type, bool mobilePlatform,
                                                    QSize screen);
    // The rows of buttons of an arrangement; the first row is the abstention.
    [[nodiscard]] static std::vector<std::vector<VoteButtonPlan>> rowsFor(Arrangement arrangement);

    // `below` is a picture of the screen the pop-up covers.
    VotePopupPage(const VotePopupPageRequest& request, QPixmap below, QWidget* parent = nullptr);

    [[nodiscard]] Arrangement arrangement() const { return arrangement_; }
    [[nodiscard]] ButtonBlock* block() const { return block_; }
    [[nodiscard]] std::vector<VotingIconWidget*> buttons() const;
    [[nodiscard]] QWidget* body() const { return body_; }
    // Running while the pop-up fades in; null once it is fully shown.
    [[nodiscard]] QPropertyAnimation* fadeAnimation() const { return fade_; }
    [[nodiscard]] bool fadesIn() const { return fadesIn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _callback(qint64 value);
    void _close();
    void _startFade();

    QPixmap below_;
    Arrangement arrangement_;
    bool fadesIn_;
    bool closed_ = false;
    bool fadeStarted_ = false;
    QWidget* surface_ = nullptr;
    QWidget* body_ = nullptr;
    ButtonBlock* block_ = nullptr;
    QPointer<QPropertyAnimation> fade_;
};
