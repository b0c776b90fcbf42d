#include "program_run.h"

#ifndef _WIN32
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quarrow {

#ifdef _WIN32

ProgramRun RunProgram(const std::string&, const std::vector<std::string>&, const std::function<bool()>&,
                      std::size_t) {
    return {};
}

std::string MakePrivateFolder(const std::string&, const std::string&) { return {}; }

#else

namespace {

// A pipe's two ends, closed when it goes.
struct Pipe {
    int ends[2] = {-1, -1};
    // Neither end leaks into another program started meanwhile (macOS has
    // no pipe2).
    Pipe() {
        if (pipe(ends) != 0) {
            ends[0] = ends[1] = -1;
            return;
        }
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Open() const { return ends[0] >= 0; }
    void CloseRead() {
        if (ends[0] >= 0) close(ends[0]);
        ends[0] = -1;
    }
    void CloseWrite() {
        if (ends[1] >= 0) close(ends[1]);
        ends[1] = -1;
    }
};

// Reads what is there; false at the end of the stream.
bool Drain(int descriptor, std::string& kept, std::size_t limit) {
    char buffer[4096];
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    const std::size_t room = limit > kept.size() ? limit - kept.size() : 0;
    kept.append(buffer, static_cast<std::size_t>(got) < room ? static_cast<std::size_t>(got) : room);
    return true;
}

// Waits for the child, not given up by a signal that interrupts the wait.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

} // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::function<bool()>& stopRequested, std::size_t outputLimit) {
    ProgramRun run;
    Pipe out;
    Pipe err;
    if (!out.Open() || !err.Open()) return run;

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], 2);
    // The child takes the default for what this program catches or ignores
    // (a closed pipe, Ctrl-C), as it would started from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.missing = spawned == ENOENT;
        return run;
    }
    run.started = true;
    out.CloseWrite();
    err.CloseWrite();

    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        if (stopRequested && stopRequested()) {
            run.stopped = true;
            kill(pid, SIGTERM);
            break;
        }
        pollfd watched[2] = {{out.ends[0], static_cast<short>(outOpen ? POLLIN : 0), 0},
                             {err.ends[0], static_cast<short>(errOpen ? POLLIN : 0), 0}};
        // The stop request is looked at between waits at least this often.
        const int ready = poll(watched, 2, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (outOpen && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            outOpen = Drain(out.ends[0], run.out, outputLimit);
        }
        if (errOpen && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            errOpen = Drain(err.ends[0], run.err, outputLimit);
        }
    }
    // Closing the reading ends lets a child stopped mid-write end.
    out.CloseRead();
    err.CloseRead();
    const int status = WaitFor(pid);
    if (status >= 0 && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (status >= 0 && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    // Ctrl-C reaches the whole process group: the program may have ended
    // of it before the request was seen here.
    if (!run.stopped && stopRequested && stopRequested()) run.stopped = true;
    return run;
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

#endif

} // namespace quarrow
