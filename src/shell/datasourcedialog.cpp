/*
 * Two modal prompts used when data are missing. askForDataSource shows the view's message with
 * three ways to data and maps the button pressed to a DataSource. askForChannelSettings edits the
 * service address and root key, and closes on Save only after parseServiceBase and parsePublicKey
 * both accept the trimmed text. Each widget gets an object name so it can be found by name.
 */
#include "shell/datasourcedialog.h"

#include "grid/messagebox.h"
#include "platform/serviceaddress.h"
#include "update/signature.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamso {

DataSource askForDataSource(QWidget* parent, const QString& missingText,
                            const QString& serviceAddress) {
    // NoButton leaves only the buttons added below, and %1 puts the configured address into the
    // text.
    QMessageBox box(
        QMessageBox::Information, messageCaption(),
        missingText +
            QStringLiteral("\n\n可以这样取得数据：\n"
                           "· 数据更新：从服务 %1 下载；\n"
                           "· 设置服务地址和密钥：先填入服务的地址和更新通道的根公钥；\n"
                           "· 生成演示数据：在本机生成一套演示用的数据，状态栏标明“演示数据”。")
                .arg(serviceAddress),
        QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("dataSourceBox"));
    QPushButton* update = box.addButton(QStringLiteral("数据更新"), QMessageBox::AcceptRole);
    update->setObjectName(QStringLiteral("dataSourceUpdate"));
    QPushButton* settings =
        box.addButton(QStringLiteral("设置服务地址和密钥…"), QMessageBox::ActionRole);
    settings->setObjectName(QStringLiteral("dataSourceSettings"));
    QPushButton* demo = box.addButton(QStringLiteral("生成演示数据"), QMessageBox::ActionRole);
    demo->setObjectName(QStringLiteral("dataSourceDemo"));
    // With a RejectRole button, closing the box or pressing Escape counts as this button, which
    // matches no choice below and so gives None.
    box.addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
    box.exec();
    // The choice is found by comparing the clicked button's pointer with each added button;
    // anything else, including null, falls through to None.
    if (box.clickedButton() == update)
        return DataSource::Update;
    if (box.clickedButton() == settings)
        return DataSource::Settings;
    if (box.clickedButton() == demo)
        return DataSource::Demo;
    return DataSource::None;
}

std::optional<ChannelSettings> askForChannelSettings(QWidget* parent,
                                                     const ChannelSettings& current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("channelSettingsDialog"));
    dialog.setWindowTitle(QStringLiteral("设置服务地址和密钥"));
    // Widgets are parented to the dialog, which lives on this stack frame, so they are still valid
    // when read after exec().
    auto* address = new QLineEdit(current.serviceAddress, &dialog);
    address->setObjectName(QStringLiteral("serviceAddressEdit"));
    address->setMinimumWidth(420);
    auto* key = new QLineEdit(current.rootKey, &dialog);
    key->setObjectName(QStringLiteral("rootKeyEdit"));
    key->setPlaceholderText(QStringLiteral("服务提供者公布的根公钥（一行 base64）"));
    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("channelSettingsProblem"));
    problem->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务地址："), address);
    form->addRow(QStringLiteral("根公钥："), key);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("保存在工作文件夹的 Setting/service.url 和 "
                                                "Setting/update.pub 中，程序和更新程序都使用它们；"
                                                "命令行的 --service-url 仍优先。"),
                                 &dialog));
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The Ok button's accepted signal does not close the dialog by itself. This lambda accepts
    // only when both fields parse; otherwise it shows the reason in problem and leaves the dialog
    // open for correction. Capturing by reference holds because exec() runs inside this function.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (!parseServiceBase(address->text().trimmed())) {
            problem->setText(
                QStringLiteral("服务地址应为 http://主机:端口/KS/SDA/Go.asp?sn=sm 的形式。"));
            return;
        }
        // The key is tested as Latin-1 bytes, the form the base64 text takes.
        if (!parsePublicKey(key->text().trimmed().toLatin1())) {
            problem->setText(QStringLiteral("根公钥应为服务提供者公布的一行 base64 文本。"));
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Trimmed exactly as during validation, so the returned values are the ones that passed.
    return ChannelSettings{address->text().trimmed(), key->text().trimmed()};
}

} // namespace tamso
