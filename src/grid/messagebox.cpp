/*
 * Shows the client's messages in QMessageBox dialogs with a shared caption. showMessage hands a
 * message to a sink when one is set and shows a box otherwise.
 */
#include "grid/messagebox.h"

#include <QCoreApplication>

namespace tamso {

QString messageCaption() {
    return QStringLiteral("提示信息");
}

void showMessageBox(QWidget* parent, const QString& text, MessageIcon icon) {
    // Information is the default icon; every message box has a single OK button.
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    if (icon == MessageIcon::Error)
        boxIcon = QMessageBox::Critical;
    else if (icon == MessageIcon::Question)
        boxIcon = QMessageBox::Question;
    QMessageBox box(boxIcon, messageCaption(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool askQuestion(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, messageCaption(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

void showErrorBox(QWidget* parent, const QString& text) {
    // Falls back to the shared caption when the application has no name.
    QString caption = QCoreApplication::applicationName();
    if (caption.isEmpty())
        caption = messageCaption();
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void showMessage(const MessageSink& sink, QWidget* parent, const QString& text, MessageIcon icon) {
    if (sink)
        sink(text, icon);
    else
        showMessageBox(parent, text, icon);
}

} // namespace tamso
