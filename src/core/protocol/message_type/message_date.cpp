/*
 * Reads the clock anew on each call and formats the result.
 */
#include "core/protocol/message_type/message_date.h"

#include "core/utils/s_util_date.h"

#include <QDateTime>

Value messageDate() {
    return toValue(SUtilDate::convertToMessageDate(QDateTime::currentDateTime()));
}
