#pragma once
// Drive letters made for a test: Wine keeps each drive as a link in
// $WINEPREFIX/dosdevices, so a link to a folder is a drive.

#include <windows.h>

#include <set>
#include <string>

namespace quarrow::test {

// Drive letters that exist while the object lives.
class WineDrives {
public:
    WineDrives();
    ~WineDrives();
    WineDrives(const WineDrives&) = delete;
    WineDrives& operator=(const WineDrives&) = delete;

    // False outside Wine or without WINEPREFIX.
    bool Usable() const { return !m_dosDevices.empty(); }

    // Makes letter a drive whose root is the folder at windowsPath; true
    // once the drive is there.
    bool Make(wchar_t letter, const std::string& windowsPath);
    bool Remove(wchar_t letter);

private:
    std::string Link(wchar_t letter) const;

    std::string m_dosDevices;
    std::set<wchar_t> m_made;
};

// "X:\".
std::wstring DriveRoot(wchar_t letter);

// Polls until done() holds; false when it still does not after a minute.
template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

} // namespace quarrow::test
