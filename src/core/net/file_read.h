#pragma once
// Fetches a small document (the update index) with one GET over https: its
// body when the server answers 200, else the status and the text to report.
// A body beyond HttpProvider::kDocumentLimit is not read.

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

class FileRead {
public:
    // The whole exchange, connecting included, must end within this time: the
    // limit of a GET, shorter than that of a message to a voting server.
    static constexpr std::chrono::milliseconds defaultTimeout{10000};
    // The status reported when no answer came at all.
    static constexpr int noAnswerStatus = 500;

    // 200 with the body, or the failure: the answer's status and body, or
    // noAnswerStatus and the transport's message.
    struct Outcome {
        int status = 0;
        QString text;

        [[nodiscard]] bool ok() const { return status == 200; }
    };

    // Every failure is logged ("HttpError: ..."), none is thrown. Answers
    // other than 200 (2xx included) count as failures, so the caller always
    // hears back.
    [[nodiscard]] static QCoro::Task<Outcome> download(
        QString url, std::chrono::milliseconds timeout = defaultTimeout);
};
