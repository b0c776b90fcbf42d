// time_run: runs a command once and writes what it cost to a file, as
//   WALL_SECONDS CPU_SECONDS MAX_RSS_KIB
// CPU is user plus system time of the command (its children included).
// GNU time prints CPU time in hundredths of a second, which is 5 % of an
// import of the benchmark's image and so too coarse to judge a 5 % target;
// wait4 gives it in microseconds. The command's standard output is dropped.
//
//   time_run RESULT_FILE COMMAND [ARGUMENTS...]
//
// Exits with the command's status (127 if it could not be started).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_run RESULT_FILE COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("time_run: fork");
        return 2;
    }
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        ::execvp(argv[2], argv + 2);
        std::perror("time_run: exec");
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno == EINTR) continue; // a signal only interrupted the wait; the child still runs
        std::perror("time_run: wait");
        return 2;
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;

    std::FILE* result = std::fopen(argv[1], "w");
    if (result == nullptr) {
        std::perror("time_run: result file");
        return 2;
    }
    std::fprintf(result, "%.6f %.6f %ld\n", wall.count(), Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
                 usage.ru_maxrss);
    std::fclose(result);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
