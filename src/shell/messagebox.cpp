/*
 * Shows modal boxes with one shared caption: ShowMessage maps MessageIcon onto a QMessageBox icon
 * with an Ok button only, and AskQuestion offers Yes and No.
 */
#include "shell/messagebox.h"

namespace tamso {

QString messageCaption() { return QStringLiteral("提示信息"); }

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon)
{
    // Information is also the choice for MessageIcon::Information itself.
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    if (icon == MessageIcon::Error)
        boxIcon = QMessageBox::Critical;
    else if (icon == MessageIcon::Question)
        boxIcon = QMessageBox::Question;
    QMessageBox box(boxIcon, messageCaption(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool AskQuestion(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, messageCaption(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

} // namespace tamso
