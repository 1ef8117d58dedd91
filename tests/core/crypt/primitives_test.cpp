/*
 * Compares the SHA-256 and MD5 of abc with the values in the vector file, as lowercase hex text.
 */
#include "core/crypt/primitives.h"

#include "support/vectors.h"

#include <gtest/gtest.h>

namespace {

const QString file = QStringLiteral("crypto-and-store.yaml");

TEST(Primitives, DigestsOfAbcMatchThePublishedValues) {
    EXPECT_EQ(primitives::sha256("abc").toByteArray().toHex(),
              vectors::topLevel(file, QStringLiteral("sha256_abc")).toLatin1());
    EXPECT_EQ(primitives::md5("abc").toHex(),
              vectors::topLevel(file, QStringLiteral("md5_abc")).toLatin1());
}

}  // namespace
