#pragma once
// A file written under a temporary name in its own folder, which takes its
// real name only at Commit. A failed export therefore leaves nothing behind,
// and a file of the same name stays whole until the new one is complete;
// the new one takes its permissions, and is on the disk before it takes
// the name. What a run killed on the way left in the folder goes at the
// next run's first write there.
// Until the object is destroyed, Undo puts back what the name held before
// the commit, so that outputs that belong together take their names
// together or not at all.
#include "SystemFiles.h"

#include <filesystem>
#include <string_view>

class TOutputFile {
public:
    // Throws EExportFailed when the folder takes no new file, or when the
    // name is a folder's.
    explicit TOutputFile(std::filesystem::path Final);
    ~TOutputFile(); // removes the temporary file unless committed, and what Undo would have put back
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    const std::filesystem::path& FinalPath() const { return final_; }
    // Gives the written file its real name. Throws EExportFailed.
    void Commit();
    // After Commit: the earlier file of that name back in its place, or no
    // file there when there was none. Never throws.
    void Undo() noexcept;

private:
    std::filesystem::path final_, temporary_, earlier_;
    TInUse inUse_; // the temporary file, until it takes its name
    bool committed_ = false;
};

// Writes Bytes as the whole temporary file of Out. Throws EExportFailed,
// naming the file as the user gave it.
void WriteWholeFile(const TOutputFile& Out, std::string_view Bytes, const std::string& Shown);
