/*
 * Maps the error kind of a failed request to a Chinese message shown in place of the update time.
 * Each message carries the same "无法获取数据：" lead, so every failure reads alike.
 */
#include "views/moneyflow/moneyflowfailure.h"

namespace tamso {

namespace {

QString failureText(const QString& reason) {
    return QStringLiteral("无法获取数据：") + reason;
}

QString reasonOf(const HttpResult& response) {
    switch (response.error) {
    case HttpError::ConnectFailed:
        return QStringLiteral("无法连接服务器");
    case HttpError::NameLookupFailed:
        return QStringLiteral("找不到服务器");
    case HttpError::Timeout:
        return QStringLiteral("服务器响应超时");
    case HttpError::TooSlow:
        return QStringLiteral("服务器响应过慢");
    case HttpError::HttpStatus:
        // Only a status rejection carries a number: status 503 gives "服务器拒绝了请求（HTTP 503）".
        return QStringLiteral("服务器拒绝了请求（HTTP %1）").arg(response.status);
    case HttpError::Cancelled:
        return QStringLiteral("已取消");
    case HttpError::TooManyRedirects:
        return QStringLiteral("服务器转向次数过多");
    case HttpError::BodyTooLarge:
        return QStringLiteral("服务器回复过大");
    // None, Other and any value no case names leave the switch and get the generic network error
    // text.
    case HttpError::None:
    case HttpError::Other:
        break;
    }
    return QStringLiteral("网络错误");
}

} // namespace

QString moneyFlowFailureText(const HttpResult& response) {
    return failureText(reasonOf(response));
}

QString moneyFlowInternalErrorText() {
    return failureText(QStringLiteral("程序内部错误"));
}

} // namespace tamso
