#pragma once
// A program started from a native test that runs on while the test watches
// it (POSIX).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quarrow::test {

class ChildProcess {
public:
    // Starts program with args in folder cwd, stdout and stderr into files.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& outPath, const std::string& errPath) {
        Spawn(program, args, cwd, errPath, [&](posix_spawn_file_actions_t& actions) {
            posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        });
    }
    // The same with stdout the descriptor outDescriptor of this process.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                 int outDescriptor, const std::string& errPath) {
        Spawn(program, args, cwd, errPath, [&](posix_spawn_file_actions_t& actions) {
            posix_spawn_file_actions_adddup2(&actions, outDescriptor, 1);
        });
    }
    ~ChildProcess() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool Signal(int signalNumber) const { return kill(m_pid, signalNumber) == 0; }

    // True once the program has ended; its status is then ExitCode().
    bool Ended() {
        if (m_ended) return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        m_ended = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    // Waits until the program ends, at most bound; false if it did not.
    bool WaitForEnd(std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!Ended()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    int ExitCode() const { return m_exitCode; }

private:
    template <typename SetOut>
    void Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
               const std::string& errPath, SetOut setOut) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        setOut(actions);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, pointers.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
};

} // namespace quarrow::test
