// Linked into the released Linux programs, whose libstdc++ is static: its
// std::random_device refers to arc4random, which glibc has only since 2.36,
// and the reference alone would make the program refuse to start on older
// systems (Ubuntu 22.04 has 2.35). This arc4random, from getrandom (2.25),
// satisfies it inside the program.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" std::uint32_t arc4random() noexcept {
    std::uint32_t value = 0;
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    while (got < sizeof value) {
        const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            std::abort(); // as glibc's own does: no randomness is no answer
        }
    }
    return value;
}
