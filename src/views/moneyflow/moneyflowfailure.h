#pragma once

#include "platform/httpresult.h"

#include <QString>

namespace tamso {

// What the view shows where the update time stands when a list could not be fetched:
// "无法获取数据：" and the reason in words a user understands (the technical one is logged).
QString moneyFlowFailureText(const HttpResult& response);

// The same for a fault of the program itself while fetching a list.
QString moneyFlowInternalErrorText();

} // namespace tamso
