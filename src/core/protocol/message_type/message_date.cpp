#include "protocol/message_type/message_date.h"

#include "utils/s_util_date.h"

#include <QDateTime>

Value messageDate() {
    return toValue(SUtilDate::convertToMessageDate(QDateTime::currentDateTime()));
}
