#pragma once
// Runs a call in a forked child with a time limit, so that a call that would hang (blocked on a
// FIFO) or run out of memory fails the test instead of stopping the run. The child sends back
// the text the call returns.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trv::test {

// The call's text, or nothing when the child did not finish within `limit` (it is then
// killed) or ended abnormally.
inline std::optional<QString> callBounded(const std::function<QString()> &call,
                                          std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray out = call().toUtf8();
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    QByteArray got;
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < until) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            got.append(buf, n);
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
                got.append(buf, n);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fds[0]);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(got);
}

} // namespace trv::test
