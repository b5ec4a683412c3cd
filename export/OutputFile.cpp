#include "OutputFile.h"

#include "FrameSink.h"
#include "Interruption.h"
#include "PrintableText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Why() { return std::strerror(errno); }

// The longest file name most file systems take (NAME_MAX).
constexpr std::size_t LongestName = 255;

} // namespace

TOutputFile::TOutputFile(std::filesystem::path Final)
    : final_(std::move(Final))
{
    const std::filesystem::path folder = final_.parent_path().empty() ? "." : final_.parent_path();
    // A hidden name beside the final one: ".NAME.XXXXXX", with NAME cut
    // short where the whole would pass the longest name a folder takes.
    const std::string suffix = ".XXXXXX", name = final_.filename().string();
    std::string hidden(".");
    hidden.append(name, 0, LongestName - 1 - suffix.size()).append(suffix);
    std::string pattern = (folder / hidden).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EExportFailed("cannot write " + PrintableText(final_.string()) + ": " + Why());
    // mkstemp makes the file private; the output gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    temporary_ = pattern;
}

TOutputFile::~TOutputFile()
{
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void TOutputFile::Commit()
{
    ThrowIfInterrupted(); // an interrupted export leaves nothing, not even a whole file
    std::error_code failed;
    std::filesystem::rename(temporary_, final_, failed);
    if (failed)
        throw EExportFailed("cannot write " + PrintableText(final_.string()) + ": " + failed.message());
    committed_ = true;
}
