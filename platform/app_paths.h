#pragma once
// Where the program keeps its data: the folder of the program file when it can be written and is
// not a folder of the system's programs (/usr/bin, /opt/…: installed for all users), otherwise
// the user's data folder (QStandardPaths::AppDataLocation). Both Base/ and trv.ini live there.
#include <QString>

namespace trv {

// The folder that holds the executable.
QString programFolder();
// The folder that holds Base/ and trv.ini (with a trailing '/'), decided once per run.
QString dataRoot();
// The folder of the local copies of a shared base's tables (one subfolder per database): the
// user's data folder (QStandardPaths::AppDataLocation) followed by "server-cache", or under the
// folder the test seam below gave.
QString serverCacheRoot();
// Test seam: makes dataRoot() answer this folder. Not for production code.
void setDataRootForTests(const QString &folder);

} // namespace trv
