/*
 * Holds the table loading and the common base of the data views. loadViewTables reads each table
 * the in-memory database lacks and sorts the results into loaded, missing and error lines; a view
 * passes the error lines to reportDataErrors. DataView owns a single-shot timer that runs
 * onDeferredLoad after armDeferredLoad, and stopWork cancels it. Messages go to the sink when one
 * is set and otherwise to a message box. The view's Enter-key action runs through an event filter
 * on a single line edit.
 */
#include "grid/dataview.h"

#include "grid/uilog.h"
#include "platform/memdatabase.h"
#include "platform/tablefile.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTimer>

#include <exception>

namespace tamso {

ViewTableReport loadViewTables(MemDatabase& db, const QString& dataDir,
                               std::span<const AnalysisTable> tables) {
    ViewTableReport report;
    for (const AnalysisTable& table : tables) {
        const QString name = tableName(table);
        const QString path = tableFilePath(dataDir, table);
        try {
            // A table the database already holds is skipped and appears in neither list, so
            // calling this again after a partial load only retries what is still absent.
            if (db.hasTable(name))
                continue;
            // An absent file is marked missing without a log line or error entry; only files that
            // exist but fail to load produce those.
            if (!QFileInfo::exists(path)) {
                report.missing << name;
                continue;
            }
            // A damaged file, or one that holds another table, counts as missing data; the
            // database is left as it was.
            report.loaded << loadTableFile(db, path, name);
        } catch (const std::exception& error) {
            // Any std::exception from the load is caught here, so the loop continues with the next
            // table and the function itself never throws.
            qCWarning(lcUi) << "table file" << path << "not loaded:" << error.what();
            report.missing << name;
            report.errors << QStringLiteral("%1 无法读取（%2）")
                                 .arg(QString::fromLatin1(table.fileName), userErrorReason(error));
        }
    }
    return report;
}

DataView::DataView(const ViewContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_deferredLoad(new QTimer(this)) {
    // The timer's parent is the view, so it is deleted with the view; single-shot means one arming
    // gives one onDeferredLoad call.
    m_deferredLoad->setObjectName(QStringLiteral("deferredLoadTimer"));
    m_deferredLoad->setInterval(kDeferredLoadInterval);
    m_deferredLoad->setSingleShot(true);
    connect(m_deferredLoad, &QTimer::timeout, this, [this] { onDeferredLoad(); });
}

DataView::~DataView() = default;

void DataView::stopWork() {
    m_deferredLoad->stop();
}

void DataView::armDeferredLoad() {
    m_deferredLoad->start();
}

void DataView::reportDataErrors(const QStringList& errors) {
    // An unchanged list emits nothing, so listeners redraw only on a real change.
    if (errors == m_dataErrors)
        return;
    m_dataErrors = errors;
    emit dataErrorsChanged();
}

void DataView::showMessage(const QString& text, MessageIcon icon) {
    // Message boxes are parented to the main window when the context gives one, otherwise to the
    // view itself.
    tamso::showMessage(m_messageSink, m_context.mainWindow != nullptr ? m_context.mainWindow : this,
                       text, icon);
}

void DataView::showDataMissing(const QString& text) {
    // The dataMissing signal is used only when no sink is set and something is connected to it;
    // with a sink, the plain message goes to the sink.
    if (!m_messageSink && isSignalConnected(QMetaMethod::fromSignal(&DataView::dataMissing)))
        emit dataMissing(text);
    else
        showMessage(text, MessageIcon::Information);
}

void DataView::runOnEnter(QLineEdit* edit, std::function<void()> action) {
    // Only one edit is watched: a later call replaces both the edit and the action, though the
    // earlier edit keeps the filter installed.
    m_searchEdit = edit;
    m_searchAction = std::move(action);
    edit->installEventFilter(this);
}

bool DataView::eventFilter(QObject* watched, QEvent* event) {
    // The action runs only for key presses on the registered edit and only when an action is set.
    if (watched == m_searchEdit && event->type() == QEvent::KeyPress && m_searchAction) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            m_searchAction();
    }
    // The key is never consumed: the edit box gets it as typed.
    return QWidget::eventFilter(watched, event);
}

} // namespace tamso

#include "moc_dataview.cpp"
