#include "TBitmap.h"

#include "BitmapErrors.h"
#include "ImageDecoder.h"
#include "TCanvas.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files larger than this are not images a preview can show.
constexpr off_t MaxImageFileSize = off_t(1) << 31;

class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd)
        : fd_(Fd)
    {
    }
    ~TFileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Reads the whole file. Opening without blocking and checking for a regular
// file keeps a FIFO or a device under the name from hanging the window.
std::vector<std::uint8_t> ReadRegularFile(const std::string& FileName)
{
    TFileDescriptor file(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw ECannotOpenFile(FileName);
    if (info.st_size > MaxImageFileSize)
        throw EInvalidBitmap("file too large");

    std::vector<std::uint8_t> bytes(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0)
            throw ECannotOpenFile(FileName);
        if (got == 0)
            break; // the file shrank while we read it
        done += std::size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int Width, int Height, TColor Fill)
{
    if (Width <= 0 || Height <= 0)
        Width = Height = 0;
    width_ = Width;
    height_ = Height;
    stride_ = RowStride24(Width);
    pixels_.assign(PixelBytes(stride_, std::size_t(Height)), 0);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            row[3 * x] = BlueOf(Fill);
            row[3 * x + 1] = GreenOf(Fill);
            row[3 * x + 2] = RedOf(Fill);
        }
    }
}

void TBitmap::LoadFromFile(const std::string& FileName)
{
    const std::vector<std::uint8_t> bytes = ReadRegularFile(FileName);
    TDecodedImage image = DecodeImage(bytes, matte_);
    width_ = image.Width;
    height_ = image.Height;
    stride_ = image.Stride;
    pixels_ = std::move(image.Pixels);
}

void TBitmap::Assign(const TBitmap& Source)
{
    if (&Source == this)
        return;
    width_ = Source.width_;
    height_ = Source.height_;
    stride_ = Source.stride_;
    pixels_ = Source.pixels_;
}

TCanvas* TBitmap::Canvas()
{
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(*this);
    return canvas_.get();
}
