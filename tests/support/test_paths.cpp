/*
 * Returns paths that the build passes in as string-literal macros; each one except TRELVO_CLIENT
 * must be defined for this to compile.
 */
#include "support/test_paths.h"

namespace TestPaths {

QString fixturesDir() {
    return QStringLiteral(TRELVO_FIXTURES_DIR);
}

QString binaryDir() {
    return QStringLiteral(TRELVO_BINARY_DIR);
}

QString demoServerProgram() {
    return QStringLiteral(TRELVO_DEMO_SERVER);
}

QString cliProgram() {
    return QStringLiteral(TRELVO_CLI);
}

QString clientProgram() {
#ifdef TRELVO_CLIENT
    return QStringLiteral(TRELVO_CLIENT);
#else
    return {};
#endif
}

}  // namespace TestPaths
