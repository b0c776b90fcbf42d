#pragma once
// A read-only loop device over an image file (losetup -r): a disc drive's
// device as the tests can make one. It needs root and the kernel's loop
// devices; where there are none (no losetup, not root, a container without
// /dev/loop-control), Path() is empty and Why() says why, for GTEST_SKIP.
// Linux only.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarrow::test {

class LoopDevice {
public:
    explicit LoopDevice(const std::string& image) {
        if (std::system("command -v losetup >/dev/null 2>&1") != 0) {
            m_why = "losetup is not installed (util-linux)";
            return;
        }
        if (geteuid() != 0) {
            m_why = "a loop device needs root";
            return;
        }
        std::string command = "losetup -r -f --show '";
        for (const char c : image) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "' 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            m_why = "losetup could not be run";
            return;
        }
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        const int status = pclose(pipe);
        while (!output.empty() && output.back() == '\n') output.pop_back();
        // The device is the last line; losetup may warn above it.
        const std::size_t lineStart = output.rfind('\n');
        const std::string last = lineStart == std::string::npos ? output : output.substr(lineStart + 1);
        if (status != 0 || last.rfind("/dev/loop", 0) != 0) {
            m_why = "losetup -r failed: " + output;
            return;
        }
        m_path = last;
    }
    ~LoopDevice() {
        // A device left behind is freed at the next boot; nothing to tell the test.
        if (!m_path.empty() && std::system(("losetup -d " + m_path + " >/dev/null 2>&1").c_str()) != 0) return;
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& Why() const { return m_why; }

private:
    std::string m_path;
    std::string m_why;
};

} // namespace quarrow::test
