#pragma once
// Included first in every GUI test: makes QtTest's checks (QVERIFY, QCOMPARE
// and the QTRY_ waits built on them) report to GoogleTest. On their own they
// only print and return, which a GoogleTest run would count as a pass.

#include <QtTest/qtestcase.h>

#include <gtest/gtest.h>

#undef QVERIFY
#define QVERIFY(statement)                                     \
    do {                                                       \
        if (!static_cast<bool>(statement)) {                   \
            ADD_FAILURE() << "QVERIFY(" #statement ") failed"; \
            return;                                            \
        }                                                      \
    } while (false)

#undef QVERIFY2
#define QVERIFY2(statement, description)                                          \
    do {                                                                          \
        if (!static_cast<bool>(statement)) {                                      \
            ADD_FAILURE() << "QVERIFY(" #statement ") failed: " << (description); \
            return;                                                               \
        }                                                                         \
    } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                          \
    do {                                                                    \
        if (!((actual) == (expected))) {                                    \
            ADD_FAILURE() << "QCOMPARE(" #actual ", " #expected ") failed"; \
            return;                                                         \
        }                                                                   \
    } while (false)

#undef QFAIL
#define QFAIL(message)              \
    do {                            \
        ADD_FAILURE() << (message); \
        return;                     \
    } while (false)
