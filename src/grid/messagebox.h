#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace tamso {

// Every message the client shows goes through here, so caption and buttons stay the same.
enum class MessageIcon { Information, Error, Question };

void showMessageBox(QWidget* parent, const QString& text, MessageIcon icon);

// Where a component's messages go instead of a box when set (tests read them there).
using MessageSink = std::function<void(const QString& text, MessageIcon icon)>;
// Hands the message to sink when it is set, shows it in a box on parent otherwise.
void showMessage(const MessageSink& sink, QWidget* parent, const QString& text, MessageIcon icon);
// Yes/No question; true on Yes.
bool askQuestion(QWidget* parent, const QString& text);

QString messageCaption();

// The error box for an exception no handler caught: critical icon, the application's title as
// caption, the exception's own message.
void showErrorBox(QWidget* parent, const QString& text);

} // namespace tamso
