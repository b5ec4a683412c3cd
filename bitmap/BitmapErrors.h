#pragma once
// The two ways loading an image fails. Their what() is the text the user
// sees, with the file's name as it can be shown.
#include "PrintableText.h"

#include <stdexcept>
#include <string>
#include <string_view>

class ECannotOpenFile : public std::runtime_error {
public:
    explicit ECannotOpenFile(const std::string& FileName)
        : std::runtime_error("Cannot open file " + PrintableText(FileName))
    {
    }
};

// Reason() says what exactly is wrong with the file, for tests and
// debugging. A BMP, or a file that is no image, shows the one fixed text; a
// PNG shows libpng's own words beside it, which say where the file breaks.
class EInvalidBitmap : public std::runtime_error {
public:
    explicit EInvalidBitmap(std::string Reason)
        : EInvalidBitmap("Bitmap image is not valid", std::move(Reason))
    {
    }
    // Reason as the PNG decoder gives it: "PNG: " and libpng's message.
    static EInvalidBitmap Png(std::string Reason)
    {
        const std::string_view words = std::string_view(Reason).substr(Reason.rfind("PNG: ", 0) == 0 ? 5 : 0);
        return EInvalidBitmap("PNG image is not valid: " + QuotedText(words), std::move(Reason));
    }
    const std::string& Reason() const { return reason_; }

private:
    EInvalidBitmap(const std::string& Message, std::string Reason)
        : std::runtime_error(Message)
        , reason_(std::move(Reason))
    {
    }
    std::string reason_;
};

// A file whose pixels, or what they take to read, the machine cannot hold:
// an allocation for it failed. Its what() names the file.
class EFileTooLargeToHold : public std::runtime_error {
public:
    explicit EFileTooLargeToHold(const std::string& FileName)
        : std::runtime_error(PrintableText(FileName) + ": the file is too large to hold in memory")
    {
    }
};
