/*
 * Tests for finding a product's installed library. LibraryPath is a bounded path buffer that holds
 * 1023 characters and its terminating zero; once an append would overflow, it empties itself and
 * stays refused until assign starts it over. readRegistryPath copies a registry value's bytes up
 * to the first zero into such a path. locateLibrary joins the registry folder with the product
 * row's library file name and shows a box for each piece it cannot find. Every test runs against a
 * FakePlatform: its registryValues and readableFiles are the input, and its boxes and openedPaths
 * record what the code did.
 */
#include "InstallFolderLookup.h"
#include "ErrorBoxTexts.h"
#include "FakePlatform.h"

#include <gtest/gtest.h>

using namespace shimbridge;
using shimbridge::test::FakePlatform;
namespace boxes = shimbridge::test::boxes;

namespace
{

// The Quillfrost row's key with its trailing separator; the fake keys a value by this text joined
// with "|Path", as the table test below builds by hand.
constexpr const char* quillfrostKey = "Software\\Mirav\\Quillfrost\\";

// The only two boxes locateLibrary shows here; tests compare them field by field and in order with
// what the fake recorded.
const FakePlatform::Box missingRegistryBox{boxes::missingRegistryTitle, boxes::missingRegistryText};
const FakePlatform::Box missingLibraryBox{boxes::missingLibraryTitle, boxes::missingLibraryText};

TEST (LibraryPath, AppendsWithinItsCapacityAndRefusesToCutAPathShort)
{
    LibraryPath path;
    path.assign (std::string (1000, 'f'));
    path.append (std::string (23, 'x')); // 1023 bytes and the zero: fits exactly
    EXPECT_TRUE (path.doesFit());
    EXPECT_EQ (std::strlen (path.getText()), 1023u);

    // One byte more makes 1024 characters, which with the zero overflow the buffer, so the text is
    // emptied rather than kept cut short.
    path.append ("y");
    EXPECT_FALSE (path.doesFit());
    EXPECT_STREQ (path.getText(), "");

    path.append ("z"); // stays refused
    EXPECT_FALSE (path.doesFit());

    // assign starts over and clears the refusal the failed appends left behind.
    path.assign ("C:\\Q\\");
    EXPECT_TRUE (path.doesFit());
    EXPECT_STREQ (path.getText(), "C:\\Q\\");
}

TEST (ReadRegistryPath, TakesTheTextWithinTheBytesTheReadReturned)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expected;
    };

    // Text runs to the first zero byte or to the end of the bytes returned, whichever comes first,
    // so a zero in the middle drops the rest and a number's bytes give only those before its first
    // zero.
    const Case cases[] = {
        {"string with its zero", std::string ("C:\\Q\\\0", 6), "C:\\Q\\"},
        {"string without a zero", "C:\\Q\\", "C:\\Q\\"},
        {"zero in the middle", std::string ("C:\\Q\\\0junk", 10), "C:\\Q\\"},
        {"a number, not a string", std::string ("\x07\x00\x00\x00", 4), "\x07"},
        {"no bytes at all", "", ""},
    };

    for (const auto& c : cases)
    {
        FakePlatform platform;
        platform.registryValues[std::string (quillfrostKey) + "|Path"] =
            juce::MemoryBlock (c.bytes.data(), c.bytes.size());

        LibraryPath path;
        // Stale text must be replaced, not appended to, even when the value holds no bytes at all.
        path.assign ("left over");
        EXPECT_TRUE (readRegistryPath (platform, quillfrostKey, path)) << c.what;
        EXPECT_STREQ (path.getText(), c.expected) << c.what;
    }
}

TEST (ReadRegistryPath, LeavesThePathEmptyWhenNothingCanBeRead)
{
    FakePlatform platform;
    LibraryPath path;
    path.assign ("left over");

    // With no value recorded the read fails and the path is still emptied, so a caller is never
    // left with the old text.
    EXPECT_FALSE (readRegistryPath (platform, quillfrostKey, path));
    EXPECT_STREQ (path.getText(), "");
}

struct LookupCase
{
    const char* what;
    std::optional<std::string> registryValue; // nothing: no value recorded
    std::vector<std::string> readableFiles;
    std::string expectedPath;
    // Expected in the order shown: the registry box always before the library box.
    std::vector<FakePlatform::Box> expectedBoxes;
};

std::ostream& operator<< (std::ostream& os, const LookupCase& c)
{
    return os << c.what;
}

class LocateLibrary : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P (LocateLibrary, ComposesThePathAndReportsWhatIsMissing)
{
    const auto& c = GetParam();
    FakePlatform platform;
    platform.readableFiles = c.readableFiles;

    // Without a value the folder part is empty, so the result is the bare file name, looked for in
    // the current folder.
    if (c.registryValue.has_value())
        platform.setRegistryText (quillfrostKey, *c.registryValue);

    // findProduct returns a pointer to the row, dereferenced here because locateLibrary takes the
    // row itself.
    const auto path = locateLibrary (platform, *findProduct ("Quillfrost"));

    EXPECT_EQ (path.toStdString(), c.expectedPath);
    EXPECT_EQ (platform.boxes, c.expectedBoxes);
}

// 3 + 1000 + 1 = 1004 bytes; the case below adds 30 more and a separator for 1035, past the 1023
// usable bytes before the file name is even added.
const std::string longFolder = "C:\\" + std::string (1000, 'd') + "\\";

// clang-format off
INSTANTIATE_TEST_SUITE_P (Cases, LocateLibrary, ::testing::Values (
    LookupCase { "installed", "C:\\Q\\", { "C:\\Q\\QuillfrostX64.dll" },
                 "C:\\Q\\QuillfrostX64.dll", {} },
    LookupCase { "library missing", "C:\\Q\\", {},
                 "C:\\Q\\QuillfrostX64.dll", { missingLibraryBox } },
    LookupCase { "no registry value, no library either", std::nullopt, {},
                 "QuillfrostX64.dll", { missingRegistryBox, missingLibraryBox } },
    LookupCase { "no registry value, library in the current folder", std::nullopt, { "QuillfrostX64.dll" },
                 "QuillfrostX64.dll", { missingRegistryBox } },
    LookupCase { "empty value counts as found", "", { "QuillfrostX64.dll" },
                 "QuillfrostX64.dll", {} },
    LookupCase { "value without a final separator", "C:\\Q", { "C:\\Q\\QuillfrostX64.dll" },
                 "C:\\QQuillfrostX64.dll", { missingLibraryBox } },
    LookupCase { "folder and file name do not fit", longFolder + std::string (30, 'e') + "\\", {},
                 "", { missingLibraryBox } }));
// clang-format on

TEST (LocateLibrary, WendrixRecordsNoFolderSoBothBoxesShow)
{
    FakePlatform platform;
    // Wendrix's row holds no registry key and no library file name, so the result is empty and
    // both boxes show in the usual order.
    const auto path = locateLibrary (platform, *findProduct ("Wendrix"));

    EXPECT_EQ (path, "");
    EXPECT_EQ (platform.boxes, (std::vector<FakePlatform::Box>{missingRegistryBox, missingLibraryBox}));
}

TEST (LocateLibrary, APathThatDoesNotFitIsNeverOpened)
{
    FakePlatform platform;
    // 1020 bytes of folder plus the 17 of QuillfrostX64.dll come to 1037, past the 1023 the path
    // holds, so the path stays empty and the fake records no open.
    platform.setRegistryText (quillfrostKey, std::string (1020, 'd'));

    locateLibrary (platform, *findProduct ("Quillfrost"));
    EXPECT_TRUE (platform.openedPaths.empty());
}

} // namespace
