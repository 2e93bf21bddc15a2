#pragma once

#include <QString>

namespace tamso {

// The tamso-pack that makes the demo data set: beside the client (a program directory laid out
// by cmake --install), two folders up in bin (the package: usr/lib/tamsolet and usr/bin), or on
// the command path. Empty when there is none.
QString findDemoDataMaker(const QString& programDir);

// Runs "tamso-pack demo DATADIR" and lets the event loop run meanwhile (the window stays live).
// Empty on success; otherwise why not, in Chinese for the user (the details are logged).
QString makeDemoData(const QString& maker, const QString& dataDir);

// The demo mark: Setting/demo.data of the working folder names the code.dat the demo wrote (its
// size and change time), so it holds only for as long as those data are the ones in Data/.
void markDemoData(const QString& workFolder, const QString& dataDir);
bool isDemoData(const QString& workFolder, const QString& dataDir);

} // namespace tamso
