#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tamso {

// The ways to data offered where the views say the data are missing.
enum class DataSource {
    None,     // closed without a choice
    Update,   // 数据更新 from the configured service
    Settings, // set the service address and the channel's root key first
    Demo,     // make the demo data set in the user's folder
};

// Asks which way to data: missingText (the view's own message) first, then the three ways, the
// configured service address named beside 数据更新.
DataSource askForDataSource(QWidget* parent, const QString& missingText,
                            const QString& serviceAddress);

// The service address and the channel's root public key (base64, one line) as the user sets them.
struct ChannelSettings {
    QString serviceAddress;
    QString rootKey;
};

// Asks for both, starting from current; accepts only a base address of the service's form and a
// public key. Nothing when cancelled.
std::optional<ChannelSettings> askForChannelSettings(QWidget* parent,
                                                     const ChannelSettings& current);

} // namespace tamso
