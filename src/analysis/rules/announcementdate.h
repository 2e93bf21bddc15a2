#pragma once

namespace tamso {

// A 公告日 after the index's last day is a mistyped date (20521020 for 20251020), not a list from
// the future: its row is a bad row ("announced after the last index day"), and it never becomes
// the default as-of date, which is the latest 公告日 announced in time (docs/analysis.md).
inline bool isAnnouncedInTime(int announced, int lastIndexDay) {
    return announced <= lastIndexDay;
}

} // namespace tamso
