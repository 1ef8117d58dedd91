// A verification service's status documents as the client reads them, and
// the form in which they may reach the log.
#include "core/objects/verification_status_client.h"

#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <optional>

TEST(VerificationStatusClient, ReadsWhatADocumentSays) {
    struct Case {
        const char* name;
        const char* document;
        // A "*" asks for a failure with any wording, used where the text comes from the JSON
        // parser.
        const char* failure;  // empty when the document reads
        const char* redirect;
        const char* urlStatus;
        // Null means the document has no profile at all, which is a different result from a
        // profile without a participant.
        const char* participant;  // "-" for a profile that names none
        const char* credential;
    };
    // Texts are expected without the blanks around them, and a JSON null counts like a missing
    // member. A member of the wrong type makes the whole document fail.
    const Case cases[] = {
        {"empty object", "{}", "", nullptr, nullptr, nullptr, nullptr},
        {"log-in step",
         R"({"redirect": " https://idp.example/login?s=1 ", "url_status": "https://v/s?t=2"})", "",
         "https://idp.example/login?s=1", "https://v/s?t=2", nullptr, nullptr},
        {"null members are none", R"({"redirect": null, "credential": null})", "", nullptr, nullptr,
         nullptr, nullptr},
        {"participant with credential",
         R"({"profile": {"id": 7}, "participant_id": "P-1", "credential": " geheim "})", "",
         nullptr, nullptr, "P-1", "geheim"},
        {"profile without participant", R"({"profile": {"id": 7}})", "", nullptr, nullptr, "-",
         nullptr},
        // Whether a credential has a participant is the caller's to judge:
        // an earlier document may have named it.
        {"credential alone", R"({"credential": "geheim"})", "", nullptr, nullptr, nullptr,
         "geheim"},
        {"not JSON", "<html>Anmeldung</html>", "*", nullptr, nullptr, nullptr, nullptr},
        {"a list", "[1, 2]", "not a JSON object", nullptr, nullptr, nullptr, nullptr},
        {"redirect of the wrong kind", R"({"redirect": 5})", "a member is not a text", nullptr,
         nullptr, nullptr, nullptr},
        {"participant id of the wrong kind", R"({"profile": {"id": 7}, "participant_id": ["x"]})",
         "\"participant_id\" is not a text", nullptr, nullptr, nullptr, nullptr},
    };
    // Null stands for an absent member; an empty string here would ask for a member that is
    // present but empty.
    const auto text = [](const char* member) {
        return member == nullptr ? std::nullopt : std::optional<QString>(QString::fromUtf8(member));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<VerificationStatus> read =
            VerificationStatusClient::read(QString::fromUtf8(c.document));
        if (*c.failure != '\0') {
            ASSERT_FALSE(read);
            if (*c.failure != '*') {
                EXPECT_EQ(read.error(), QString::fromUtf8(c.failure));
            }
            // A failed read has no value, so the checks below must not touch it.
            continue;
        }
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(read->redirect, text(c.redirect));
        EXPECT_EQ(read->urlStatus, text(c.urlStatus));
        EXPECT_EQ(read->credential, text(c.credential));
        // Asserted, not just expected, because the lines below dereference the profile. It is an
        // optional inside an optional: the outer one says whether there is a profile, the inner
        // one whether it names a participant.
        ASSERT_EQ(read->profile.has_value(), c.participant != nullptr);
        if (read->profile) {
            const bool named = QLatin1String(c.participant) != QLatin1String("-");
            ASSERT_EQ(read->profile->has_value(), named);
            if (named) {
                EXPECT_EQ((*read->profile)->participantId, QString::fromUtf8(c.participant));
                // The documents give the id as the number 7, and it is read as text. A new row
                // with a named participant needs the same id.
                EXPECT_EQ((*read->profile)->profileId, QStringLiteral("7"));
            }
        }
    }
}

TEST(VerificationStatusClient, TheLogSeesNoCredentialAndNoSession) {
    // Secrets are replaced by their length: "geheim-123" has 10 characters, and the queries
    // "t=abc" and "s=1" have 5 and 3. Host, path and other members such as the name stay readable.
    // The expected literals use the delimiter j because their text contains a parenthesis followed
    // by a quote, which would end a plain raw string.
    EXPECT_EQ(
        VerificationStatusClient::redactedDocument(
            QStringLiteral(R"({"credential":"geheim-123","url_status":"https://v/s?t=abc",)"
                           R"("redirect":"https://idp/x?s=1","name":"Anna"})")),
        QStringLiteral(R"j({"credential":"(10 characters)",)j"
                       R"j("url_status":"https://v/s?[redacted, 5 characters]",)j"
                       R"j("redirect":"https://idp/x?[redacted, 3 characters]","name":"Anna"})j"));
    // Text that is not JSON is not quoted at all. Its 13 characters are counted, and "none" says
    // that it has no line break.
    EXPECT_EQ(VerificationStatusClient::redactedDocument(QStringLiteral("<p>geheim</p>")),
              QStringLiteral("[text of 13 characters, first line break at none]"));
}
