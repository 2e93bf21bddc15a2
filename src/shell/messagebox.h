#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tamso {

// Every message the client shows goes through here, so caption and buttons stay the same.
enum class MessageIcon { Information, Error, Question };

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon);
// Yes/No question; true on Yes.
bool AskQuestion(QWidget* parent, const QString& text);

QString messageCaption();

} // namespace tamso
