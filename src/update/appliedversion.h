#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tamso {

// The manifest applied last here: its version and the SHA-256 of its exact bytes, so neither an
// older signed manifest nor another manifest of the same version can be applied after it.
struct AppliedVersion {
    qint64 version = 0;
    QString manifestSha256; // 64 lowercase hex; empty in a record of an earlier updater

    bool operator==(const AppliedVersion&) const = default;
};

// What Setting/update.version holds.
struct AppliedVersionRecord {
    enum class State {
        Missing,  // no record: nothing was applied yet (a fresh install)
        Recorded, // applied holds it
        Damaged,  // unreadable, not a record, or a symbolic link: trust nothing
    };
    State state = State::Missing;
    AppliedVersion applied;
    QString problem; // for Damaged: why, naming the file
};

// "Setting/update.version": where the record is, relative to the program directory.
QString appliedVersionPath();
// That file in the program directory.
QString appliedVersionFile(const QString& programDir);

// The record's text: the version in decimal and a newline, then the manifest's SHA-256 and a
// newline. An earlier updater wrote the first line only; that is read with an empty digest.
// std::nullopt for anything else.
std::optional<AppliedVersion> parseAppliedVersion(const QByteArray& text);
QByteArray appliedVersionText(const AppliedVersion& applied);

// Reads the record without following a symbolic link; a damaged record is logged. The update
// writes it in its commit (UpdateTransaction::stageRecord), with the files it describes.
AppliedVersionRecord readAppliedVersion(const QString& programDir);

} // namespace tamso
