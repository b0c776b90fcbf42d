// The compiled resources of Quarrow.exe, read back from the built program:
// both dialog templates control by control, the system-menu string, the
// layout resources, the version block, the manifest, the icon and the
// language of every resource.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "resource_bytes.h"

namespace quarrow::test {
namespace {

// A language id holds the primary language in its low ten bits and the sublanguage above them:
// 0x0409 is language 9 with sublanguage 1, 0x0809 the same language with sublanguage 2.
constexpr WORD kEnglishUS = 0x0409;
constexpr WORD kEnglishUK = 0x0809;
// This type is a name, not a number, so it goes through NameOf as text while the RT_ types become
// digits.
constexpr const wchar_t* kLayoutType = L"AFX_DIALOG_LAYOUT";

// The ids of the program's resources.
constexpr WORD kAboutBox = 100;
// String tables are stored in blocks of sixteen, so id 101 lies in block 101 / 16 + 1 = 7, at slot
// 101 % 16 = 5.
constexpr WORD kAboutString = 101;
constexpr WORD kMainDialog = 102;
constexpr WORD kMainIcon = 128;

// The program mapped as data: nothing of it runs.
class ProgramResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One mapping serves the whole suite. If it fails, the handle stays null and SetUp reports
        // it for each test.
        s_module = LoadLibraryExW(ProgramUnderTest().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() {
        if (s_module != nullptr) FreeLibrary(s_module);
        s_module = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies use s_module
    // without checking it.
    void SetUp() override { ASSERT_NE(s_module, nullptr) << "cannot map the program, error " << GetLastError(); }

    // The resource's bytes in exactly this language; empty when there is none.
    static std::optional<ResourceBytes> Load(const wchar_t* type, WORD id, WORD language) {
        const HRSRC found = FindResourceExW(s_module, type, MAKEINTRESOURCEW(id), language);
        if (found == nullptr) return std::nullopt;
        // The locked memory belongs to the mapped module and is not freed here. Returning a copy
        // lets the parsers work without depending on the mapping.
        const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(s_module, found)));
        if (data == nullptr) return std::nullopt;
        return ResourceBytes(data, data + SizeofResource(s_module, found));
    }

    // Static because the suite's set-up and tear-down are static and GoogleTest makes a new
    // fixture object for each test.
    static inline HMODULE s_module = nullptr;
};

// ---- Every resource and its language

std::wstring NameOf(const wchar_t* name) {
    // A resource name is either a small number stored in the pointer itself or a real string. The
    // number must not be dereferenced, so it is printed instead: RT_DIALOG becomes "5".
    return IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name);
}

// Carried through the three nested enumerations as their LONG_PTR parameter. OnType sets type,
// OnName sets name, and OnLanguage joins both with the language, so type and name always describe
// the branch being walked.
struct ResourceWalk {
    std::set<std::wstring> found; // "type/name/language"
    std::wstring type;
    std::wstring name;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
    auto* walk = reinterpret_cast<ResourceWalk*>(param);
    // Four hex digits and a NUL fit, as a WORD has no more than four digits.
    wchar_t hex[8];
    wsprintfW(hex, L"%04x", language);
    walk->found.insert(walk->type + L"/" + walk->name + L"/" + hex);
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    // Must be set before the languages are enumerated, because OnLanguage reads it during that
    // call.
    reinterpret_cast<ResourceWalk*>(param)->name = NameOf(name);
    EnumResourceLanguagesW(module, type, name, OnLanguage, param);
    // Returning TRUE asks for the next name; FALSE would end the walk early and leave entries out
    // of the set.
    return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR param) {
    // Stored before the names are walked, since every entry below this type starts with it.
    reinterpret_cast<ResourceWalk*>(param)->type = NameOf(type);
    EnumResourceNamesW(module, type, OnName, param);
    return TRUE;
}

// Builds an expected entry in the very format OnLanguage writes, such as "5/102/0409" for the main
// dialog. Both must change together or no entry will match.
std::wstring Entry(const wchar_t* type, WORD id, WORD language) {
    wchar_t hex[8];
    wsprintfW(hex, L"%04x", language);
    return NameOf(type) + L"/" + std::to_wstring(id) + L"/" + hex;
}

TEST_F(ProgramResources, EveryResourceInItsLanguage) {
    ResourceWalk walk;
    EnumResourceTypesW(s_module, OnType, reinterpret_cast<LONG_PTR>(&walk));

    // The icon image's number is the resource compiler's choice; the group names it.
    const std::optional<ResourceBytes> group = Load(RT_GROUP_ICON, kMainIcon, kEnglishUK);
    // An icon group is a 6-byte header followed by 14 bytes per image, so 20 bytes mean exactly
    // one image. The size check also guards the reads at 18 and 19.
    ASSERT_TRUE(group && group->size() == 6 + 14) << "an icon group with one image, in English (United Kingdom)";
    // The image's id is the last word of its entry: 6 + 12 = offset 18.
    const auto imageId = static_cast<WORD>((*group)[18] | (*group)[19] << 8);

    const std::set<std::wstring> expected = {
        Entry(RT_DIALOG, kAboutBox, kEnglishUS),
        Entry(RT_DIALOG, kMainDialog, kEnglishUS),
        Entry(kLayoutType, kAboutBox, kEnglishUS),
        Entry(kLayoutType, kMainDialog, kEnglishUS),
        Entry(RT_GROUP_ICON, kMainIcon, kEnglishUK),
        Entry(RT_ICON, imageId, kEnglishUK),
        Entry(RT_STRING, kAboutString / 16 + 1, kEnglishUS),
        Entry(RT_VERSION, 1, kEnglishUS),
        Entry(RT_MANIFEST, 1, kEnglishUS),
    };
    // Comparing whole sets makes an extra resource or language fail just as a missing one does.
    EXPECT_EQ(walk.found, expected);
}

TEST_F(ProgramResources, SystemMenuString) {
    const std::optional<ResourceBytes> block = Load(RT_STRING, kAboutString / 16 + 1, kEnglishUS);
    ASSERT_TRUE(block);
    const std::optional<std::vector<std::wstring>> strings = ParseStringBlock(*block);
    ASSERT_TRUE(strings);
    for (std::size_t i = 0; i < strings->size(); ++i) {
        // Block 7 covers ids 96 to 111, so only slot 5 may hold text. Text in another slot would
        // mean a further string in the program.
        EXPECT_EQ((*strings)[i], i == kAboutString % 16 ? L"&About Quarrow..." : L"") << "string " << i;
    }
}

TEST_F(ProgramResources, NoDynamicLayout) {
    for (const WORD dialog : {kAboutBox, kMainDialog}) {
        // Load gives an optional, so a missing layout resource fails here too instead of passing
        // as an empty one.
        EXPECT_EQ(Load(kLayoutType, dialog, kEnglishUS), (ResourceBytes{0, 0})) << "dialog " << dialog;
    }
}

// ---- Dialog templates

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    // Test messages are narrow text, so anything outside ASCII shows as a question mark. The
    // result is for reading only, not for comparing.
    for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// One row per control, in the order of the template, since ExpectControls matches by position and
// not by id. Several controls share the id -1, so an id could not single them out.
struct ExpectedControl {
    std::int32_t id;
    const wchar_t* windowClass;
    // Empty optional: any text but an empty one (the About box's own lines).
    std::optional<NameOrOrdinal> text;
    std::int16_t x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

NameOrOrdinal Text(const wchar_t* text) {
    // Sets no ordinal, so Text(L"") equals the empty name that Cursor::Name returns for a zero
    // word.
    return {std::nullopt, text};
}

void ExpectControls(const DialogTemplate& dialog, const std::vector<ExpectedControl>& expected) {
    // The counts must agree before both lists are indexed together. This assertion leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DialogItem& item = dialog.items[i];
        const ExpectedControl& want = expected[i];
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(item.id, want.id);
        // Window class names ignore case, so the comparison does as well.
        EXPECT_EQ(_wcsicmp(item.windowClass.c_str(), want.windowClass), 0) << "class " << Narrow(item.windowClass);
        if (want.text) {
            EXPECT_EQ(item.text, *want.text);
        } else {
            // Fails for an ordinal as well as for an empty text, so a resource reference cannot
            // stand in for a line.
            EXPECT_FALSE(item.text.ordinal || item.text.text.empty()) << "a line of text";
        }
        EXPECT_EQ(item.x, want.x);
        EXPECT_EQ(item.y, want.y);
        EXPECT_EQ(item.cx, want.cx);
        EXPECT_EQ(item.cy, want.cy);
        EXPECT_EQ(item.style, want.style) << std::hex << "0x" << item.style << " instead of 0x" << want.style;
        EXPECT_EQ(item.exStyle, want.exStyle);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_EQ(item.extraCount, 0u);
    }
}

// Checks what both dialogs share with fixed values and takes only what differs between them as
// parameters.
void ExpectHeader(const DialogTemplate& dialog, DWORD style, DWORD exStyle, std::int16_t cx, std::int16_t cy,
                  const wchar_t* title) {
    EXPECT_EQ(dialog.helpId, 0u);
    EXPECT_EQ(dialog.style, style) << std::hex << "0x" << dialog.style << " instead of 0x" << style;
    EXPECT_EQ(dialog.exStyle, exStyle);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, cx);
    EXPECT_EQ(dialog.cy, cy);
    // A default NameOrOrdinal has neither ordinal nor text, which is how the parser reports a zero
    // word in the template.
    EXPECT_EQ(dialog.menu, NameOrOrdinal{}) << "no menu";
    EXPECT_EQ(dialog.windowClass, NameOrOrdinal{}) << "no class of its own";
    EXPECT_EQ(dialog.title, title);
    // The parser fills the font fields only when the style has DS_SETFONT. Without that bit the
    // size, charset and typeface would keep their zero or empty defaults and fail here.
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, 0);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, 1);
    EXPECT_EQ(dialog.typeface, L"MS Shell Dlg");
}

TEST_F(ProgramResources, MainDialogTemplate) {
    const std::optional<ResourceBytes> bytes = Load(RT_DIALOG, kMainDialog, kEnglishUS);
    ASSERT_TRUE(bytes);
    const std::optional<DialogTemplate> dialog = ParseDialogTemplateEx(*bytes);
    ASSERT_TRUE(dialog) << "an extended dialog template";
    // DS_SETFONT with DS_FIXEDSYS is the pair winuser.h names DS_SHELLFONT, used together with the
    // "MS Shell Dlg" typeface checked in ExpectHeader.
    ExpectHeader(*dialog, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_FIXEDSYS,
                 WS_EX_APPWINDOW, 321, 130, L"Quarrow");
    // BS_PUSHBUTTON is zero, so a plain push button shows no style bit of its own.
    const DWORD button = kChild | WS_TABSTOP;
    // Label, bar and button of a row share one centre line: 39 + 8 / 2, 37 + 12 / 2 and 36 + 14 /
    // 2 are all 43. Each further row lies 21 units lower, so moving one control means moving its
    // whole row.
    const DWORD label = kChild | SS_RIGHT | WS_GROUP;
    // The marquee style needs version 6 of the common controls, which the Manifest test looks for.
    const DWORD bar = kChild | WS_BORDER | PBS_MARQUEE;
    // Template order is tab order: Done first, then the message line, then row by row.
    ExpectControls(*dialog, {
        {IDOK, L"Button", Text(L"Done"), 137, 109, 50, 14, button | BS_DEFPUSHBUTTON, 0},
        {1000, L"Edit", Text(L""), 7, 7, 307, 12, kChild | ES_CENTER | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP,
         WS_EX_STATICEDGE},
        {-1, L"Static", Text(L"Install from GoG:"), 7, 39, 88, 8, label, 0},
        {1007, L"msctls_progress32", Text(L""), 102, 37, 121, 12, bar, 0},
        {1002, L"Button", Text(L"Install"), 247, 36, 50, 14, button, 0},
        {-1, L"Static", Text(L"Install from Steam:"), 7, 60, 88, 8, label, 0},
        {1008, L"msctls_progress32", Text(L""), 102, 58, 121, 12, bar, 0},
        {1004, L"Button", Text(L"Install"), 247, 57, 50, 14, button, 0},
        {-1, L"Static", Text(L"Install from CD:"), 7, 81, 88, 8, label, 0},
        {1009, L"msctls_progress32", Text(L""), 102, 79, 121, 12, bar, 0},
        {1006, L"Button", Text(L"Install"), 247, 78, 50, 14, button, 0},
    });
}

TEST_F(ProgramResources, AboutBoxTemplate) {
    const std::optional<ResourceBytes> bytes = Load(RT_DIALOG, kAboutBox, kEnglishUS);
    ASSERT_TRUE(bytes);
    const std::optional<DialogTemplate> dialog = ParseDialogTemplateEx(*bytes);
    ASSERT_TRUE(dialog) << "an extended dialog template";
    // Not WS_VISIBLE: the box shows itself when it runs.
    ExpectHeader(*dialog, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0, 343, 74,
                 L"About Quarrow");
    // SS_LEFT is zero and adds no bit. The icon control above these lines carries an ordinal
    // instead of a text, the id of the main icon.
    const DWORD line = kChild | SS_LEFT | WS_GROUP;
    // The credit line comes after OK, which stays the only tab stop.
    ExpectControls(*dialog, {
        {-1, L"Static", NameOrOrdinal{kMainIcon, L""}, 14, 14, 20, 20, kChild | SS_ICON, 0},
        {-1, L"Static", Text(L"Quarrow, Version 1.1"), 42, 14, 128, 8, line | SS_NOPREFIX, 0},
        {-1, L"Static", std::nullopt, 42, 26, 167, 8, line, 0},
        {IDOK, L"Button", Text(L"OK"), 286, 53, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0},
        {-1, L"Static", std::nullopt, 42, 37, 295, 8, line, 0},
    });
}

// ---- Version block

TEST_F(ProgramResources, VersionBlock) {
    const std::optional<ResourceBytes> bytes = Load(RT_VERSION, 1, kEnglishUS);
    ASSERT_TRUE(bytes);
    const std::optional<VersionBlock> root = ParseVersionBlock(*bytes);
    ASSERT_TRUE(root) << "a whole version resource";
    EXPECT_EQ(root->key, L"VS_VERSION_INFO");

    // The exact size is asserted first because the copy below reads that many bytes from the
    // value.
    ASSERT_EQ(root->value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copied rather than cast, since a byte vector promises no alignment for the structure.
    std::memcpy(&fixed, root->value.data(), sizeof(fixed));
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010001u) << "1.1";
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u) << "0.1";
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010001u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u) << "a release build";
    EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
    EXPECT_EQ(fixed.dwFileDateMS, 0u);
    EXPECT_EQ(fixed.dwFileDateLS, 0u);

    // Child searches by key, so the order of the string and variable blocks does not matter here.
    const VersionBlock* strings = root->Child(L"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u) << "one string table";
    const VersionBlock& table = strings->children[0];
    // The key is the language and the code page in hex: 0409, then 04b0, which is 1200. Child keys
    // are compared exactly, so the lower-case b counts. The Translation value below must name the
    // same pair.
    EXPECT_EQ(table.key, L"040904b0");
    struct Value {
        const wchar_t* key;
        const wchar_t* text; // null: the maker's own, any text but an empty one
    };
    const Value expected[] = {
        {L"CompanyName", nullptr},          {L"FileDescription", L"Quarrow"},
        {L"FileVersion", L"1.1.0.1"},       {L"InternalName", L"Quarrow.exe"},
        {L"LegalCopyright", nullptr},       {L"OriginalFilename", L"Quarrow.exe"},
        {L"ProductName", L"Quarrow"},       {L"ProductVersion", L"1.1.0.1"},
    };
    // Asserted before the loop, which takes table.children by the index of the expected list.
    ASSERT_EQ(table.children.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const VersionBlock& value = table.children[i];
        SCOPED_TRACE(Narrow(expected[i].key));
        EXPECT_EQ(value.key, expected[i].key) << "in this order";
        EXPECT_EQ(value.type, 1) << "text";
        if (expected[i].text != nullptr) {
            // Text() stops at the first NUL, so the terminator counted in the stored value does
            // not disturb the comparison.
            EXPECT_EQ(value.Text(), expected[i].text);
        } else {
            EXPECT_FALSE(value.Text().empty());
        }
    }

    const VersionBlock* variables = root->Child(L"VarFileInfo");
    ASSERT_NE(variables, nullptr);
    ASSERT_EQ(variables->children.size(), 1u);
    EXPECT_EQ(variables->children[0].key, L"Translation");
    // Two little-endian words: 09 04 is 0x0409 and B0 04 is 0x04B0.
    EXPECT_EQ(variables->children[0].value, (ResourceBytes{0x09, 0x04, 0xB0, 0x04})) << "0x0409, code page 1200";
}

// ---- Manifest

// The architecture the manifest must name: the program's own, from its PE header.
std::string ArchitectureOf(const std::wstring& program) {
    std::ifstream file(program.c_str(), std::ios::binary);
    // The buffer starts zeroed, so a file that cannot be opened or is very short leaves zeros,
    // which fail the signature check below.
    std::vector<char> head(4096);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Plain char may be signed; without the cast a byte such as 0x86 would turn negative and spoil
    // the values joined from two bytes.
    const auto at = [&](std::size_t offset) { return static_cast<std::uint8_t>(head[offset]); };
    // The DOS header keeps the offset of the PE header at 0x3C. Its low two bytes are enough here,
    // as only the first 4096 bytes are looked at.
    const std::size_t pe = at(0x3C) | at(0x3D) << 8;
    // Six bytes are needed: the four of the signature and the two of the machine field. The
    // phrases returned for other files match no manifest attribute, so they appear in the failing
    // test's message.
    if (pe + 6 > head.size() || std::memcmp(&head[pe], "PE\0\0", 4) != 0) return "not a PE file";
    // The machine field is little-endian: bytes 64 86 give 0x8664, which is AMD64.
    switch (at(pe + 4) | at(pe + 5) << 8) {
    case IMAGE_FILE_MACHINE_AMD64: return "amd64";
    case IMAGE_FILE_MACHINE_I386: return "x86";
    default: return "another machine";
    }
}

// Where needle starts in text after from; npos when it does not.
std::size_t Find(const std::string& text, const std::string& needle, std::size_t from = 0) {
    return text.find(needle, from);
}

TEST_F(ProgramResources, Manifest) {
    const std::optional<ResourceBytes> bytes = Load(RT_MANIFEST, 1, kEnglishUS);
    ASSERT_TRUE(bytes);
    // The manifest is searched as plain text, not parsed as XML, so quotes, spacing and attribute
    // spelling must match exactly.
    const std::string xml(bytes->begin(), bytes->end());
    // With position 0, rfind tries only the very start, so this is a starts-with check that does
    // not search the rest.
    EXPECT_EQ(xml.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u)
        << "byte order mark and declaration first";
    EXPECT_NE(Find(xml, "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\""),
              std::string::npos);
    // The first identity in the document must also be the first one after the dependency starts.
    // One placed ahead of it would make the two positions differ.
    EXPECT_EQ(Find(xml, "<assemblyIdentity"), Find(xml, "<assemblyIdentity", Find(xml, "<dependency")))
        << "no identity of the program's own: the only one is the dependency's";

    const std::string architecture = ArchitectureOf(ProgramUnderTest());
    const std::size_t dependency = Find(xml, "<dependency>");
    const std::size_t trust = Find(xml, "<trustInfo");
    const std::size_t settings = Find(xml, "<application");
    // A missing element gives npos, and substr throws for a start beyond the text, so the test
    // must stop here before the slices are cut.
    ASSERT_NE(dependency, std::string::npos);
    ASSERT_NE(trust, std::string::npos);
    ASSERT_NE(settings, std::string::npos);
    EXPECT_LT(dependency, trust);
    EXPECT_LT(trust, settings);

    // Each slice runs from one element to the start of the next, so an attribute found elsewhere
    // in the manifest does not count.
    const std::string controls = xml.substr(dependency, trust - dependency);
    const std::vector<std::string> attributes = {
        "type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "processorArchitecture=\"" + architecture + "\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""};
    for (const std::string& attribute : attributes) {
        EXPECT_NE(Find(controls, attribute), std::string::npos) << attribute;
    }
    const std::string trustInfo = xml.substr(trust, settings - trust);
    // asInvoker starts the program with the rights of whoever launches it, without asking for
    // elevation.
    EXPECT_NE(Find(trustInfo, "level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(Find(trustInfo, "uiAccess=\"false\""), std::string::npos);
    const std::string application = xml.substr(settings);
    EXPECT_NE(Find(application, "xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\""), std::string::npos);
    // Matching from the closing bracket of the start tag leaves the element's own attributes open.
    EXPECT_NE(Find(application, ">true</dpiAware>"), std::string::npos);
    EXPECT_EQ(Find(xml, "<compatibility"), std::string::npos);
}

// ---- Icon

TEST_F(ProgramResources, IconIsOneRoundBadgeWithAlpha) {
    const std::optional<ResourceBytes> group = Load(RT_GROUP_ICON, kMainIcon, kEnglishUK);
    ASSERT_TRUE(group);
    // Guards the fixed offsets below, the last of which reads bytes 18 and 19.
    ASSERT_EQ(group->size(), 6u + 14u) << "header and one entry";
    const auto word = [](const ResourceBytes& b, std::size_t at) {
        return static_cast<unsigned>(b[at] | b[at + 1] << 8);
    };
    EXPECT_EQ(word(*group, 0), 0u);
    EXPECT_EQ(word(*group, 2), 1u) << "an icon";
    EXPECT_EQ(word(*group, 4), 1u) << "one image";
    EXPECT_EQ((*group)[6], 32) << "width";
    EXPECT_EQ((*group)[7], 32) << "height";
    // The entry starts at offset 6 with one byte each for width, height and colour count; a count
    // of zero goes with images of 8 bits per pixel or more.
    EXPECT_EQ((*group)[8], 0) << "no palette";
    EXPECT_EQ(word(*group, 10), 1u) << "planes";
    EXPECT_EQ(word(*group, 12), 32u) << "bits per pixel";

    const std::optional<ResourceBytes> image = Load(RT_ICON, static_cast<WORD>(word(*group, 18)), kEnglishUK);
    ASSERT_TRUE(image);
    // The size is a DWORD at offset 14, joined from two words with the low one first.
    EXPECT_EQ(image->size(), word(*group, 14) | word(*group, 16) << 16) << "the size the group gives";
    // A DIB: header, 32 x 32 BGRA pixels bottom-up, then the AND mask.
    ASSERT_GE(image->size(), 40u + 32u * 32u * 4u);
    BITMAPINFOHEADER header;
    std::memcpy(&header, image->data(), sizeof(header));
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64) << "colour and mask";
    EXPECT_EQ(header.biBitCount, 32);
    // The last row is stored first, so y is turned over, and alpha is the fourth byte of a pixel.
    // The top left corner (0, 0) is in stored row 31, at 40 + 992 * 4 + 3 = 4011.
    const auto alpha = [&](int x, int y) { return (*image)[40 + (std::size_t(31 - y) * 32 + std::size_t(x)) * 4 + 3]; };
    // Round on a transparent ground: the corners are clear, the middle is solid.
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
        EXPECT_EQ(alpha(x, y), 0) << "corner " << x << "," << y;
    }
    // A clear middle would pass the corner checks in a wholly transparent image, so one solid
    // pixel is required too: (16, 16) is in stored row 15, at 40 + 496 * 4 + 3 = 2027.
    EXPECT_EQ(alpha(16, 16), 255) << "middle";
}

} // namespace
} // namespace quarrow::test
