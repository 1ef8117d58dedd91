// The results screen against the real demo server: a finished voting of
// every type with its summary, counts, abstentions, indicator and chart (the
// bars really drawn in their colours), an option with abstentions only, a
// closed voting whose result is not published, and the ten-step chart on a
// narrow window.

#include "support/gui/qtest_in_gtest.h"

#include "support/gui/demo_screens_fixture.h"

#include "controllers/page_requests.h"
#include "support/gui/screenshot.h"
#include "ui/shell/page_factory.h"
#include "ui/voting/vote_controls/icons_colors.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"
#include "ui/voting/voting_result_page.h"
#include "ui/widgets/scroll_body.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include <map>

namespace {

constexpr int kWait = 20000;

// Holds one option's expectations as plain text. indicatorText() and chartText() turn the real
// widgets into the same notation, so a mismatch prints two short strings that can be read side by
// side.
struct OptionExpected {
    const char* id;
    // Abstentions are included here. For the types with a chart, the columns add up to this number
    // and the last column holds the abstentions: 26 + 3 + 1 = 30 votes, 1 of them an abstention.
    qint64 votes;
    qint64 abstentions;
    // "up"/"down" (thumb), "17*" / "11" (count, * when highest), "0,96@2"
    // (resistance label on the colour of index 2), "" for none.
    const char* indicator;
    // The counts of the chart's columns in order, "" without a chart.
    const char* chart;
};

// The path picks the demo server, group and event pick the event on it, and voting is the id
// looked up among that event's votings. The type is asserted before the page is opened, so changed
// demo data is noticed as such.
struct VotingExpected {
    const char* path;
    const char* group;
    const char* event;
    const char* voting;
    const char* type;
    // Every ballot handed in, invalid ones included. The rated types show the link to the votes:
    // 31 ballots less 1 invalid give the 30 votes of the only option.
    qint64 participants;
    qint64 invalid;
    const char* resultTitle;
    std::vector<OptionExpected> options;
};

// The means leave the abstentions out. In the consensus-5 row, 12 8 4 2 1 stand for the values 0
// to 4 and the last 1 for an abstention: (8 + 8 + 6 + 4) / 27 = 0,96. In these rows the colour
// index fits the rounded mean spread over 0 to 10, so 1 of 4 becomes 2, and 1,91 of 10 becomes 2
// as well.
const VotingExpected kFinished[] = {
    {"alpha",
     "verein",
     "verein/mv2025",
     "entlastung",
     "yes-no-rating",
     31,
     1,
     "Zustimmung",
     {{"1", 30, 1, "up", "26 3 1"}}},
    {"alpha",
     "jugend",
     "jugend/zeltlager",
     "ziel",
     "consensus-3",
     12,
     0,
     "Widerstand-Punkte",
     {{"1", 12, 0, "0,58@5", "7 3 2 0"}, {"2", 12, 1, "0,91@5", "4 4 3 1"}}},
    {"alpha",
     "verein",
     "verein/mv2025",
     "logo",
     "consensus-5",
     28,
     0,
     "Widerstand-Punkte",
     {{"1", 28, 1, "0,96@2", "12 8 4 2 1 1"}, {"2", 28, 1, "1,85@4", "5 6 7 6 3 1"}}},
    {"beta",
     "stadt",
     "stadt/haushalt",
     "spielgeraete",
     "consensus-10",
     24,
     1,
     "Widerstand-Punkte",
     {{"1", 23, 1, "1,91@2", "9 4 3 2 1 1 0 1 0 0 1 1"},
      {"2", 23, 1, "5,77@6", "1 0 2 0 3 5 4 0 3 2 2 1"},
      // Abstentions only: no mean, the abstention's grey mark instead.
      {"3", 23, 23, "/@-100", "0 0 0 0 0 0 0 0 0 0 0 23"}}},
    {"alpha",
     "verein",
     "verein/mv2025",
     "vorsitz2024",
     "single-choice",
     30,
     2,
     "Stimmen",
     {{"1", 17, 0, "17*", ""}, {"2", 11, 0, "11", ""}}},
    {"alpha",
     "verein",
     "verein/sommerfest",
     "essen",
     "multiple-choice-2",
     19,
     0,
     "Auswahl",
     {{"1", 14, 0, "14*", ""}, {"2", 12, 0, "12", ""}, {"3", 9, 0, "9", ""}}},
    {"beta",
     "stadt",
     "stadt/haushalt",
     "vorjahr",
     "multiple-choice-all",
     154,
     3,
     "Auswahl",
     {{"1", 120, 0, "120*", ""}, {"2", 61, 0, "61", ""}, {"3", 88, 0, "88", ""}}},
};

// Loads events from the demo servers, opens the results page on the navigator of the base fixture
// and reads its widgets back as text. A test calls event(), then votingOf(), then open(), and
// compares what labelText(), indicatorText() and chartText() return.
class VotingResultPageTest : public DemoScreensTest {
protected:
    void SetUp() override {
        // A fatal failure in the base only returns from the base's SetUp. The wrapper makes this
        // one return too, before nav is used on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(DemoScreensTest::SetUp());
        // An empty page at the bottom of the stack gives every results page something to be popped
        // back to.
        nav.setRoot(new Page);
    }

    // The event's votings as the voting list receives them, results included.
    std::shared_ptr<VotingEvent> event(const QString& path, const QString& groupId,
                                       const QString& eventId) {
        // The group is not part of the key, so an event id has to be unique within one path. The
        // ids used here begin with their group, as in "verein/mv2025".
        const QString key = path + u'|' + eventId;
        if (events_.count(key) != 0) {
            return events_[key];
        }
        // The local variable hides the member function of the same name even within its own
        // initialiser, hence the explicit this.
        const std::shared_ptr<ApiServer> server = this->server(path);
        std::shared_ptr<VotingEvent> found = listedEvent(server, groupId, eventId);
        // The ASSERT macros need a function returning void. A missing event is therefore recorded
        // here and returned as null, and the tests stop on it with ASSERT_TRUE.
        EXPECT_TRUE(found);
        if (found) {
            // The request fills found->votings, which votingOf() searches. waitFor() keeps the
            // event loop turning until the answer is there, so the event is complete when it is
            // returned.
            EXPECT_TRUE(QCoro::waitFor(found->sVotingListRequest(server, nullptr))
                            .isOk(QStringLiteral("t")));
        }
        servers_.push_back(server);
        return events_[key] = found;
    }

    // An unknown id is recorded as a failure without ending the test, and null is returned.
    static std::shared_ptr<Voting> votingOf(const VotingEvent& event, const QString& id) {
        for (const auto& each : event.votings) {
            if (each->id == id) {
                return each;
            }
        }
        ADD_FAILURE() << "no voting " << id.toStdString();
        return nullptr;
    }

    // Opens the results as the voting list does.
    VotingResultPage* open(std::shared_ptr<Voting> voting, std::shared_ptr<VotingEvent> event) {
        (void)nav.push(
            std::make_shared<VotingResultPageRequest>(std::move(voting), std::move(event)));
        // The pushed page is on top as soon as push() returns. The cast yields null when the page
        // factory built some other kind of page for the request.
        auto* page = qobject_cast<VotingResultPage*>(nav.top());
        EXPECT_NE(page, nullptr);
        if (page != nullptr) {
            EXPECT_EQ(page->objectName(), QStringLiteral("VotingResultPage"));
            // Lets pending layout and paint events run, since the chart checks read widget
            // geometry and pixels.
            QTest::qWait(30);
        }
        return page;
    }

    // A missing label yields a marker text instead of a crash, so the failed comparison names the
    // label that was looked for. A null parent is treated the same way.
    static QString labelText(QWidget* within, const char* name) {
        auto* label = within ? within->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QStringLiteral("(missing %1)").arg(QLatin1String(name));
    }

    // The indicator in the notation of OptionExpected.
    static QString indicatorText(QWidget* indicator) {
        // No indicator gives an empty string, the "" of the expectation table.
        if (indicator == nullptr) {
            return {};
        }
        if (auto* button = qobject_cast<VotingIconWidget*>(indicator)) {
            EXPECT_EQ(button->variant(), VotingIconWidget::Variant::middleResult);
            EXPECT_FALSE(button->hasTapAction());
            // The square shape is the thumb: value 1 reads as "up", every other value as "down".
            // The remaining shapes carry a text and a colour index and are handled below.
            if (button->shape() == VotingIconWidget::Shape::square) {
                EXPECT_TRUE(button->imageOnly());
                return button->value() == 1 ? QStringLiteral("up") : QStringLiteral("down");
            }
            // The colour really is the one of the index.
            EXPECT_EQ(button->_boxColor(), IconsColors::scaleColor(button->colourIndex()));
            // Builds for example "0,96" + "@" + "2". An absent colour index shows as 999, which
            // matches no entry of the table.
            return button->valueString() + u'@' +
                   QString::number(button->colourIndex().value_or(999));
        }
        // What is not an icon must be the plain count of a choice voting. A label without the
        // "highest" property reads as false and gets no star.
        auto* count = qobject_cast<QLabel*>(indicator);
        EXPECT_NE(count, nullptr);
        return count->text() +
               (count->property("highest").toBool() ? QStringLiteral("*") : QString());
    }

    // The chart's counts in column order, after checking that each bar is
    // drawn in its column's colour and that a value never given has none.
    static QString chartText(EmbeddedResult* chart) {
        if (chart == nullptr) {
            return {};
        }
        // The bars' widget coordinates are used as pixel positions in this image, which holds at a
        // device pixel ratio of 1.
        const QImage image = chart->grab().toImage();
        QStringList counts;
        // Starting at 0 makes a chart without any bar fail the height check at the end, because
        // its expected height is 70 times the scale.
        double tallest = 0;
        for (std::size_t i = 0; i < chart->columns().size(); ++i) {
            const ChartColumn& column = chart->columns()[i];
            counts << QString::number(column.count);
            const QRectF bar = chart->barRect(i);
            // Checked in both directions: a count of 0 must have no bar, and a count above 0 must
            // have one, however low.
            EXPECT_EQ(bar.isEmpty(), column.count == 0) << "column " << i;
            EXPECT_EQ(chart->buttons()[i]->valueString(), column.label);
            tallest = std::max(tallest, bar.height());
            // In a lower bar the middle pixel may already be blended with the edge, so only bars
            // of at least 3 are compared by colour.
            if (bar.height() >= 3) {
                const QPoint centre = bar.center().toPoint();
                EXPECT_EQ(image.pixelColor(centre), chart->columnColor(column))
                    << "column " << i << " at " << centre.x() << "," << centre.y();
            }
        }
        // The most frequent value's bar is just under 70 high (before scaling).
        EXPECT_NEAR(tallest, 70 * chart->scale(), 0.01);
        return counts.join(u' ');
    }

    std::vector<std::shared_ptr<ApiServer>> servers_;
    // Lives as long as one test, since each test gets its own fixture. In the table three votings
    // share "verein/mv2025", which is thus fetched once. A lookup that failed is kept as null too.
    std::map<QString, std::shared_ptr<VotingEvent>> events_;
};

// Walks the table and opens one page per voting. The traces name the voting and the option,
// because the same lines check every row.
TEST_F(VotingResultPageTest, FinishedVotingOfEveryType) {
    for (const VotingExpected& expected : kFinished) {
        SCOPED_TRACE(expected.voting);
        const std::shared_ptr<VotingEvent> shown =
            event(QString::fromLatin1(expected.path), QString::fromLatin1(expected.group),
                  QString::fromLatin1(expected.event));
        ASSERT_TRUE(shown);
        const std::shared_ptr<Voting> voting =
            votingOf(*shown, QString::fromLatin1(expected.voting));
        ASSERT_TRUE(voting);
        ASSERT_EQ(voting->type, QString::fromLatin1(expected.type));
        VotingResultPage* page = open(voting, shown);
        ASSERT_NE(page, nullptr);

        EXPECT_EQ(labelText(page, "participantsLine"),
                  QStringLiteral("Abgegebene Stimmzettel: %1").arg(expected.participants));
        EXPECT_EQ(labelText(page, "invalidLine"),
                  QStringLiteral("Ungültige Stimmzettel: %1").arg(expected.invalid));
        EXPECT_EQ(labelText(page, "infoTitle"), voting->title);

        const std::vector<OptionResultItem*>& items = page->optionItems();
        // Must end the test on a mismatch: the loop uses the same index for the page's items and
        // for the expected options.
        ASSERT_EQ(items.size(), expected.options.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const OptionExpected& option = expected.options[i];
            SCOPED_TRACE(option.id);
            OptionResultItem* item = items[i];
            EXPECT_EQ(item->objectName(), QStringLiteral("option:") + QLatin1String(option.id));
            EXPECT_EQ(labelText(item, "resultTitle"), QString::fromUtf8(expected.resultTitle));
            EXPECT_EQ(labelText(item, "votesLine"),
                      QStringLiteral("Stimmen: %1").arg(option.votes));
            EXPECT_EQ(labelText(item, "abstentionsLine"),
                      QStringLiteral("Enthaltungen: %1").arg(option.abstentions));
            EXPECT_EQ(indicatorText(item->indicatorWidget()), QString::fromUtf8(option.indicator));
            // chartText() does more than supply the string. It also checks bar colours, button
            // labels and the height of the tallest bar on the way.
            EXPECT_EQ(chartText(item->chart()), QString::fromLatin1(option.chart));
        }
        // The types in the table are all different, so no picture overwrites another.
        saveScreenshot(&nav, QStringLiteral("voting_result_") + voting->type);
        // Puts the empty root back on top, so the next voting is opened from the same state.
        nav.pop();
    }
}

TEST_F(VotingResultPageTest, OptionDetailsAndTheTenStepChartOnANarrowWindow) {
    const std::shared_ptr<VotingEvent> budget =
        event(QStringLiteral("beta"), QStringLiteral("stadt"), QStringLiteral("stadt/haushalt"));
    ASSERT_TRUE(budget);
    VotingResultPage* page = open(votingOf(*budget, QStringLiteral("spielgeraete")), budget);
    ASSERT_NE(page, nullptr);
    OptionResultItem* first = page->optionItems().front();
    EXPECT_EQ(labelText(first, "name"), QStringLiteral("Kletterturm"));
    EXPECT_TRUE(first->findChild<QLabel*>(QStringLiteral("name"))->font().bold());
    EXPECT_EQ(labelText(first, "shortDescription"), QStringLiteral("Für Kinder ab 6 Jahren"));
    EXPECT_EQ(labelText(first, "moreInformation"),
              QStringLiteral("Weitere Informationen: <a "
                             "href=\"https://example.org/spielplatz\">https://example.org/"
                             "spielplatz</a>"));
    // An option without further information gets no such label at all, rather than an empty one.
    EXPECT_EQ(page->optionItems()[1]->findChild<QLabel*>(QStringLiteral("moreInformation")),
              nullptr);
    // The full-size baseline for the narrow part below, where the scale has to drop under 1.
    EXPECT_EQ(first->chart()->scale(), 1.0);
    OptionResultItem* abstained = page->optionItems().back();
    page->findChild<ScrollBody*>()->ensureWidgetVisible(abstained);
    QTest::qWait(20);
    saveScreenshot(&nav, QStringLiteral("voting_result_abstentions_only"));

    // The ballot screen's menu: the slow-machine setting redraws the screen.
    const OptionResultItem* before = page->optionItems().front();
    auto* slow = page->menuButton()->findChild<QCheckBox*>(QStringLiteral("slowMachine"));
    ASSERT_NE(slow, nullptr);
    QTest::mouseClick(page->menuButton(), Qt::LeftButton);
    slow->click();
    EXPECT_TRUE(home.controller->slowMachine);
    // Only addresses are compared. The redraw replaces the items, so the pointers taken earlier,
    // first and abstained included, must not be followed from here on.
    EXPECT_NE(page->optionItems().front(), before);
    EXPECT_EQ(page->optionItems().size(), 3u);

    // Narrow: the whole row of twelve columns shrinks to fit, bars included.
    nav.resize(330, 700);
    // The resize reaches the charts through the event loop, so their scale and geometry are read
    // only after this wait.
    QTest::qWait(50);
    for (OptionResultItem* item : page->optionItems()) {
        EmbeddedResult* chart = item->chart();
        ASSERT_NE(chart, nullptr);
        EXPECT_LT(chart->scale(), 1.0);
        // sizeHint() is the unscaled size. Multiplied by the scale it has to fit the width the
        // chart was given, with 1 allowed for rounding.
        EXPECT_LE(chart->sizeHint().width() * chart->scale(), chart->width() + 1);
        // The layout has to follow the chart's height-for-width, otherwise the shrunken row would
        // be cut off or leave a gap.
        EXPECT_EQ(chart->height(), chart->heightForWidth(chart->width()));
        for (VotingIconWidget* button : chart->buttons()) {
            EXPECT_LE(button->geometry().right(), chart->width());
            EXPECT_GE(button->geometry().left(), 0);
        }
        // Called for its checks alone, the text is dropped. With a scale below 1 the tallest bar
        // is now expected to be lower than 70 in proportion.
        chartText(chart);
    }
    saveScreenshot(&nav, QStringLiteral("voting_result_consensus-10_narrow"));
}

TEST_F(VotingResultPageTest, ClosedVotingWithoutResultData) {
    const std::shared_ptr<VotingEvent> meeting =
        event(QStringLiteral("alpha"), QStringLiteral("verein"), QStringLiteral("verein/mv2025"));
    ASSERT_TRUE(meeting);
    VotingResultPage* page = open(votingOf(*meeting, QStringLiteral("kassenpruefung")), meeting);
    ASSERT_NE(page, nullptr);
    // No summary of zeros: the screen says that nothing is published yet.
    EXPECT_EQ(labelText(page, "noResultNotice"),
              QStringLiteral("Für diese Abstimmung ist noch kein Ergebnis veröffentlicht."));
    // Absence is what counts: the label must not exist, since an existing one would show a number
    // of ballots nobody has published.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("participantsLine")), nullptr);
    // The candidates are named, and none is drawn as a winner.
    ASSERT_EQ(page->optionItems().size(), 2u);
    EXPECT_EQ(labelText(page->optionItems().front(), "name"), QStringLiteral("Jana Jedermann"));
    for (OptionResultItem* item : page->optionItems()) {
        EXPECT_EQ(item->indicatorWidget(), nullptr);
        EXPECT_EQ(item->findChild<QLabel*>(QStringLiteral("votesLine")), nullptr);
        EXPECT_EQ(item->findChild<QLabel*>(QStringLiteral("resultTitle")), nullptr);
        EXPECT_EQ(item->chart(), nullptr);
    }
    saveScreenshot(&nav, QStringLiteral("voting_result_unpublished"));
}

// Two functions choose colours, one for the ballot and one for the results. Both get the same
// votes: none, -100, and values inside and outside a type's scale. For consensus-3, which has the
// values 0 to 2, everything from 3 up lies outside, and both must still agree.
TEST(VotingResultColours, TheResultsColourVotesAsTheBallotDoes) {
    for (const char* type : {"consensus-3", "consensus-5", "consensus-10", "yes-no-rating"}) {
        for (const std::optional<qint64> vote :
             {std::optional<qint64>(), std::optional<qint64>(-100), std::optional<qint64>(-1),
              std::optional<qint64>(0), std::optional<qint64>(1), std::optional<qint64>(2),
              std::optional<qint64>(3), std::optional<qint64>(4), std::optional<qint64>(5),
              std::optional<qint64>(10), std::optional<qint64>(11)}) {
            // 999 stands for the empty vote in the trace, as it is not among the values tried.
            SCOPED_TRACE(std::string(type) + " " + std::to_string(vote.value_or(999)));
            const QString name = QString::fromLatin1(type);
            EXPECT_EQ(VotingResultController::consensusColourIndex(name, vote),
                      consensuColor(name, vote));
        }
    }
}

}  // namespace
