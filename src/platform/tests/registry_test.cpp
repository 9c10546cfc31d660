/*
 * Checks Registry, which reads a CP932 INI file whose section headers are backslash-separated key
 * paths. Keys match regardless of case and of leading, trailing or doubled backslashes, and a key
 * exists through its own section or any section below it. Store converts UTF-8 text and writes it
 * where LocalMachine reads. LookUp repeats a newest-installation search over SubkeyNames. Further
 * tests cover typed values, a missing or unreadable store, rereading after a change, and
 * LocalMachine following RUVATO_ROOT.
 */
#include "platform/registry.h"

#include "platform/tests/test_root.h"
#include "util/sjis.h"

namespace ruvato::platform {
namespace {
using testing::RootedTest;
namespace fs = std::filesystem;

class RegistryTest : public RootedTest {
  protected:
    void Store(const std::string& utf8) { Write(At("etc/registry.ini"), util::ToCp932(utf8)); }
};

// The installation lookup as the export settings do it: walk the subkeys from
// the last to the first and take the first whose lower-cased name contains
// the lower-cased stem followed by the two-digit major version.
std::string LookUp(const Registry& reg, const std::string& key, const std::string& stem,
                   const std::string& value) {
    if (!reg.KeyExists(key))
        return {};
    std::vector<std::string> subkeys = reg.SubkeyNames(key);
    // The major version is fixed at 16. Lower-casing both sides makes the match ignore case: stem
    // "X" seeks "x16".
    std::string wanted = stem + "16";
    for (char& c : wanted)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Walking backwards over the sorted names picks the last match: x16b before x16a, and X15
    // never matches.
    for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it) {
        std::string lower = *it;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find(wanted) != std::string::npos) {
            // A matching subkey without the value yields "", and earlier subkeys are not tried.
            return reg.ReadString(key + "\\" + *it, value).value_or("");
        }
    }
    return {};
}

// Sections that name the same parent in another case or with a leading backslash merge, so each
// subkey is listed once.
TEST_F(RegistryTest, WalkFromTheLastSubkeyFindsTheNewestInstallation) {
    Store(
        "[SOFTWARE\\Marlo\\x16b]\r\nProduct=マーロ財務16\r\nVersion=16.2.0\r\n"
        "[software\\marlo\\X15]\r\nVersion=15.9.9\r\n"
        "[\\SOFTWARE\\Marlo\\x16a]\r\nVersion=16.0.0\r\n"
        "[SOFTWARE\\Marlo\\x16a\\Deeper]\r\nVersion=1\r\n");
    const Registry& reg = Registry::LocalMachine();
    EXPECT_EQ(reg.StoreFile(), fs::path(At("etc/registry.ini")));
    EXPECT_EQ(reg.SubkeyNames("\\SOFTWARE\\MARLO"),
              (std::vector<std::string>{"X15", "x16a", "x16b"}));
    EXPECT_EQ(LookUp(reg, "SOFTWARE\\Marlo", "X", "Version"), "16.2.0");
    EXPECT_EQ(LookUp(reg, "\\software\\marlo\\", "x", "Product"), "マーロ財務16");
    EXPECT_EQ(LookUp(reg, "SOFTWARE\\Other", "x", "Version"), "");
}

TEST_F(RegistryTest, KeysExistThroughTheirSectionsOrAnySectionBelow) {
    Store(
        "[SOFTWARE\\QORVEX\\Zaimu 16.1]\r\nVersion=16.1.0\r\nType=16版+\r\n"
        "[SOFTWARE\\QORVEX\\_tools]\r\n[SOFTWARE\\QORVEX\\b]\r\n"
        "[SOFTWARE\\QORVEX\\A]\r\n[software\\qorvex\\zaimu 16.1]\r\nType=hidden\r\n");
    Registry reg(At("etc/registry.ini"));
    struct Case {
        const char* key;
        bool exists;
    } cases[] = {
        {"", true},
        {"SOFTWARE", true},
        {"\\software\\", true},
        {"SOFTWARE\\\\QORVEX", true},
        {"\\SOFTWARE\\QORVEX\\ZAIMU 16.1", true},
        {"SOFTWARE\\QORV", false},
        {"SOFTWARE\\QORVEX\\Zaimu", false},
        {"HARDWARE", false},
    };
    // A prefix that stops inside a name, such as QORV or Zaimu, is not a key.
    for (const auto& c : cases)
        EXPECT_EQ(reg.KeyExists(c.key), c.exists) << c.key;
    // Windows order: by upper-cased name, so '_' comes after the letters; the
    // second section of the same key adds no name.
    EXPECT_EQ(reg.SubkeyNames("\\SOFTWARE\\QORVEX"),
              (std::vector<std::string>{"A", "b", "Zaimu 16.1", "_tools"}));
    EXPECT_EQ(reg.SubkeyNames(""), (std::vector<std::string>{"SOFTWARE"}));
    EXPECT_TRUE(reg.SubkeyNames("SOFTWARE\\QORVEX\\A").empty());
    // The key's first section supplies the value; the later "Type=hidden" is not read.
    EXPECT_EQ(reg.ReadString("\\software\\QORVEX\\zaimu 16.1", "Type"), "16版+");
    // A key known only through a key below it has no values.
    EXPECT_FALSE(reg.ReadString("SOFTWARE", "Version").has_value());
    EXPECT_FALSE(reg.ReadString("SOFTWARE\\QORVEX\\A", "Version").has_value());
}

// ReadInteger takes dword:/qword: hex with the prefix in any case, or plain decimals including
// negatives. Nine hex digits after dword: give nothing. ReadString returns only untyped text, and
// '@' is the value with the empty name.
TEST_F(RegistryTest, IntegerAndStringValues) {
    Store(
        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\n"
        "EnableLUA=dword:00000001\r\nHex=DWORD:0000001a\r\nDec=42\r\nNeg=-3\r\n"
        "Big=qword:0000000100000000\r\nTooLong=dword:123456789\r\nText=abc\r\n"
        "Empty=\r\n@=default\r\n");
    Registry reg(At("etc/registry.ini"));
    const std::string key = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    struct Case {
        const char* name;
        std::optional<long long> integer;
        std::optional<std::string> text;
    } cases[] = {
        {"EnableLUA", 1, std::nullopt},
        {"Hex", 26, std::nullopt},
        {"Dec", 42, "42"},
        {"Neg", -3, "-3"},
        {"Big", 4294967296LL, std::nullopt},
        {"TooLong", std::nullopt, std::nullopt},
        {"Text", std::nullopt, "abc"},
        {"Empty", std::nullopt, ""},
        {"Missing", std::nullopt, std::nullopt},
        {"", std::nullopt, "default"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg.ReadInteger(key, c.name), c.integer) << c.name;
        EXPECT_EQ(reg.ReadString(key, c.name), c.text) << c.name;
    }
}

// With no file, even the root key "" does not exist, unlike in a loaded store.
TEST_F(RegistryTest, MissingOrUnreadableStoreIsEmpty) {
    const Registry& missing = Registry::LocalMachine();
    EXPECT_FALSE(missing.KeyExists(""));
    EXPECT_FALSE(missing.KeyExists("SOFTWARE"));
    EXPECT_TRUE(missing.SubkeyNames("SOFTWARE").empty());
    EXPECT_FALSE(missing.ReadString("SOFTWARE", "x").has_value());

    fs::create_directories(At("etc/registry.ini"));  // a folder where the file should be
    EXPECT_FALSE(missing.KeyExists("SOFTWARE"));
    fs::remove(At("etc/registry.ini"));

    // The store is read again once it changes.
    Store("[SOFTWARE\\A]\r\nV=1\r\n");
    EXPECT_EQ(missing.ReadString("SOFTWARE\\A", "V"), "1");
    Store("[SOFTWARE\\A]\r\nV=22\r\n");
    EXPECT_EQ(missing.ReadString("SOFTWARE\\A", "V"), "22");
    fs::remove(At("etc/registry.ini"));
    EXPECT_FALSE(missing.KeyExists("SOFTWARE"));
}

// LocalMachine returns one object while the root stays the same. After RUVATO_ROOT changes it
// returns another for the new store, and the earlier reference still answers from the first.
TEST_F(RegistryTest, LocalMachineFollowsTheRootAndKeepsOlderReferences) {
    Store("[SOFTWARE\\First]\r\n");
    const Registry& first = Registry::LocalMachine();
    EXPECT_EQ(&first, &Registry::LocalMachine());
    Write(At("other/etc/registry.ini"), "[SOFTWARE\\Second]\r\n");
    ::setenv("RUVATO_ROOT", At("other").c_str(), 1);
    const Registry& second = Registry::LocalMachine();
    EXPECT_NE(&first, &second);
    EXPECT_TRUE(second.KeyExists("SOFTWARE\\Second"));
    EXPECT_TRUE(first.KeyExists("SOFTWARE\\First"));
}

}  // namespace
}  // namespace ruvato::platform
