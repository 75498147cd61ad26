#pragma once
// One copy of the program at a time on one data folder: a lock file "trv.lock" in Base/ taken
// at start-up and held for the run. Two copies on one base (a double click too many, a second
// user on a shared folder) would each write their own tables at closing, and the last one
// would silently overwrite the other's work. A lock left behind by a copy that died on this
// computer is taken over.
#include <QLockFile>
#include <QString>

#include <memory>
#include <optional>

namespace trv {

class BaseLock
{
public:
    // baseDir: the data folder, with or without a trailing '/'.
    explicit BaseLock(const QString &baseDir);
    ~BaseLock();

    static QString fileName(); // "trv.lock"
    QString filePath() const;

    // Takes the lock (creating the data folder when it is missing). Gives the user's message
    // when another copy of the program has the base open; the program must then end without
    // touching any file. A lock file that is no regular file of a few bytes (a FIFO, a folder,
    // a huge file) is refused too, without opening it. A folder where no lock file can be made
    // (read-only, full) is no refusal, but writeProblem() then tells what the user must know.
    std::optional<QString> acquire();
    bool isLocked() const;
    // After acquire(): the message (Russian) that changes in this folder cannot be saved, when
    // the lock could not be made for any other reason than another copy; empty otherwise.
    const QString &writeProblem() const { return writeProblem_; }

    static constexpr qint64 kMaxLockFileSize = 64 * 1024;

private:
    QString baseDir_;
    QString writeProblem_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace trv
