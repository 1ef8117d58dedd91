#pragma once
// Fixed texts and the settings of an installation. Every setting has a
// compile-time default that packagers, demos and tests override through the
// environment variables named below.

#include <QString>

#include <optional>

namespace Constants {

inline constexpr const char* kAppName = "TrelvoClient";

// TRELVO_SERVER_LIST: a file that replaces the delivered "assets/server_list.txt".
[[nodiscard]] QString serverListFile();
// TRELVO_UPDATE_URL: the update server's base address, always ending with "/".
[[nodiscard]] QString updateBaseUrl();
// TRELVO_CA_FILE: PEM file of extra trusted CA certificates (empty: none).
[[nodiscard]] QString caFile();
// TRELVO_DATA_DIR: the data folder instead of the platform's (empty: none).
[[nodiscard]] QString dataDirOverride();

// The update index address: base address + "revision/index.yaml.php?appClient="
// + the platform name ("linux", "windows", "apk", else empty).
[[nodiscard]] QString APP_REV_URL();
[[nodiscard]] QString platformName();

// Every character that is not an ASCII letter, digit or "." becomes "-".
[[nodiscard]] QString fileNameRegExp(const QString& text);

// The external storage root of mobile platforms; none on desktops.
[[nodiscard]] std::optional<QString> externalStorageRootDir();
// The folder "TrelvoClient" on external storage of mobile platforms; none on desktops.
[[nodiscard]] std::optional<QString> appDirExternal();

}  // namespace Constants
