#include "Unit1.h"

#include "SpellTick.h"

#include <array>
#include <utility>

TForm1* Form1 = nullptr;
std::unique_ptr<TBitmap> FrameBuffer;
std::unique_ptr<TBitmap> Sprite;
std::unique_ptr<TBitmap> Tile;
PixelArray SpriteRows;
bool SpellChanged = false;
std::string CurrentSpell;

namespace {

constexpr const char* PlayerFile = "player.bmp";
constexpr const char* TileFile = "tile.bmp";

void HighlightSelectedSpell(TForm1& Form)
{
    const std::array<std::pair<TLabel*, const char*>, 5> spellLabels { {
        { Form.Label3, "Healing" },
        { Form.Label4, "Stone" },
        { Form.Label7, "HolyFire" },
        { Form.Label6, "Shield" },
        { Form.Label5, "Strength" },
    } };
    for (const auto& [label, name] : spellLabels)
        label->Font()->SetColor(CurrentSpell == name ? clRed : Form.Label2->Font()->Color());
}

void ReloadSpriteAfterSelection(TForm1& Form)
{
    if (!SpellChanged || !Sprite)
        return;
    Form.Timer1->SetEnabled(false);
    ReloadSprite(*Sprite, SpriteRows, PlayerFile);
    SpellChanged = false;
    Form.Timer1->SetEnabled(true);
}


} // namespace

void TForm1::FormCreate(TObject*)
{
    SpellChanged = false;
    Sprite = std::make_unique<TBitmap>();
    Sprite->LoadFromFile(PlayerFile);
    Sprite->SetTransparentColor(clWhite);
    Sprite->SetTransparent(true);
    Tile = std::make_unique<TBitmap>();
    Tile->LoadFromFile(TileFile);
    FrameBuffer = std::make_unique<TBitmap>();
    FrameBuffer->LoadFromFile(PlayerFile);
    FrameBuffer->SetTransparentColor(clWhite);
    FrameBuffer->SetTransparent(true);
    FillPixelArray(SpriteRows, *Sprite);
}

// One animation tick, in five phases. After a failed load at start-up some
// bitmaps are missing: the phases skip them (FrameBuffer is created last).
void TForm1::Button1Click(TObject*)
{
    HighlightSelectedSpell(*this);
    ReloadSpriteAfterSelection(*this);
    if (Sprite)
        ApplySpell(*Sprite, SpriteRows, CurrentSpell);
    if (FrameBuffer)
        ComposeAndDrawFrame(*FrameBuffer, *Tile, *Sprite, *Canvas());
}

// The floor: 6 columns of 5 tiles, column by column, 40 pixels apart.
void TForm1::Timer2Timer(TObject*)
{
    if (Tile)
        DrawFloor(*Canvas(), *Tile);
    Timer2->SetEnabled(false);
}

void TForm1::Label6Click(TObject*)
{
    CurrentSpell = "Shield";
    SpellChanged = true;
}

void TForm1::Label7Click(TObject*)
{
    CurrentSpell = "HolyFire";
    SpellChanged = true;
}

void TForm1::Label4Click(TObject*)
{
    CurrentSpell = "Stone";
    SpellChanged = true;
}

void TForm1::Label5Click(TObject*)
{
    CurrentSpell = "Strength";
    SpellChanged = true;
}

void TForm1::Label3Click(TObject*)
{
    CurrentSpell = "Healing";
    SpellChanged = true;
}
