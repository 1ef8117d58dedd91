#pragma once
// The results of a closed or finished voting: a summary of the ballots and,
// per option, its counts, its result indicator and a chart of how often each
// value was given.

#include "controllers/controller_lease.h"
#include "controllers/voting/voting_result_controller.h"
#include "ui/shell/page.h"

#include <QFrame>
#include <QRectF>

#include <vector>

class QToolButton;
class ScrollBody;
class VotingOption;
struct VotingResultPageRequest;

class VotingIconWidget;

// The chart of one option: a column per vote value with its count, a bar
// and the value's button, scaled down as a whole when the width is short.
// Counts and bars are painted here; the buttons are the ballot's own.
class EmbeddedResult : public QWidget {
    Q_OBJECT
public:
    EmbeddedResult(std::vector<ChartColumn> columns, bool yesNo, bool slowMachine,
                   QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<ChartColumn>& columns() const { return columns_; }
    [[nodiscard]] const std::vector<VotingIconWidget*>& buttons() const { return buttons_; }
    // The colour of a column's bar.
    [[nodiscard]] QColor columnColor(const ChartColumn& column) const;
    // How much the chart is shrunk at its present width (1: natural size).
    [[nodiscard]] double scale() const;
    // Where the bar of column `index` lies in this widget; empty when the
    // value was never given.
    [[nodiscard]] QRectF barRect(std::size_t index) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] double _scaleFor(int width) const;
    [[nodiscard]] double _offset() const;
    [[nodiscard]] double _barBottom() const;
    [[nodiscard]] double _columnLeft(std::size_t index) const;
    void _placeButtons();

    std::vector<ChartColumn> columns_;
    bool yesNo_;
    std::vector<VotingIconWidget*> buttons_;
    std::vector<double> columnWidths_;
    double naturalWidth_ = 0;
    double naturalHeight_ = 0;
    double countHeight_ = 0;
    double buttonHeight_ = 0;
};

// One option's result: a light grey card with the name, the result row, the
// counts and the chart.
class OptionResultItem : public QFrame {
    Q_OBJECT
public:
    OptionResultItem(const VotingResultController& controller, const VotingOption& option,
                     bool slowMachine, QWidget* parent = nullptr);

    // The indicator at the end of the result row (a vote button, or the
    // count as a label); null when the type has none or no result is published.
    [[nodiscard]] QWidget* indicatorWidget() const { return indicator_; }
    // Null for the types without a chart, and without a published result.
    [[nodiscard]] EmbeddedResult* chart() const { return chart_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] static QWidget* _votingResultWidget(const ResultIndicator& indicator,
                                                      bool slowMachine, const QString& type);

    QWidget* indicator_ = nullptr;
    EmbeddedResult* chart_ = nullptr;
};

class VotingResultPage : public Page {
    Q_OBJECT
public:
    explicit VotingResultPage(const VotingResultPageRequest& request, QWidget* parent = nullptr);

    [[nodiscard]] VotingResultController* controller() const { return controller_.get(); }
    [[nodiscard]] QToolButton* menuButton() const { return menu_; }
    // The option cards shown now, in the voting's order.
    [[nodiscard]] const std::vector<OptionResultItem*>& optionItems() const { return items_; }

private:
    void _redraw();
    [[nodiscard]] QWidget* _resultSummary() const;

    ControllerLease<VotingResultController> controller_{Lease::fresh};
    QToolButton* menu_ = nullptr;
    ScrollBody* body_ = nullptr;
    std::vector<OptionResultItem*> items_;
};
