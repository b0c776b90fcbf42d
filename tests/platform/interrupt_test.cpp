// Ctrl-C and SIGTERM as the command line catches them: a stop must end a
// call that waits (an open or a read that nothing will answer), not start
// it again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "interrupt.h"

namespace quarrow::test {
namespace {

// True once the thread tid sits in the system call number.
bool InSystemCall(pid_t tid, long number) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long current = -1;
    return static_cast<bool>(syscall >> current) && current == number;
}

TEST(InterruptCatcher, AStopEndsACallThatWaits) {
    const InterruptCatcher catcher;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::atomic<pid_t> tid = 0;
    std::atomic<bool> done = false;
    ssize_t result = 0;
    int error = 0;
    std::thread reader([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        char byte = 0;
        result = read(pipeEnds[0], &byte, 1); // nothing is ever written
        error = errno;
        done = true;
    });
    while (tid == 0 || !InSystemCall(tid, SYS_read)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pthread_kill(reader.native_handle(), SIGTERM);

    // Should the read start again, a byte after a while ends it, so that the
    // test fails instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) {
        EXPECT_EQ(write(pipeEnds[1], "x", 1), 1);
    }
    reader.join();
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    EXPECT_TRUE(catcher.Requested());
    EXPECT_EQ(result, -1) << "the read was started again after the stop";
    EXPECT_EQ(error, EINTR);
}

} // namespace
} // namespace quarrow::test
