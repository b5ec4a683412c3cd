#include "OutputFile.h"

#include "FrameSink.h"
#include "Interruption.h"
#include "PrintableText.h"
#include "SystemFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// The longest file name most file systems take (NAME_MAX).
constexpr std::size_t LongestName = 255;
// What the earlier file's hidden name adds to the temporary one.
constexpr std::string_view EarlierSuffix = ".before";

} // namespace

TOutputFile::TOutputFile(std::filesystem::path Final)
    : final_(std::move(Final))
{
    std::error_code ignored;
    if (std::filesystem::is_directory(final_, ignored))
        throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": it is a folder");
    if (const std::string why = WhyNotReplaceable(final_); !why.empty())
        throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": " + why);
    const std::filesystem::path folder = final_.parent_path().empty() ? "." : final_.parent_path();
    RemoveLeftovers(folder, final_);
    // A hidden name beside the final one: ".NAME.kestrin-XXXXXX", with NAME
    // cut short where the whole, or the earlier file's name, would pass the
    // longest name a folder takes.
    const std::string name = ShownName(final_.filename());
    std::string hidden(".");
    hidden.append(name, 0, LongestName - 1 - (OwnMark.size() + std::string_view(".XXXXXX").size()) - EarlierSuffix.size())
        .append(".");
    std::error_code failed;
    temporary_ = MakeUniqueFile(folder, hidden, failed);
    if (temporary_.empty())
        throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": " + failed.message());
    inUse_ = TInUse(temporary_);
}

TOutputFile::~TOutputFile()
{
    inUse_.Release();
    std::error_code ignored;
    if (!committed_)
        std::filesystem::remove(temporary_, ignored);
    else if (!earlier_.empty())
        std::filesystem::remove(earlier_, ignored);
}

void TOutputFile::Commit()
{
    ThrowIfInterrupted(); // an interrupted export leaves nothing, not even a whole file
    // The file the name holds now stays reachable under a hidden name, for
    // Undo: a link where the file system has them, so that the rename below
    // replaces the name in one step; otherwise the file moves aside first.
    std::error_code failed;
    bool linked = false;
    const std::filesystem::file_status there = std::filesystem::symlink_status(final_, failed);
    if (std::filesystem::is_directory(there))
        throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": it is a folder");
    // Complete on the disk before it takes the name, with the permissions
    // of the file it replaces: a file only its owner read stays so.
    std::error_code unflushed;
    FlushToDisk(temporary_, unflushed);
    if (unflushed)
        throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": " + unflushed.message());
    if (std::filesystem::exists(there))
        KeepModeOf(final_, temporary_);
    inUse_.Release(); // Windows renames no file that is held open
    if (std::filesystem::exists(there)) {
        // Checked again: no link is made to a file whose name cannot be taken.
        if (const std::string why = WhyNotReplaceable(final_); !why.empty())
            throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": " + why);
        std::filesystem::path earlier = temporary_;
        earlier += std::string(EarlierSuffix);
        std::filesystem::remove(earlier, failed);
        std::filesystem::create_hard_link(final_, earlier, failed);
        linked = !failed;
        if (!linked)
            std::filesystem::rename(final_, earlier, failed);
        if (failed)
            throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": " + failed.message());
        earlier_ = earlier;
    }
    ReplaceName(temporary_, final_, failed);
    if (failed) {
        const std::string why = failed.message();
        std::error_code ignored;
        if (!earlier_.empty() && linked)
            std::filesystem::remove(earlier_, ignored);
        else if (!earlier_.empty())
            ReplaceName(earlier_, final_, ignored);
        earlier_.clear();
        throw EExportFailed("cannot write " + PrintableText(ShownName(final_)) + ": " + why);
    }
    committed_ = true;
    FlushFolder(final_.parent_path());
}

void TOutputFile::Undo() noexcept
{
    if (!committed_)
        return;
    std::error_code ignored;
    if (earlier_.empty())
        std::filesystem::remove(final_, ignored);
    else
        ReplaceName(std::exchange(earlier_, {}), final_, ignored);
    committed_ = false;
}

void WriteWholeFile(const TOutputFile& Out, std::string_view Bytes, const std::string& Shown)
{
    std::FILE* out = OpenFile(Out.TemporaryPath(), "wb");
    const bool written = out && std::fwrite(Bytes.data(), 1, Bytes.size(), out) == Bytes.size();
    const int writeError = errno;
    const bool closed = out && std::fclose(out) == 0;
    if (!written || !closed)
        throw EExportFailed("cannot write " + PrintableText(Shown) + ": " + std::strerror(written ? errno : writeError));
}
