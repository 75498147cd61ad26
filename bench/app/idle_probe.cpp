// The first idle poll of a whole program, timed from its execve, for bench/run-speed.
//   trv_exec_timer PROGRAM [ARGS...]   notes the monotonic clock in TRV_EXEC_T0_NS and execs
//                                      PROGRAM (run with LD_PRELOAD=libtrv_idle_probe.so)
// The preloaded library watches poll() on the main thread: the first call that may wait
// (a timeout other than 0) over two or more descriptors is the event loop going idle (the
// toolkit's own waits for one reply poll one descriptor). It prints "idle_s=<seconds since
// execve>" on the error output and ends the process at once, saving nothing.
#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

static long long nowNs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

#ifdef TRV_IDLE_PROBE_LIBRARY
extern "C" int poll(struct pollfd *fds, nfds_t nfds, int timeout)
{
    using Poll = int (*)(struct pollfd *, nfds_t, int);
    static Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    if (timeout != 0 && nfds >= 2 && syscall(SYS_gettid) == getpid()) {
        const char *t0 = getenv("TRV_EXEC_T0_NS");
        if (t0) {
            fprintf(stderr, "idle_s=%.4f\n", double(nowNs() - std::atoll(t0)) / 1e9);
            fflush(stderr);
            _exit(0);
        }
    }
    return real(fds, nfds, timeout);
}
#else
int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: trv_exec_timer PROGRAM [ARGS...]\n");
        return 2;
    }
    char t0[32];
    snprintf(t0, sizeof t0, "%lld", nowNs());
    setenv("TRV_EXEC_T0_NS", t0, 1);
    execv(argv[1], argv + 1);
    perror("execv");
    return 127;
}
#endif
