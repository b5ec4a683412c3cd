// The three filters against the machine's limits (an in-place complement of
// every byte, a memcpy) and against OpenCV as a user would write the same
// filters, on one random image per size with about 30 % white pixels.
#include "GraphicFX.h"
#include "KernelTargets.h"
#include "LimitKernel.h"

#include <benchmark/benchmark.h>
// OpenCV, the peer, where the build has it (not on Windows).
#ifdef KESTRIN_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace {

// Makes the image on first use and hands out the same one afterwards. The filters work in place,
// so what one benchmark writes is what the next one of that size starts from.
TBitmap& ImageOfSize(int Side)
{
    static std::map<int, std::unique_ptr<TBitmap>> images;
    auto& image = images[Side];
    if (!image) {
        image = std::make_unique<TBitmap>();
        image->SetSize(Side, Side);
        // The fixed seed gives the same pixels in each run of the program, so timings of different
        // builds can be compared.
        std::mt19937 random(12345);
        for (int y = 0; y < Side; ++y) {
            std::uint8_t* row = image->ScanLine(y);
            // Remainders 0, 1 and 2 of ten leave the pixel as SetSize made it. The others draw
            // each channel from 0 to 254, so a drawn pixel can't equal the white key.
            for (int x = 0; x < Side; ++x)
                if (random() % 10 >= 3)
                    for (int c = 0; c < 3; ++c)
                        row[3 * x + c] = std::uint8_t(random() % 255);
        }
    }
    return *image;
}

#ifdef KESTRIN_BENCH_OPENCV
// Wraps the bitmap's memory without copying it: OpenCV writes straight into Image, which must
// outlive the Mat. Starting at row 0 with a positive stride relies on the rows lying top to bottom
// in one block.
cv::Mat MatOf(TBitmap& Image) { return cv::Mat(Image.Height(), Image.Width(), CV_8UC3, Image.ScanLine(0), Image.Stride()); }
#endif

// Counts whole strides, padding included, over all iterations; the library turns the total into
// bytes per second.
void SetBytes(benchmark::State& State, const TBitmap& Image)
{
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Image.Stride()) * Image.Height());
}

// A filter on Target (0: the best the CPU runs, as the programs use them).
using TFilter = void (*)(TBitmap& Image, const PixelArray& Rows, TRGBKey Key);

// The row table is filled once, before timing, and stays valid because nothing resizes the image.
// The kernel target is a program-wide setting, so it goes back to 0 after the loop; otherwise the
// benchmarks that follow would run on this one's target.
void RunFilter(benchmark::State& State, std::int64_t Target, TFilter Filter)
{
    TBitmap& image = ImageOfSize(int(State.range(0)));
    PixelArray rows;
    FillPixelArray(rows, image);
    const TRGBKey white = MakeRGBKey(255, 255, 255);
    UseKernelTarget(Target);
    for (auto _ : State) {
        Filter(image, rows, white);
        // Makes the compiler treat the pixels as read here, so it can't drop or merge the writes
        // of successive passes.
        benchmark::ClobberMemory();
    }
    UseKernelTarget(0);
    SetBytes(State, image);
}

// These three give the filters the one signature TFilter asks for and ignore the arguments a
// filter has no use for.
void Invert(TBitmap& Image, const PixelArray&, TRGBKey Key) { InvertImage(Image, Key); }
void Grey(TBitmap& Image, const PixelArray& Rows, TRGBKey Key) { GrayscaleImage(Image, Rows, Key); }
void Blur(TBitmap& Image, const PixelArray&, TRGBKey) { MotionBlurImage(Image); }

void BM_Invert(benchmark::State& State) { RunFilter(State, 0, Invert); }
void BM_Grayscale(benchmark::State& State) { RunFilter(State, 0, Grey); }
void BM_MotionBlur(benchmark::State& State) { RunFilter(State, 0, Blur); }

void BM_LimitComplement(benchmark::State& State)
{
    TBitmap& image = ImageOfSize(int(State.range(0)));
    // The whole buffer goes through in one call from the first row, padding too, which matches the
    // count SetBytes reports.
    const std::size_t bytes = image.Stride() * std::size_t(image.Height());
    for (auto _ : State) {
        ComplementAll(image.ScanLine(0), bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(State, image);
}

void BM_LimitMemcpy(benchmark::State& State)
{
    TBitmap& image = ImageOfSize(int(State.range(0)));
    const std::size_t bytes = image.Stride() * std::size_t(image.Height());
    // The vector zeroes its memory here, so the pages are already touched when the timed copies
    // begin.
    std::vector<std::uint8_t> copy(bytes);
    for (auto _ : State) {
        std::memcpy(copy.data(), image.ScanLine(0), bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(State, image);
}

#ifdef KESTRIN_BENCH_OPENCV
void BM_OpenCvInvert(benchmark::State& State)
{
    // Keeps OpenCV on one thread, so that its figure is not the work of several cores.
    cv::setNumThreads(1);
    cv::Mat image = MatOf(ImageOfSize(int(State.range(0))));
    cv::Mat keyMask, others;
    for (auto _ : State) {
        // inRange marks white pixels with 255, and its complement selects the others. The last
        // call writes only where that mask is set, so white stays white.
        cv::inRange(image, cv::Scalar(255, 255, 255), cv::Scalar(255, 255, 255), keyMask);
        cv::bitwise_not(keyMask, others);
        cv::bitwise_not(image, image, others);
        benchmark::ClobberMemory();
    }
}

void BM_OpenCvGrayscale(benchmark::State& State)
{
    cv::setNumThreads(1);
    cv::Mat image = MatOf(ImageOfSize(int(State.range(0))));
    // Three equal rows put the mean of the channels into each of them: 30, 60, 90 becomes 60, 60,
    // 60. The result goes to a separate Mat so that the masked copy can leave white pixels alone.
    const cv::Matx33f mean(1 / 3.f, 1 / 3.f, 1 / 3.f, 1 / 3.f, 1 / 3.f, 1 / 3.f, 1 / 3.f, 1 / 3.f, 1 / 3.f);
    cv::Mat keyMask, others, grey;
    for (auto _ : State) {
        cv::inRange(image, cv::Scalar(255, 255, 255), cv::Scalar(255, 255, 255), keyMask);
        cv::bitwise_not(keyMask, others);
        cv::transform(image, grey, mean);
        grey.copyTo(image, others);
        benchmark::ClobberMemory();
    }
}

void BM_OpenCvMotionBlur(benchmark::State& State)
{
    cv::setNumThreads(1);
    cv::Mat image = MatOf(ImageOfSize(int(State.range(0))));
    // The weights add up to 1, so brightness is kept. With the anchor at the left end, a pixel is
    // mixed with its two right neighbours: 60, 30, 0 gives 30 + 10 + 0 = 40.
    const cv::Mat kernel = (cv::Mat_<float>(1, 3) << 3 / 6.f, 2 / 6.f, 1 / 6.f);
    for (auto _ : State) {
        cv::filter2D(image, image, -1, kernel, cv::Point(0, 0));
        benchmark::ClobberMemory();
    }
}

#endif

} // namespace

// Begins with an arrow so that it can follow both BENCHMARK and RegisterBenchmark. The Arg values
// are the sides that State.range(0) returns.
#define SIZES ->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(0.5)
BENCHMARK(BM_Invert) SIZES;
BENCHMARK(BM_Grayscale) SIZES;
BENCHMARK(BM_MotionBlur) SIZES;
BENCHMARK(BM_LimitComplement) SIZES;
BENCHMARK(BM_LimitMemcpy) SIZES;
#ifdef KESTRIN_BENCH_OPENCV
BENCHMARK(BM_OpenCvInvert) SIZES;
BENCHMARK(BM_OpenCvGrayscale) SIZES;
BENCHMARK(BM_OpenCvMotionBlur) SIZES;
#endif

int main(int argc, char** argv)
{
    // Each filter on each compiled target the CPU runs: BM_OnTarget/NAME/Filter/size.
    const std::pair<const char*, TFilter> filters[] = { { "Invert", Invert }, { "Grayscale", Grey },
        { "MotionBlur", Blur } };
    // Registered at run time because the list of targets depends on the CPU. The init-capture
    // copies filter, as C++17 doesn't let a lambda capture a structured binding by name.
    for (const std::int64_t target : KernelTargets())
        for (const auto& [name, filter] : filters)
            benchmark::RegisterBenchmark(("BM_OnTarget/" + KernelTargetName(target) + "/" + name).c_str(),
                [target, filter = filter](benchmark::State& State) { RunFilter(State, target, filter); })
                SIZES;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
