/*
 * Checks how UrlParams reads a short code out of a link, or out of a bare code typed by hand. A
 * table of links runs through one parameterised test, each row giving a link and the code expected
 * from it. The single tests after it cover refusal, the log and the text form.
 */
#include "core/services/url_params.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits only.
    const char* name;
    QString link;
    QString shortCode;
};

class LinkReading : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkReading, GivesTheShortCode) {
    const Result<UrlParams> params = UrlParams::fromString(GetParam().link);
    // Stops before the result is used, since a refused link has no value to read.
    ASSERT_TRUE(params) << params.error().toStdString();
    EXPECT_EQ(params->shortCode, GetParam().shortCode);
}

// In the row encoded twice, %2540 first becomes %40 and then @. In the row with the encoded route,
// %23 becomes # and everything from there on is cut, so the second c=X no longer counts and CODE
// remains. A link with no code, or an empty one, is returned as a whole, only without its route.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkReading,
    ::testing::Values(
        LinkCase{"SchemeLink", QStringLiteral("trelvo://open?c=JMTR-K4W4-5M95@mv2025.alpha"),
                 QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha")},
        LinkCase{"EncodedAt", QStringLiteral("trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha"),
                 QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha")},
        // Encoded twice by a web page that passed the link on: decoded twice.
        LinkCase{"EncodedTwice", QStringLiteral("https://x.example/?c=AB%2540ev.srv"),
                 QStringLiteral("AB@ev.srv")},
        LinkCase{"PlusIsABlank", QStringLiteral("trelvo://open?x=1&c=A+B"), QStringLiteral("A B")},
        LinkCase{"LaterParameterWins", QStringLiteral("trelvo://open?c=A&c=B"),
                 QStringLiteral("B")},
        LinkCase{"CutBeforeEncodedRoute", QStringLiteral("https://x.example/?c=CODE%23/home?c=X"),
                 QStringLiteral("CODE")},
        LinkCase{"CutBeforeRoute", QStringLiteral("https://x.example/?c=CODE#/home"),
                 QStringLiteral("CODE")},
        LinkCase{"BareCodeTrimmed", QStringLiteral("  JMTR-K4W4-5M95@mv2025.alpha \n"),
                 QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha")},
        LinkCase{"WithoutCodeTheWholeLink", QStringLiteral("trelvo://open?x=1#/a"),
                 QStringLiteral("trelvo://open?x=1")},
        LinkCase{"EmptyCodeTheWholeLink", QStringLiteral("trelvo://open?c="),
                 QStringLiteral("trelvo://open?c=")},
        LinkCase{"Empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(UrlParams, NonAsciiLinkIsRefused) {
    // The umlaut stands in the link unencoded, and the call gives an error instead of a code with
    // a changed character.
    EXPECT_FALSE(UrlParams::fromString(QStringLiteral("trelvo://open?c=\u00c4pfel")));
}

TEST(UrlParams, CodeStaysOutOfTheLog) {
    LogCapture log;
    ASSERT_TRUE(
        UrlParams::fromString(QStringLiteral("trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha")));
    // The code is looked for without its server part, so a shortened form in the log would be
    // found too.
    EXPECT_FALSE(log.contains(QStringLiteral("JMTR-K4W4-5M95")));
    EXPECT_TRUE(log.contains(QStringLiteral("UrlParams fromUri: ")));
}

TEST(UrlParams, TextFormNamesTheShortCode) {
    EXPECT_EQ(UrlParams{QStringLiteral("AB@ev.srv")}.toString(),
              QStringLiteral("{shortCode: AB@ev.srv}"));
}

}  // namespace
