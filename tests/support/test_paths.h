#pragma once
// Where the tests find their fixtures and the programs they start. The paths
// are compiled into test_paths.cpp alone, so that no other test object
// depends on where the tree was checked out (and a compiler cache serves every
// checkout).

#include <QString>

namespace TestPaths {

// tests/fixtures of the source tree.
[[nodiscard]] QString fixturesDir();
// The build folder (screenshots and installs land below it).
[[nodiscard]] QString binaryDir();
[[nodiscard]] QString demoServerProgram();
[[nodiscard]] QString cliProgram();
// The desktop client; empty in a build without widgets.
[[nodiscard]] QString clientProgram();

}  // namespace TestPaths
