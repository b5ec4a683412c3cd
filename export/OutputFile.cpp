#include "OutputFile.h"

#include "FrameSink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Why() { return std::strerror(errno); }

} // namespace

TOutputFile::TOutputFile(std::filesystem::path Final)
    : final_(std::move(Final))
{
    const std::filesystem::path folder = final_.parent_path().empty() ? "." : final_.parent_path();
    // A hidden name beside the final one: ".NAME.XXXXXX".
    std::string hidden(".");
    hidden.append(final_.filename().string()).append(".XXXXXX");
    std::string pattern = (folder / hidden).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EExportFailed("cannot write " + final_.string() + ": " + Why());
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
    std::error_code failed;
    std::filesystem::rename(temporary_, final_, failed);
    if (failed)
        throw EExportFailed("cannot write " + final_.string() + ": " + failed.message());
    committed_ = true;
}
