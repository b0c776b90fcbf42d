#include <gtest/gtest.h>

#include <vector>

#include "handles.h"

namespace quarrow::win {
namespace {

// Handles are plain numbers here; Close records them.
struct CountingTraits {
    using Type = int;
    static int Invalid() noexcept { return 0; }
    static void Close(int handle) noexcept { closed.push_back(handle); }
    static inline std::vector<int> closed;
};
using Counted = UniqueHandle<CountingTraits>;

TEST(UniqueHandle, ClosesEachHandleExactlyOnce) {
    CountingTraits::closed.clear();
    {
        Counted a(1);
        Counted b(std::move(a));   // 1 moves on
        EXPECT_FALSE(a);           // NOLINT(bugprone-use-after-move): a moved-from handle is empty
        Counted c(3);
        c = std::move(b);          // closes 3, takes 1
        Counted& alias = c;
        c = std::move(alias);      // moving onto itself keeps 1 open
        Counted d(4);
        d.Reset(5);                // closes 4
        Counted e(6);
        EXPECT_EQ(e.Release(), 6); // given up, never closed
        Counted empty;
        empty.Reset();
        EXPECT_EQ(CountingTraits::closed, (std::vector<int>{3, 4}));
    }
    EXPECT_EQ(CountingTraits::closed, (std::vector<int>{3, 4, 5, 1}));
}

TEST(UniqueHandle, RegistryKeyAndSearchAreEmptyWhenNothingOpens) {
    EXPECT_TRUE(OpenRegistryKey(HKEY_CURRENT_USER, L"Software", KEY_QUERY_VALUE));
    EXPECT_FALSE(OpenRegistryKey(HKEY_CURRENT_USER, L"Software\\No Such Key For Quarrow", KEY_QUERY_VALUE));
    WIN32_FIND_DATAW found;
    EXPECT_TRUE(StartFileSearch(L"C:\\*", found));
    EXPECT_FALSE(StartFileSearch(L"C:\\No Such File For Quarrow.*", found));
}

} // namespace
} // namespace quarrow::win
