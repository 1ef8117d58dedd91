/*
 * Fetches the update index for this platform and decides whether the revision it names is newer
 * than the running program. The check starts from the installed version, awaits the index, and
 * hands both to the comparison, which reduces each text to three numbers. Failures travel upwards
 * as a failed Result or an empty optional and end in a log line and a plain false, so a caller
 * cannot tell "up to date" from "could not find out". Nothing is kept between calls.
 */
#include "core/services/check_for_update.h"

#include "core/net/file_read.h"
#include "core/protocol/s_utils.h"
#include "core/protocol/yaml_converter.h"
#include "core/services/main_controller.h"
#include "core/utils/constants.h"
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QCoreApplication>

#include <array>
#include <compare>
#include <exception>

namespace {

const QString kTag = QStringLiteral("CheckForUpdate");

// major.minor.patch, compared number by number.
struct Version {
    std::array<qulonglong, 3> numbers{};

    // Compares the array from the front, so the major number decides first and 1.10.0 ranks above
    // 1.9.9, which a comparison of the texts would get wrong.
    auto operator<=>(const Version&) const = default;

    [[nodiscard]] QString text() const {
        return QStringLiteral("%1.%2.%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]);
    }

    // Only digits and "." of `revision` count ("1.4.2d" reads as 1.4.2).
    static Result<Version> parse(const QString& revision) {
        QString digits;
        for (const QChar c : revision) {
            if (c.isDigit() || c == u'.') {
                digits += c;
            }
        }
        const QStringList parts = digits.split(u'.');
        // Prepared once for both exits below; it quotes the text as given, before the filtering.
        const auto failure = Result<Version>::failure(
            QStringLiteral("not a version of three numbers: \"%1\"").arg(revision));
        // "1.4" gives two parts and fails here. So does "Unknown": nothing is left of it, and
        // splitting an empty text gives a single empty part.
        if (parts.size() != 3) {
            return failure;
        }
        Version version;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            // "1..2" passes the count with an empty middle part and is caught here.
            version.numbers[i] = parts[i].toULongLong(&ok);
            if (!ok) {  // empty or too large
                return failure;
            }
        }
        return version;
    }
};

}  // namespace

PackageInfo PackageInfo::fromPlatform() {
    PackageInfo info;
    // Without an application name the "Unknown" default stays; the version is overwritten in
    // either case.
    if (const QString name = QCoreApplication::applicationName(); !name.isEmpty()) {
        info.packageName = name;
    }
    info.version = MainController::getAppRev();
    return info;
}

Result<AppUpdate> AppUpdate::fromMap(const Value& map) {
    if (!map.is_object()) {
        return Result<AppUpdate>::failure(QStringLiteral("the update index is not a map"));
    }
    const Value revision = SUtils::mapValue(map, "App-Revision");
    if (!revision.is_string()) {
        return Result<AppUpdate>::failure(
            revision.is_null() ? QStringLiteral("the update index has no App-Revision")
                               : QStringLiteral("App-Revision is not a text"));
    }
    Result<QString> filename = SUtils::mapValueText(map, "App-Filename");
    Result<QString> dir = SUtils::mapValueText(map, "App-Dir");
    // When both texts fail, only the filename's error is reported.
    if (!filename || !dir) {
        return Result<AppUpdate>::failure(!filename ? filename.error() : dir.error());
    }
    return AppUpdate{toQString(revision), *filename, *dir};
}

bool CheckForUpdate::platformCovered() {
    const QString platform = Constants::platformName();
    return platform == u"linux" || platform == u"apk";
}

// `tag` is taken by value because the coroutine suspends during the download; a reference could
// outlive the caller's text.
QCoro::Task<std::optional<AppUpdate>> CheckForUpdate::requestUpdateIndex(QString tag) {
    // Asked before anything is sent, so a platform without an index causes no request.
    if (!platformCovered()) {
        Log::w(tag, QStringLiteral("check: no update index for this platform"));
        co_return std::nullopt;
    }
    FileRead::Outcome answer;
    try {
        answer = co_await FileRead::download(Constants::APP_REV_URL());
    } catch (const std::exception& error) {
        Log::e(tag, QStringLiteral("check: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    if (!answer.ok()) {
        Log::e(tag, QStringLiteral("check; onError: %1: ").arg(answer.status) + answer.text);
        co_return std::nullopt;
    }
    // Parsed before the answer is logged, because the outcome decides how it is logged: in full
    // when it is a map, through redactedText when it is not.
    Result<Value> map = YamlConverter::_toMap(answer.text);
    Log::d(tag,
           QStringLiteral("check; response: ") + (map ? answer.text : redactedText(answer.text)));
    if (!map) {
        Log::e(tag, QStringLiteral("check: ") + map.error());
        co_return std::nullopt;
    }
    Result<AppUpdate> update = AppUpdate::fromMap(*map);
    if (!update) {
        Log::e(tag, QStringLiteral("check: ") + update.error());
        co_return std::nullopt;
    }
    Log::d(tag, QStringLiteral("check; App-Revision: ") + update->appRevision);
    Log::d(tag, QStringLiteral("check; App-Filename: ") + update->appFilename);
    Log::d(tag, QStringLiteral("check; App-Dir: ") + update->appDir);
    co_return std::move(update).value();
}

QCoro::Task<bool> CheckForUpdate::check() {
    try {
        const PackageInfo installed = PackageInfo::fromPlatform();
        const std::optional<AppUpdate> available = co_await requestUpdateIndex(kTag);
        if (!available) {
            co_return false;
        }
        const Result<bool> newer = isNewRev(installed, available);
        if (!newer) {
            Log::e(kTag, QStringLiteral("check: ") + newer.error());
            co_return false;
        }
        co_return *newer;
    } catch (const std::exception& error) {
        // Nobody may be awaiting the check to hear of it.
        Log::e(kTag, QStringLiteral("check: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
}

Result<bool> CheckForUpdate::isNewRev(const std::optional<PackageInfo>& installed,
                                      const std::optional<AppUpdate>& available) {
    if (!installed || !available) {
        // A missing side counts as "nothing newer", not as a failure.
        return false;
    }
    const Result<Version> current = Version::parse(installed->version);
    if (!current) {
        return Result<bool>::failure(current.error());
    }
    const Result<Version> latest = Version::parse(available->appRevision);
    if (!latest) {
        return Result<bool>::failure(latest.error());
    }
    Log::d(kTag, QStringLiteral("isNewRev-> currentVersion: ") + current->text() +
                     QStringLiteral("; latestVersion: ") + latest->text());
    // Parsing dropped the suffix, so the original texts decide here: installed "1.4.2d" against
    // available "1.4.2r" is true, while "1.4.2r" or a bare "1.4.2" against "1.4.2r" is false.
    if (*current == *latest) {
        return installed->version.endsWith(u'd') && available->appRevision.endsWith(u'r');
    }
    return *latest > *current;
}
