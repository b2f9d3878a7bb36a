// The host's own objects: what the end-to-end tests rely on when they hand a plug-in a
// difficult stream or a full parameter-change container.

#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>

using namespace shimbridge::testhost;
using namespace Steinberg;

namespace
{
// Values run 1, 2, 3 and so on, so for the sizes used here byte i holds i + 1 and a stream
// position can be checked from a single byte.
std::vector<std::uint8_t> countingBytes (size_t size)
{
    std::vector<std::uint8_t> bytes (size);
    std::iota (bytes.begin(), bytes.end(), std::uint8_t (1));
    return bytes;
}

// Reads in 64-byte requests until a read hands over nothing; returns the sizes handed over.
std::vector<int32> readAll (IBStream& stream, std::vector<std::uint8_t>& out)
{
    std::vector<int32> pieces;

    for (;;)
    {
        std::uint8_t buffer[64];
        // Starting at -1 means a read that leaves numRead unwritten ends the loop instead of
        // appending stale buffer contents.
        int32 numRead = -1;
        EXPECT_EQ (stream.read (buffer, sizeof (buffer), &numRead), kResultOk);

        // Zero or a negative count ends the loop. A stream that hands over nothing while data
        // remains would end it early, and the caller's byte comparison then fails.
        if (numRead <= 0)
            return pieces;

        out.insert (out.end(), buffer, buffer + numRead);
        pieces.push_back (numRead);
    }
}
} // namespace

TEST (MemoryStream, HandsOverEveryByteInPiecesNoLargerThanAllowed)
{
    const auto bytes = countingBytes (150);

    // A limit of 0 leaves pieces bounded only by the 64-byte request. Limits of 1 and 7 force many
    // short reads, and 1000 exceeds the request, so the request size governs.
    for (const int32 limit : {0, 1, 7, 64, 1000})
    {
        SCOPED_TRACE (limit);
        auto stream = MemoryStream::create (bytes, StreamBehaviour{limit, false});
        std::vector<std::uint8_t> read;
        const auto pieces = readAll (*stream, read);

        EXPECT_EQ (read, bytes);

        for (const auto piece : pieces)
            EXPECT_LE (piece, limit > 0 ? std::min (limit, 64) : 64);
    }
}

TEST (MemoryStream, SeekPositionsOrFailsAsConfigured)
{
    auto stream = MemoryStream::create (countingBytes (10));
    int64 position = -1;
    // Seeking 3 back from the end of 10 bytes lands on position 7, whose byte holds 8, as the read
    // below confirms.
    ASSERT_EQ (stream->seek (-3, IBStream::kIBSeekEnd, &position), kResultOk);
    EXPECT_EQ (position, 7);

    std::uint8_t byte = 0;
    int32 numRead = 0;
    ASSERT_EQ (stream->read (&byte, 1, &numRead), kResultOk);
    EXPECT_EQ (byte, 8);
    // A negative absolute position is refused with kResultFalse, and a null result pointer must be
    // accepted.
    EXPECT_EQ (stream->seek (-1, IBStream::kIBSeekSet, nullptr), kResultFalse);

    auto unseekable = MemoryStream::create (countingBytes (10), StreamBehaviour{0, true});
    ASSERT_EQ (unseekable->read (&byte, 1, &numRead), kResultOk);
    // With seeking disabled the seek fails, yet tell still reports the one byte already read.
    EXPECT_NE (unseekable->seek (0, IBStream::kIBSeekSet, &position), kResultOk);
    ASSERT_EQ (unseekable->tell (&position), kResultOk);
    EXPECT_EQ (position, 1);
}

TEST (MemoryStream, AnswersForBothOfItsInterfacesAsOneObject)
{
    auto stream = MemoryStream::create (countingBytes (5));
    auto sizeable = queryInterface<ISizeableStream> (stream.get());
    // Going through FUnknown and back must yield the very same IBStream pointer, so one object
    // answers for both interfaces.
    auto unknown = queryInterface<FUnknown> (sizeable.get());
    auto backToStream = queryInterface<IBStream> (unknown.get());

    ASSERT_TRUE (sizeable && unknown && backToStream);
    EXPECT_EQ (backToStream.get(), static_cast<IBStream*> (stream.get()));
    int64 size = 0;
    EXPECT_EQ (sizeable->getStreamSize (size), kResultOk);
    EXPECT_EQ (size, 5);
    EXPECT_FALSE (queryInterface<Vst::IMessage> (stream.get()));
}

TEST (ParameterChanges, KeepsPointsOrderedWithinAFixedCapacity)
{
    // Room for 2 parameters with at most 3 points each. An add past either limit returns false.
    ParameterChanges changes (2, 3);

    // Points arrive out of offset order; the queue read below must list them sorted by sample
    // offset.
    EXPECT_TRUE (changes.add (10, 200, 0.2));
    EXPECT_TRUE (changes.add (10, 100, 0.1));
    EXPECT_TRUE (changes.add (10, 100, 0.15)); // same offset: replaces
    EXPECT_TRUE (changes.add (20, 0, 0.5));
    EXPECT_FALSE (changes.add (30, 0, 0.5)); // a third parameter does not fit
    EXPECT_TRUE (changes.add (10, 300, 0.3));
    EXPECT_FALSE (changes.add (10, 400, 0.4)); // a fourth point does not fit

    ASSERT_EQ (changes.getParameterCount(), 2);
    auto* queue = changes.getParameterData (0);
    ASSERT_NE (queue, nullptr);
    EXPECT_EQ (queue->getParameterId(), 10u);

    const std::vector<std::pair<int32, double>> expected{{100, 0.15}, {200, 0.2}, {300, 0.3}};
    ASSERT_EQ (queue->getPointCount(), 3);

    for (int32 i = 0; i < 3; ++i)
    {
        int32 offset = -1;
        Vst::ParamValue value = -1;
        ASSERT_EQ (queue->getPoint (i, offset, value), kResultOk);
        EXPECT_EQ (offset, expected[size_t (i)].first);
        EXPECT_DOUBLE_EQ (value, expected[size_t (i)].second);
    }

    // After clear, a parameter that was refused for lack of room fits again.
    changes.clear();
    EXPECT_EQ (changes.getParameterCount(), 0);
    EXPECT_EQ (changes.getParameterData (0), nullptr);
    EXPECT_TRUE (changes.add (30, 0, 1.0));
    EXPECT_EQ (changes.getParameterData (0)->getPointCount(), 1);
}

TEST (Text, ConvertsFixedFieldsWithoutRunningPastThem)
{
    // Units 1 and 2 form a surrogate pair. The trailing Z units lie beyond every maxChars used
    // here and must not appear in the output.
    const char16_t wide[] = {u'A', 0xd83c, 0xdfb9, u'\u00e9', u'Z', u'Z'}; // no terminator
    EXPECT_EQ (toUtf8 (reinterpret_cast<const Steinberg::char16*> (wide), 4), "A\xf0\x9f\x8e\xb9\xc3\xa9");
    // Cutting right after the high surrogate leaves it unpaired, so it becomes the three-byte
    // replacement-character encoding.
    EXPECT_EQ (toUtf8 (reinterpret_cast<const Steinberg::char16*> (wide), 2), "A\xef\xbf\xbd"); // cut pair

    const char narrow[4] = {'a', 'b', 'c', 'd'};
    // The field has no zero byte, so all four bytes are kept and nothing past sizeof is read.
    EXPECT_EQ (fromField (narrow, sizeof (narrow)), "abcd");

    ClassId cid{};
    cid[0] = 0xab;
    cid[15] = 0x01;
    // Each byte is written high nibble first in uppercase, so 16 bytes give 32 characters in
    // order.
    EXPECT_EQ (toHex (cid), "AB000000000000000000000000000001");
}

TEST (Vst3Module, FindsTheLibraryInsideABundleAndReportsWhatIsMissing)
{
    // The process id keeps concurrent runs from sharing a folder. The x86_64-linux layout below
    // matches ModuleLibrary_linux.
    const auto root = std::filesystem::temp_directory_path() / ("testhost-" + std::to_string (::getpid()));
    const auto bundle = root / "Some Name.vst3";
    std::filesystem::create_directories (bundle / "Contents" / "x86_64-linux");
    const auto library = (bundle / "Contents" / "x86_64-linux" / "Some Name.so").string();

    // A bundle path, the same path with a trailing slash, and the library path itself all resolve
    // to the library inside the bundle.
    EXPECT_EQ (Vst3Module::libraryPathFor (bundle.string()), library);
    EXPECT_EQ (Vst3Module::libraryPathFor (bundle.string() + "/"), library);
    EXPECT_EQ (Vst3Module::libraryPathFor (library), library);

    // A file that exists but is not a shared library makes openLibrary fail, and the error must
    // name that file.
    std::ofstream (library) << "not a shared library";
    std::string error;
    EXPECT_EQ (Vst3Module::load (bundle.string(), error), nullptr);
    EXPECT_NE (error.find ("Some Name.so"), std::string::npos) << error;

    std::filesystem::remove_all (root);
}
