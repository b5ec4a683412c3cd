/*
 * Judges a name by its text alone, without touching the disk.
 */
#include "PageFiles.h"

bool PlainName(const std::string& Name)
{
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos
        && Name.find('\0') == std::string::npos;
}
