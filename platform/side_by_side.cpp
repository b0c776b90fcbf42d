/*
 * Tells how many processors can be used and runs a job's numbered parts at once, part 0 on the
 * calling thread.
 */
#include "side_by_side.h"

#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace quarrow {

unsigned UsableProcessors() {
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) return 1;
    unsigned count = 0;
    // Each step clears the lowest set bit: 1011, 1010, 1000, 0 counts 3.
    for (; process != 0; process &= process - 1) ++count;
    return count;
#elif defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    const int count = CPU_COUNT(&allowed);
    return count > 1 ? static_cast<unsigned>(count) : 1;
#else
    const unsigned count = std::thread::hardware_concurrency();
    return count > 1 ? count : 1;
#endif
}

void RunSideBySide(std::size_t count, const std::function<void(std::size_t part)>& part) {
    std::vector<std::thread> threads;
    std::vector<std::size_t> leftOver;
    for (std::size_t i = 1; i < count; ++i) {
        try {
            // i is copied since the loop changes it; part outlives the threads, which are joined
            // below.
            threads.emplace_back([&part, i] { part(i); });
        } catch (const std::system_error&) {
            // No thread could be started: the caller runs this part itself after part 0.
            leftOver.push_back(i);
        }
    }
    if (count > 0) part(0);
    for (const std::size_t i : leftOver) part(i);
    for (std::thread& thread : threads) thread.join();
}

} // namespace quarrow
