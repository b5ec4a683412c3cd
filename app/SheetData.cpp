#include "SheetData.h"

#include "CommandLine.h"
#include "PrintableText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

QJsonObject Rect(int X, int Y, int W, int H) { return { { "x", X }, { "y", Y }, { "w", W }, { "h", H } }; }
QJsonObject Size(int W, int H) { return { { "w", W }, { "h", H } }; }

} // namespace

std::string SheetDataJson(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight)
{
    const TSpellbook spellbook(Options.FileSpells);
    const TSpellDefinition* spell = spellbook.Find(Options.Spell);
    const QString name = QString::fromStdString(spell ? spell->Caption : Options.Spell);
    const int w = FrameWidth * Options.Scale, h = FrameHeight * Options.Scale;
    const int columns = Options.Columns, rows = (Options.Ticks + columns - 1) / columns;
    QJsonArray frames;
    for (int i = 0; i < Options.Ticks; ++i)
        frames.append(QJsonObject { { "filename", name + " " + QString::number(i) },
            { "frame", Rect(i % columns * w, i / columns * h, w, h) }, { "rotated", false }, { "trimmed", false },
            { "spriteSourceSize", Rect(0, 0, w, h) }, { "sourceSize", Size(w, h) }, { "duration", 75 } });
    // The image as the data file's folder reaches it.
    const std::filesystem::path data = std::filesystem::absolute(Options.DataFile);
    const std::filesystem::path image
        = std::filesystem::absolute(Options.OutFile).lexically_normal().lexically_relative(data.parent_path().lexically_normal());
    const QJsonObject meta { { "app", "spell-frames" }, { "version", ProgramVersion },
        { "image", QString::fromStdString(image.string()) }, { "format", "RGB888" } /* the sheet is RGB, PNG colour type 2 */,
        { "size", Size(columns * w, rows * h) }, { "scale", QString::number(Options.Scale) },
        { "frameTags", QJsonArray { QJsonObject { { "name", name }, { "from", 0 }, { "to", Options.Ticks - 1 },
                                        { "direction", "forward" } } } } };
    return QJsonDocument(QJsonObject { { "frames", frames }, { "meta", meta } }).toJson().toStdString();
}

TSheetData::TSheetData(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight)
    : out_(Options.DataFile)
{
    const std::string json = SheetDataJson(Options, FrameWidth, FrameHeight);
    std::FILE* out = std::fopen(out_.TemporaryPath().c_str(), "wb");
    const bool written = out && std::fwrite(json.data(), 1, json.size(), out) == json.size();
    const int writeError = errno;
    const bool closed = out && std::fclose(out) == 0;
    if (!written || !closed)
        throw EExportFailed("cannot write " + PrintableText(Options.DataFile) + ": "
            + std::strerror(written ? errno : writeError));
}
