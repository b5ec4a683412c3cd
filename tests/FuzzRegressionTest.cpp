// Replays the fuzzer's seeds and every input that ever crashed a decoder:
// each must decode into a consistent image or be refused as not valid.
#include "BitmapErrors.h"
#include "ImageDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(FuzzRegressions, EveryInputDecodesOrIsRefused)
{
    int replayed = 0;
    for (const char* folder : { KESTRIN_FUZZ_CORPUS, KESTRIN_FUZZ_REGRESSIONS }) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            try {
                const TDecodedImage image = DecodeImage(bytes);
                EXPECT_EQ(image.Pixels.size(), PixelBytes(image.Stride, std::size_t(image.Height))) << entry.path();
            } catch (const EInvalidBitmap&) {
            }
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 10);
}

} // namespace
