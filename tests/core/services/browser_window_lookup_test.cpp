// Where the client finds its browser program: beside itself in a build tree,
// in the helper folder of an installation, else the one of the build.
#include "core/services/browser_window.h"
#include "support/print_qstring.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

enum class Browser { none, program, notExecutable };

struct LookupCase {
    const char* name;
    Browser beside;
    Browser helper;
    // "beside", "helper" or "build".
    const char* expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

void place(const QString& path, Browser browser) {
    if (browser == Browser::none) {
        return;
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (browser == Browser::program) {
        permissions |= QFile::ExeOwner;
    }
    ASSERT_TRUE(file.setPermissions(permissions));
}

class BrowserLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BrowserLookup, FindsTheProgramWhereItLies) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString beside = bin + QStringLiteral("/trelvo-browser");
    const QString helper = prefix.filePath(QStringLiteral("libexec/trelvo/trelvo-browser"));
    place(beside, GetParam().beside);
    place(helper, GetParam().helper);

    const QString expected = QString::fromLatin1(GetParam().expected);
    const QString found = BrowserWindowProcess::programFor(bin);
    if (expected == QStringLiteral("beside")) {
        EXPECT_EQ(found, beside);
    } else if (expected == QStringLiteral("helper")) {
        EXPECT_EQ(found, helper);
    } else {
        EXPECT_EQ(found, TestPaths::binaryDir() + QStringLiteral("/src/app/trelvo-browser"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BrowserLookup,
    ::testing::Values(
        // A build tree: the browser lies beside the client, and wins.
        LookupCase{"BuildTree", Browser::program, Browser::none, "beside"},
        LookupCase{"BesideBeforeHelper", Browser::program, Browser::program, "beside"},
        // An installation: bin/trelvo-client, libexec/trelvo/trelvo-browser.
        LookupCase{"Installed", Browser::none, Browser::program, "helper"},
        LookupCase{"BesideNotExecutable", Browser::notExecutable, Browser::program, "helper"},
        // Neither: programs of the build (tests) use the build's browser.
        LookupCase{"NowhereElse", Browser::none, Browser::none, "build"},
        LookupCase{"HelperNotExecutable", Browser::none, Browser::notExecutable, "build"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

}  // namespace
