/*
 * Checks a CRC-32 function and the check-digit test for codes that builds on it. The parameterised
 * cases fix the rule: a code passes when it has the expected length and its last characters equal
 * the last decimal digits of the CRC over the text before the final character. A further test
 * installs a log sink and looks at what one passing call writes.
 */
#include "core/utils/checksum.h"

#include "core/utils/log.h"
#include "support/vectors.h"

#include <QByteArrayList>

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Crc32, MatchesTheCheckValue) {
    const auto expected = vectors::topLevel(QStringLiteral("crypto-and-store.yaml"),
                                            QStringLiteral("crc32_123456789"));
    // The stored value is read as hex; text that does not parse gives 0 and so fails the
    // comparison.
    EXPECT_EQ(crc32("123456789"), expected.toUInt(nullptr, 16));
    EXPECT_EQ(crc32("123456789"), 3421780262u);
    // Continuing from an earlier value gives the CRC of the joined input.
    EXPECT_EQ(crc32("6789", crc32("12345")), 3421780262u);
}

struct CrcCase {
    const char* name;
    // How many characters at the end are compared. With 2, "ABCD-EFG53" passes because 2910146253
    // ends in 53; with 0 nothing is compared, so a code ending in X passes.
    int crcLength;
    int idLength;
    const char16_t* text;
    bool passes;
};

// CRC-32 of "ABCD-EFGH-" is 3895754496; of "ABCD-EFGI-" 4046409281, of
// "ABCD_EFGH-" (separator changed) 2933838794; of the
// UTF-8 bytes of "ÄBCD-" 4040404656 (its Latin-1 bytes give 1220332637).
// CRC-32 of "ABCD-EFG5" is 2910146253.
const CrcCase crcCases[] = {
    {"right check digit", 1, 11, u"ABCD-EFGH-6", true},
    {"wrong check digit", 1, 11, u"ABCD-EFGH-5", false},
    {"other character changed", 1, 11, u"ABCD-EFGI-6", false},
    {"separator changed", 1, 11, u"ABCD_EFGH-6", false},
    {"one character short", 1, 11, u"ABCD-EFGH-", false},
    {"one character long", 1, 11, u"ABCD-EFGH-66", false},
    {"empty text", 1, 11, u"", false},
    {"empty text and zero id length", 1, 0, u"", false},
    {"zero id length", 1, 0, u"ABCD-EFGH-6", false},
    {"letter at the end", 1, 11, u"ABCD-EFGH-A", false},
    {"crc over utf-8 bytes", 1, 6, u"ÄBCD-6", true},
    {"two check digits", 2, 10, u"ABCD-EFG53", true},
    {"two check digits swapped", 2, 10, u"ABCD-EFG35", false},
    {"more check digits than the crc text has", 11, 11, u"ABCD-EFGH-6", false},
    {"negative check digit count", -1, 11, u"ABCD-EFGH-6", false},
    {"no check digits", 0, 11, u"ABCD-EFGH-X", true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of CrcCase;
// without it a failure prints the struct as raw bytes.
void PrintTo(const CrcCase& c, std::ostream* os) {
    *os << c.name;
}

class CrcPassTest : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcPassTest, ChecksTheLastDigits) {
    const CrcCase& c = GetParam();
    EXPECT_EQ(crcPass(c.crcLength, c.idLength, QString::fromUtf16(c.text)), c.passes);
}

INSTANTIATE_TEST_SUITE_P(Codes, CrcPassTest, ::testing::ValuesIn(crcCases), [](const auto& info) {
    std::string name = info.param.name;
    // Test names must not contain spaces, so "right check digit" becomes "right_check_digit". The
    // cast keeps negative char values out of isalnum, where they are undefined.
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
});

TEST(CrcPass, NeverLogsTheCodeOrItsCrc) {
    QByteArrayList lines;
    Log::setSink([&lines](const QByteArray& line) { lines << line; });
    EXPECT_TRUE(crcPass(1, 11, QStringLiteral("ABCD-EFGH-6")));
    // The sink refers to the local list, so it is removed before the ASSERT below can return and
    // end the list's lifetime.
    Log::setSink({});
    ASSERT_FALSE(lines.isEmpty());
    for (const QByteArray& line : lines) {
        EXPECT_FALSE(line.contains("ABCD")) << line.constData();
        EXPECT_FALSE(line.contains("3895754496")) << line.constData();
        EXPECT_FALSE(line.contains("-6")) << line.constData();
    }
    EXPECT_TRUE(lines.last().contains("crcVal: true"));
}

}  // namespace
