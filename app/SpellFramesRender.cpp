/*
 * Plays the chosen spell on the character tick by tick and hands each enlarged RGB frame to a sink
 * that writes the output. RenderOutputs sets the order: the renderer loads the images first, its
 * loop length then settles the ticks, and only after that are the sink and the describing files
 * made, since they depend on the tick count. In each tick the character's bitmap is either
 * converted alone, with white as transparency, or composed over the floor into a client-area
 * bitmap from which the frame's rectangle is read back. Failures in loading become ERenderFailed
 * with a one-line message, while interruptions pass through unchanged.
 */
#include "SpellFramesRender.h"

#include "BitmapErrors.h"
#include "CharacterErrors.h"
#include "CharacterFile.h"
#include "CharacterMargin.h"
#include "CommandLine.h"
#include "FileBytes.h"
#include "Interruption.h"
#include "PrintableText.h"
#include "SheetData.h"
#include "SpriteFramesResource.h"
#include "SpellRun.h"
#include "SpellTick.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// The window's colour, as the form definition gives it.
constexpr TColor FormColour = clBtnFace;

// The specific handlers stand before the one for std::exception, which would otherwise take their
// errors and put the file's name in front of them.
void Load(TBitmap& Bitmap, const std::string& File)
{
    try {
        Bitmap.LoadFromFile(File);
    } catch (const EInterrupted&) {
        // Passed on as it is, because main ends an interrupted run differently from a failed one.
        throw;
    } catch (const ECannotOpenFile& error) {
        throw ERenderFailed(ToolMessage(error.what()));
    } catch (const EFileTooLargeToHold& error) {
        throw ERenderFailed(error.what());
    } catch (const std::exception& error) {
        throw ERenderFailed(PrintableText(File) + ": " + ToolMessage(error.what()));
    }
}

// What Read returns, a read of the sprite's files: its failure is the render's.
template <class TRead>
auto ReadingTheSprite(const TSpellFramesOptions& Options, TRead Read)
{
    // Does for the sprite what Load does for the tile, with the character's own errors added. The
    // work comes in as a callable, so reading, loading a tag and taking the checksum share one set
    // of messages.
    try {
        return Read();
    } catch (const EInterrupted&) {
        throw;
    } catch (const ECannotOpenFile& error) {
        throw ERenderFailed(ToolMessage(error.what()));
    } catch (const ECharacterFileError& error) {
        throw ERenderFailed(ToolMessage(error.what()));
    } catch (const EFileTooLargeToHold& error) {
        throw ERenderFailed(error.what());
    } catch (const std::bad_alloc&) {
        // Running out of memory here is reported as the sprite being too large. Left alone, it
        // would reach main as a general lack of memory for the render.
        throw ERenderFailed(EFileTooLargeToHold(Options.Sprite).what());
    } catch (const std::exception& error) {
        throw ERenderFailed(PrintableText(Options.Sprite) + ": " + ToolMessage(error.what()));
    }
}

// The character as the options ask for it: with --margin, room around its art.
TCharacter LoadCharacter(const TSpellFramesOptions& Options, TCharacterFiles& Files)
{
    return ReadingTheSprite(Options, [&] {
        // The files that were read are recorded through &Files, and Render later takes their
        // checksum again. The margin is added before any scaling, so --margin 2 at scale 4 shows
        // as 8 pixels.
        return WithMargin(
            ReadCharacter(Options.Sprite, { Options.FrameWidth, Options.FrameHeight, Options.FrameMs }, clWhite, &Files),
            Options.Margin);
    });
}

} // namespace

TSpellRenderer::TSpellRenderer(const TSpellFramesOptions& Options)
    : options_(Options)
{
    // As the window starts: the sprite (the frame its first tick shows) and
    // the frame buffer from the sprite's files, white transparent; the tile
    // opaque; the floor drawn once.
    tile_.SetMatte(FormColour); // a transparent pixel of a tile shows the form
    TCharacter character = LoadCharacter(Options, files_);
    if (!Options.Alone)
        Load(tile_, Options.Tile); // alone, the frames have no floor
    // Copied because the character is moved away on the next line, while the error message still
    // needs the tags' names.
    const std::vector<TFrameTag> tags = character.Tags;
    if (!ReadingTheSprite(Options, [&] { return character_.Load(std::move(character), Options.Tag); }))
        throw ERenderFailed(tags.empty() ? PrintableText(Options.Sprite) + " has no tags, so no tag \""
                + QuotedText(Options.Tag) + "\""
                                         : "no tag \"" + QuotedText(Options.Tag) + "\" in "
                + PrintableText(Options.Sprite) + "; its tags are " + QuotedText(TagNames(tags)));
    // The buffer takes its size from the first frame, and the window's layout below is measured
    // from it.
    frameBuffer_.Assign(character_.Loaded(character_.FrameAt(0)));
    frameBuffer_.SetTransparentColor(clWhite);
    frameBuffer_.SetTransparent(true);
    // Without a window the frame is simply the character's size. Returning here leaves layout_ and
    // client_ unset, so FrameArea must not be used in this mode.
    if (Options.Alone) {
        frameWidth_ = character_.Width();
        frameHeight_ = character_.Height();
        return;
    }
    // The window's layout: the spells file's names make it taller.
    const int fileSpells = int(Options.FileSpells.size());
    layout_ = Options.Fit ? FittedLayout(tile_.Width(), tile_.Height(), frameBuffer_.Width(), frameBuffer_.Height(), 0,
                                fileSpells)
                          : FixedLayout(fileSpells);
    // Checked before SetSize, so that a layout that is too large is refused before a bitmap of
    // that size is asked for.
    if (!FitsAWindow(layout_))
        throw ERenderFailed(TooLargeForAWindow(layout_));
    client_.SetSize(layout_.ClientWidth, layout_.ClientHeight, FormColour);
    DrawFloor(*client_.Canvas(), tile_, layout_);
    // Clips the frame to the client area. With FrameLeft 100 and a client 300 wide, a sprite 250
    // wide yields 200 columns; without this FrameArea would read past the row's end.
    frameWidth_ = std::min(frameBuffer_.Width(), layout_.ClientWidth - layout_.FrameLeft);
    frameHeight_ = std::min(frameBuffer_.Height(), layout_.ClientHeight - layout_.FrameTop);
}

void TSpellRenderer::Render(TFrameSink& Sink, const std::function<void(int)>& Progress)
{
    // The selection takes effect at the first tick, which restarts the
    // sprite from its files: files that changed since start-up are refused
    // rather than rendered half and half. Their bytes tell; the frames read
    // at start-up are the ones rendered.
    if (ReadingTheSprite(options_, [this] { return ChecksumOfFiles(files_); }) != files_.Checksum)
        throw ERenderFailed(PrintableText(options_.Sprite) + " changed while it was being read");
    const TSpellbook spellbook(options_.FileSpells);
    // Carries the spell's state from one tick to the next, so the ticks have to be played in order
    // from the first.
    TSpellRun run;
    character_.Start(run, spellbook.Find(options_.Spell));
    for (int tick = 1; tick <= options_.Ticks; ++tick) {
        ThrowIfInterrupted();
        // The loop counts from 1 for the progress report, while the character counts its ticks
        // from 0. The result may be null when a blink hides the character.
        const TBitmap* shown = character_.Tick(run, tick - 1);
        if (options_.Alone) {
            Sink.Add(Enlarged(Alone(shown), options_.Scale));
        } else {
            // Compose builds the picture in frameBuffer_, Show draws it into client_, and
            // FrameArea then reads it from there, so these three steps cannot change places.
            composer_.Compose(frameBuffer_, tile_, shown, layout_, FormColour);
            composer_.Show(frameBuffer_, *client_.Canvas(), layout_.FrameLeft, layout_.FrameTop, layout_);
            Sink.Add(Enlarged(FrameArea(), options_.Scale));
        }
        // An empty std::function throws when called, so the callback stays optional only through
        // this test.
        if (Progress)
            Progress(tick);
    }
}

std::vector<TFrameTag> TSpellRenderer::TagsOverTicks(int Ticks) const
{
    // When one tag is played, the whole output is that tag: 12 ticks give the range 0 to 11. The
    // direction is Forward because the ticks are already in playing order.
    if (const TFrameTag* tag = character_.Tag())
        return { { tag->Name, 0, Ticks - 1, TLoopDirection::Forward } };
    std::vector<TFrameTag> over;
    if (!character_.Animated())
        return over;
    // Each tag gets the first unbroken run of ticks that shows all of its frames. A tag with no
    // such run is left out, as can happen when a frame is shorter than a tick and falls between
    // two of them.
    for (const TFrameTag& tag : character_.Character().Tags) {
        const auto inTag = [&](int Tick) {
            const int frame = character_.FrameAt(Tick);
            return frame >= tag.From && frame <= tag.To;
        };
        for (int from = 0; from < Ticks; ++from) {
            if (!inTag(from))
                continue;
            int to = from;
            // One flag for each frame of the tag. For a tag of frames 2 to 4 and ticks showing 0,
            // 1, 2, 3, 4, 0, the run is ticks 2 to 4, all three flags are set, and the tag is
            // added.
            std::vector<bool> seen(std::size_t(tag.To - tag.From + 1));
            while (to < Ticks && inTag(to))
                seen[std::size_t(character_.FrameAt(to++) - tag.From)] = true;
            if (std::find(seen.begin(), seen.end(), false) == seen.end()) {
                over.push_back({ tag.Name, from, to - 1, TLoopDirection::Forward, tag.Repeat });
                break;
            }
            // The run was incomplete, and the tick at "to" is outside the tag or past the end, so
            // the loop's own increment may skip it.
            from = to;
        }
    }
    return over;
}

std::vector<TSlice> TSpellRenderer::SlicesOverTicks(int Ticks) const
{
    std::vector<TSlice> over;
    for (const TSlice& slice : character_.Character().Slices) {
        // Copied whole to keep the slice's other fields; only the keys are rebuilt, from frame
        // numbers to tick numbers.
        TSlice ticks = slice;
        ticks.Keys.clear();
        // The key in effect at a frame: the latest from it or before; none, hidden.
        const auto keyAt = [&](int Frame) {
            TSliceKey shown { .Frame = 0, .X = 0, .Y = 0, .Width = 0, .Height = 0, .Centre = {}, .Pivot = {} };
            // The last match wins, which is the latest key only if the keys are in frame order.
            // With no match the zero-sized key stays, which hides the slice.
            for (const TSliceKey& key : slice.Keys)
                if (key.Frame <= Frame)
                    shown = key;
            return shown;
        };
        // Leaves out Frame, which differs at every tick and would make each key look new.
        const auto same = [](const TSliceKey& A, const TSliceKey& B) {
            return A.X == B.X && A.Y == B.Y && A.Width == B.Width && A.Height == B.Height && A.Centre == B.Centre
                && A.Pivot == B.Pivot;
        };
        for (int tick = 0; tick < Ticks; ++tick) {
            TSliceKey key = keyAt(character_.Animated() ? character_.FrameAt(tick) : 0);
            key.Frame = tick;
            // A key is stored only when something changes. If frame 0 fills ticks 0 and 1 and
            // frame 1 has a new key, the result has keys at ticks 0 and 2.
            if (ticks.Keys.empty() || !same(ticks.Keys.back(), key))
                ticks.Keys.push_back(key);
        }
        over.push_back(std::move(ticks));
    }
    return over;
}

TRgbFrame TSpellRenderer::Alone(const TBitmap* Shown) const
{
    const std::size_t pixels = std::size_t(frameWidth_) * frameHeight_;
    // Starts as white with alpha 0, so returning early for a hidden character gives a fully
    // transparent frame.
    TRgbFrame frame { frameWidth_, frameHeight_, std::vector<std::uint8_t>(pixels * 3, 255),
        std::vector<std::uint8_t>(pixels, 0) };
    if (!Shown)
        return frame; // a blink hides the character
    for (int y = 0; y < frameHeight_; ++y) {
        const std::uint8_t* src = Shown->ScanLine(y);
        std::uint8_t* rgb = frame.Rgb.data() + std::size_t(y) * frameWidth_ * 3;
        std::uint8_t* alpha = frame.Alpha.data() + std::size_t(y) * frameWidth_;
        for (int x = 0; x < frameWidth_; ++x) {
            // The bitmap's rows hold blue, green, red, and the frame wants red first.
            const std::uint8_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
            rgb[3 * x] = r;
            rgb[3 * x + 1] = g;
            rgb[3 * x + 2] = b;
            // Only exact white is background: 255, 255, 255 gets alpha 0, while 254, 255, 255
            // stays opaque.
            alpha[x] = r == 255 && g == 255 && b == 255 ? 0 : 255;
        }
    }
    return frame;
}

TRgbFrame TSpellRenderer::FrameArea() const
{
    // Alpha is left empty, since a frame taken from the window has no transparent pixels.
    TRgbFrame frame { frameWidth_, frameHeight_, std::vector<std::uint8_t>(std::size_t(frameWidth_) * frameHeight_ * 3), {} };
    for (int y = 0; y < frameHeight_; ++y) {
        // Three bytes a pixel, hence the offset of 3 * FrameLeft. The constructor's clipping keeps
        // both this offset and the row inside client_.
        const std::uint8_t* src = client_.ScanLine(layout_.FrameTop + y) + 3 * layout_.FrameLeft;
        std::uint8_t* dst = frame.Rgb.data() + std::size_t(y) * frameWidth_ * 3;
        for (int x = 0; x < frameWidth_; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return frame;
}

std::unique_ptr<TFrameSink> MakeSinkFor(const TSpellFramesOptions& Options, int FrameWidth, int FrameHeight)
{
    // The folder is tested first because OutFile is empty in that case. The size check below is
    // for single-file outputs and is not reached.
    if (!Options.FramesFolder.empty())
        return MakeFramesFolderSink(FilePath(Options.FramesFolder), Options.Ticks);
    const TOutputFormat format = OutputFormatOf(FilePath(Options.OutFile)).value_or(TOutputFormat::PngSheet);
    // Takes the scaled sides and runs before the first tick is drawn, so an output that is too
    // large does not cost a whole render.
    CheckOutputSize(format, FrameWidth * Options.Scale, FrameHeight * Options.Scale, Options.Ticks, Options.Columns);
    switch (format) {
    case TOutputFormat::Gif:
        return MakeGifSink(FilePath(Options.OutFile), Options.Looping);
    case TOutputFormat::Webp:
        return MakeWebpSink(FilePath(Options.OutFile), Options.Looping);
    case TOutputFormat::PngSheet:
        break;
    }
    return MakeSheetSink(FilePath(Options.OutFile), SheetLayoutOf(Options, FrameWidth, FrameHeight), Options.Alone);
}

std::string RenderOutputs(TSpellFramesOptions& Options, const TRenderReport& Report)
{
    // Comes before SettleTicks because the loop's length is known only once the character has been
    // read.
    TSpellRenderer renderer(Options);
    std::string error;
    if (!SettleTicks(Options, renderer.LoopMs(), error))
        throw ERenderFailed(error);
    for (const std::string& line : renderer.Notes())
        if (Report.Note)
            Report.Note(line);
    if (Report.Started)
        Report.Started(Options.Ticks);
    // Made after SettleTicks, because the sink is given Ticks and Columns as they stand at this
    // point.
    const auto sink = MakeSinkFor(Options, renderer.FrameWidth(), renderer.FrameHeight());
    const TSheetFrames frames { renderer.FrameWidth(), renderer.FrameHeight(), renderer.TagsOverTicks(Options.Ticks),
        renderer.SlicesOverTicks(Options.Ticks) };
    std::optional<TSheetData> data;
    if (!Options.DataFile.empty())
        data.emplace(Options, frames);
    std::optional<TSpriteFramesResource> spriteFrames;
    if (!Options.SpriteFramesFile.empty())
        spriteFrames.emplace(Options, frames);
    renderer.Render(*sink, [&](int Done) {
        if (Report.Progress)
            Report.Progress(Done);
    });
    // The sheet first, then what describes it: none stands without the sheet.
    sink->Finish();
    // If either file fails to commit, the data file and the sheet are both undone and the error
    // goes on to main, so a failed run does not leave a sheet without its description.
    try {
        if (data)
            data->Commit();
        if (spriteFrames)
            spriteFrames->Commit();
    } catch (...) {
        if (data)
            data->Undo();
        sink->Undo();
        throw;
    }
    return sink->Note();
}
