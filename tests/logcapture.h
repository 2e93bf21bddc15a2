#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <string>
#include <vector>

namespace tamso::test {

// Collects the messages logged while it lives, so a test can check that a swallowed error left a
// trace. Only one may live at a time.
class LogCapture {
public:
    struct Message {
        QString category;
        QtMsgType type;
        QString text;
    };

    LogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Message>& messages() const { return m_messages; }

    // True when a warning of the category holds the text.
    bool hasWarning(QStringView category, QStringView text) const {
        for (const Message& message : m_messages) {
            if (message.type == QtWarningMsg && message.category == category &&
                message.text.contains(text))
                return true;
        }
        return false;
    }

    // Every message, one a line, for failure output.
    std::string dump() const {
        QString out;
        for (const Message& message : m_messages)
            out += message.category + QStringLiteral(": ") + message.text + u'\n';
        return out.toStdString();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (s_current != nullptr)
            s_current->m_messages.push_back(
                {QString::fromUtf8(context.category ? context.category : ""), type, text});
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::vector<Message> m_messages;
};

} // namespace tamso::test
