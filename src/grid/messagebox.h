#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tamso {

// Every message the client shows goes through here, so caption and buttons stay the same.
enum class MessageIcon { Information, Error, Question };

void showMessageBox(QWidget* parent, const QString& text, MessageIcon icon);
// Yes/No question; true on Yes.
bool askQuestion(QWidget* parent, const QString& text);

QString messageCaption();

// The error box for an exception no handler caught: critical icon, the application's title as
// caption, the exception's own message.
void showErrorBox(QWidget* parent, const QString& text);

} // namespace tamso
