#pragma once

#include "grid/messagebox.h"
#include "platform/updaterwatch.h"
#include "update/trustedkeys.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tamso {

struct OutcomeRecord;

// The status bar's words for an updater run's outcome record (nothing: no record was left).
QString updateOutcomeText(const std::optional<OutcomeRecord>& record);

// The 数据更新 button's work: starts the updater program with the service's update address,
// watches it once a second, and when it is done installs the new program files it left in the
// Setting folder — only those signed by a trusted key — then offers to close for a restart.
// It reports what the updater's run came to (its outcome record) for the status bar.
class UpdateHandOff : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString updater;       // the updater as started: "./Download" in the working folder
        QString programFile;   // the client's own file; Setting/ and the updater lie beside it
        QString updateAddress; // handed to the updater as its one argument
        // The folder the updater works in (Data/ and Setting/ below it), where it leaves the
        // outcome of its run in Setting/update.outcome.
        QString workFolder;
        // The release keys whose signatures make a program file installable, read when the
        // replacement runs (the updater may just have kept new ones).
        std::function<TrustedKeys()> releaseKeys;
    };
    // Starts program detached with arguments; fills the process id; false when it did not start.
    using Launcher =
        std::function<bool(const QString& program, const QStringList& arguments, qint64* pid)>;
    using Question = std::function<bool(const QString& text)>;

    UpdateHandOff(Settings settings, QWidget* dialogParent, QObject* parent = nullptr);
    ~UpdateHandOff() override;

    void setUpdateAddress(const QString& address) { m_settings.updateAddress = address; }
    // One tick of the watch timer: while the updater works nothing happens; once it is done the
    // timer stops and the program files it left are installed.
    void watchTick();
    // What a press of 数据更新 does.
    void start();

    // For tests: how the updater is started and watched, and where messages go.
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setWatch(std::unique_ptr<UpdaterWatch> watch) { m_watch = std::move(watch); }
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    void setQuestion(Question question) { m_question = std::move(question); }

    QTimer& watchTimer() const { return *m_timer; }

    static constexpr int kWatchInterval = 1000;

signals:
    // The user chose to close the program so that the new version starts next time.
    void restartRequested();
    // The updater is done: what came of it, for the status bar ("数据已更新（第N版）", or why not).
    void outcomeReported(const QString& text);

private:
    void reportOutcome();
    void installProgramFiles();
    void showMessage(const QString& text, MessageIcon icon);

    Settings m_settings;
    QWidget* m_dialogParent;
    QTimer* m_timer;
    std::unique_ptr<UpdaterWatch> m_watch;
    Launcher m_launcher;
    MessageSink m_messageSink;
    Question m_question;
};

} // namespace tamso
