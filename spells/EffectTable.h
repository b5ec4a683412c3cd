#pragma once
// Every effect a spell step may name, as one table: its name in a spells
// file, where it runs, the settings it takes with their checks, and the
// function that runs it. A new effect is one entry here and one function.
//
// Build-up effects change the sprite itself, so that they accumulate from
// tick to tick: per-pixel ones (cycle, stir) run together in one pass over
// the pixels, each pixel taking the pass's steps in their order; whole-image
// ones (invert, grey) run on the whole sprite between such passes. Look
// effects change the copy of the sprite that the frame shows, afresh at
// every tick.
#include "GraphicFX.h"
#include "Random.h"
#include "ShaderText.h"
#include "Spellbook.h"
#include "TBitmap.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

enum class TEffectKind { PerPixel, WholeImage, Look };

// A value of a spells file under one key. Each check returns the value or
// fails at the value's place with a message that names the key.
class TSettingValue {
public:
    virtual ~TSettingValue() = default;
    virtual long long Integer(long long Min, long long Max) const = 0;
    virtual double Fraction() const = 0; // 0 to 1
    virtual TRgb Colour() const = 0; // "#rrggbb"
    virtual std::vector<TRgb> Colours(int Min, int Max) const = 0;
    virtual TAmount Amount() const = 0; // a fraction, or key frames of them
    // The position in Words of the value, a string, in any case.
    virtual int OneOf(std::initializer_list<std::string_view> Words) const = 0;
    virtual bool Boolean() const = 0;
    // Whole numbers from Min to Max, constant or key frames [[tick, n], ...].
    virtual TAmount Whole(long long Min, long long Max) const = 0;
    // Min to Max pairs of colours, their first colours all different.
    virtual std::vector<std::pair<TRgb, TRgb>> ColourPairs(int Min, int Max) const = 0;
    [[noreturn]] virtual void Fail(const std::string& What) const = 0;
};

struct TSettingKey {
    std::string_view Name;
    bool Needed;
    void (*Read)(const TSettingValue& Value, TSpellStep& Into);
};

// The pixel that a per-pixel step changes, and the rows it may read: this
// row (left of X already holding this tick's values) and the one below,
// untouched yet this tick.
struct TPixelAt {
    std::uint8_t* P;
    int X;
    const std::uint8_t* const* Sources;
    std::uint8_t RowLoss; // the row's number, modulo 256
};

// Random draws from the program's source: uniform in [0, N).
class TDraw {
public:
    TDraw()
        : generator_(CurrentPcg32())
    {
    }
    std::uint32_t operator()(std::uint32_t N) { return generator_ ? generator_->RandomInt(N) : std::uint32_t(RandomInt(int(N))); }

private:
    TPcg32* generator_;
};

// What look steps keep between ticks, so that a tick allocates nothing.
struct TLookScratch {
    std::vector<std::uint64_t> OutlineRows;
    TBitmap Source;
};

// An effect in a shader (SpellShader.h), in ShaderText.h's GLSL. Without
// a snippet the effect cannot be a shader.
struct TShaderSnippet {
    // A look step that changes each pixel by its own colour: the body of a
    // function of c (the pixel's colour before the step, white for
    // background), q, area and t that returns the pixel's colour. Such
    // steps compose as one function of the colour, whatever their number.
    std::string (*Pixel)(const TSpellStep& Step, TShaderText& Text) = nullptr;
    // A look step that reads the picture before it around the pixel: the
    // body of a function of q that reads that picture through before(p)
    // (white outside the frame), and returns before(q) where on (whether
    // the step runs at t) is false. It calls before() in as few places as
    // it can: a chain of such steps multiplies what each place costs.
    std::string (*Around)(const TSpellStep& Step, TShaderText& Text) = nullptr;
    // A look step that may hide the sprite: a bool expression of t.
    std::string (*Hides)(const TSpellStep& Step) = nullptr;
    // An Around step: how many texels of the picture before it a pixel
    // reads, at most.
    int (*Reads)(const TSpellStep& Step) = nullptr;
    // A look step: whether it looks the same at every tick it runs at
    // (none: it does).
    bool (*Steady)(const TSpellStep& Step) = nullptr;
    // A build-up step: statements that change c, which is not white, as n
    // runs of the step do (n > 0). Such steps commute with each other, but
    // for one that Settles: its first run leaves a colour that later runs
    // of it keep, and that the others change by their own closed forms.
    std::string_view Runs = {};
    bool Settles = false;
    // Without a snippet: why the effect cannot be a shader.
    std::string_view WhyNot = {};
    bool Exists() const { return Pixel || Around || !Runs.empty(); }
};

struct TEffectEntry {
    TEffect Effect;
    std::string_view Name;
    TEffectKind Kind;
    // Besides effect, from, until and every; read in this order.
    std::vector<TSettingKey> Keys;
    void (*PerPixel)(const TPixelAt& Pixel, const TSpellStep& Step, TDraw& Draw) = nullptr;
    void (*WholeImage)(TBitmap& Sprite, const PixelArray& Rows, const TSpellStep& Step) = nullptr;
    // Returns false where the step hides the sprite at tick T.
    bool (*Look)(TBitmap& Look, const TSpellStep& Step, int T, TLookScratch& Scratch) = nullptr;
    // A build-up step that draws nothing at random: the fewest runs that
    // leave every colour as Runs runs do (Runs > 0), so that a frame is
    // built up to any tick in a few passes. Its closed form is the shader's
    // (Shader.Runs, Shader.Settles), which the same tests hold to the runs
    // themselves. Without it, a frame's build-up depends on the others'.
    int (*FewestRuns)(int Runs) = nullptr;
    // A look step that draws past the art's edge: how far, in pixels (none: it stays within).
    int (*Reach)(const TSpellStep& Step) = nullptr;
    TShaderSnippet Shader = {};
};

const std::vector<TEffectEntry>& EffectTable();
const TEffectEntry& EntryOf(TEffect Effect);
// The entry whose name is Name in any case, or null.
const TEffectEntry* EffectNamed(std::string_view Name);
// "cycle, stir, ...", the names in the table's order.
std::string EffectNameList();

inline bool IsBuildUp(TEffect Effect) { return EntryOf(Effect).Kind != TEffectKind::Look; }

// How far past the art's edge a spell may draw: its steps' reaches
// together, since each step after another reaches from where it left off.
int SpellReach(const TSpellDefinition& Spell);

// The two per-pixel steps, for the loops that run the built-in spells' own
// shapes without going through the table. Cycle: new blue = old green, new
// green = old red, new red = old blue.
void CycleColours(std::uint8_t* P);
// The stir: the channel's byte of a neighbour drawn at random (this row or
// the next, one pixel left, at or right), less the row's number. The row is
// picked by index: a branch on a coin flip mispredicts.
template <class TDrawer>
void Stir(const TPixelAt& Pixel, int Channel, TDrawer& Draw)
{
    const std::uint32_t dy = Draw(2);
    const int dx = int(Draw(3)) - 1;
    Pixel.P[Channel] = std::uint8_t(Pixel.Sources[dy][3 * (Pixel.X + dx) + Channel] - Pixel.RowLoss);
}
