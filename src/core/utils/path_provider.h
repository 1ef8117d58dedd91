#pragma once
// Finds the program's data folder: the stores, the lock file and the deep
// link hand-over file live there.

#include <QString>

#include <optional>

class PathProvider {
public:
    // The data folder, or none where the platform has no fixed one. The
    // TRELVO_DATA_DIR setting replaces the platform's folder.
    [[nodiscard]] std::optional<QString> getAppDataPath();

    // The platform rule alone, for a given home and support folder; exposed
    // for tests. `platform` is "linux", "windows", "macos" or anything else.
    [[nodiscard]] static std::optional<QString> dataPathFor(const QString& platform,
                                                            const QString& homePath,
                                                            const QString& supportPath);

    [[nodiscard]] const std::optional<QString>& path() const { return path_; }

private:
    const QString tag_ = QStringLiteral("PathProvider");
    std::optional<QString> path_;
};
