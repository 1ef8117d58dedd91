#pragma once
// The client of a server's verification service: fetches one status
// document within its time and size limits, reads what it says, and gives
// the form of it that may go to the log.

#include "core/objects/key_data.h"
#include "core/utils/result.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// What one status document says; a member the document leaves out is none.
struct VerificationStatus {
    // Where the user logs in next.
    std::optional<QString> redirect;
    // Where the next status document is fetched.
    std::optional<QString> urlStatus;
    // Present when the document names a profile: its participant, if both are named.
    std::optional<std::optional<KeyData>> profile;
    // The credential of the participant logged in, this or an earlier document's.
    std::optional<QString> credential;
};

class VerificationStatusClient {
public:
    // Time limit of one fetch.
    static constexpr int fetchTimeoutMs = 10000;
    // A status document is a few hundred bytes; a larger answer is no document.
    static constexpr qsizetype maxDocumentBytes = 1024 * 1024;

    // The document's text; fails with the reply's status text when the
    // fetch failed or answered other than 2xx.
    [[nodiscard]] static QCoro::Task<Result<QString>> fetch(QString url);
    // Fails on text that is no JSON object or a member of the wrong kind.
    [[nodiscard]] static Result<VerificationStatus> read(const QString& text);
    // A status document as it may go to the log: its credential replaced by
    // its length, its addresses without their query. Unreadable text that may
    // hold one is not shown at all.
    [[nodiscard]] static QString redactedDocument(const QString& text);
};
