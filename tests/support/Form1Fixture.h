#pragma once
// A TForm1 in a folder of its own, with the error reports collected instead
// of shown, ticks run by hand, and the window's pixels read back.
#include "BmpFile.h"
#include "Random.h"
#include "ReferenceModel.h"
#include "TApplication.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Form1Fixture : public testing::Test {
protected:
    void SetUp() override
    {
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
        Application->OnException = [this](TObject*, const std::string& Message) { Errors.push_back(Message); };
        previousRandom_ = SetRandomSource(&Random);
        CurrentSpell.clear();
        SpellChanged = false;
        Sprite.reset();
        Tile.reset();
        FrameBuffer.reset();
        SpriteFile = "player.bmp";
        TileFile = "tile.bmp";
        CharacterOptions = {};
        CharacterTag.clear();
        SpriteRows.clear();
        SpellsFile.clear();
        FitLayout = false;
        StartZoom = 1;
    }

    void TearDown() override
    {
        Form.reset();
        Form1 = nullptr;
        SetRandomSource(previousRandom_);
        Application->OnException = nullptr;
        std::filesystem::current_path(previousFolder_);
    }

    void CopySampleImages()
    {
        for (const char* name : { "player.bmp", "tile.bmp" })
            std::filesystem::copy_file(std::filesystem::path(KESTRIN_ASSETS_DIR) / name, name);
    }

    void WriteImage(const std::string& Name, const TRefImage& Image)
    {
        WriteFile(Name, Bmp24(Image.Width, Image.Height, Image.Pixels));
    }

    TRefImage LoadImage(const std::string& Name)
    {
        TBitmap bitmap;
        bitmap.LoadFromFile(Name);
        return RefFromBitmap(bitmap);
    }

    void Create()
    {
        Form = std::make_unique<TForm1>();
        Form1 = Form.get();
        Form->DoCreate();
    }

    // Ticks as Timer1 does, exceptions going to the application object.
    void Tick(int Count = 1)
    {
        for (int i = 0; i < Count; ++i)
            DispatchEvent(Form->Timer1->OnTimer, Form->Timer1);
    }

    TRefImage Client() const { return RefFromBitmap(Form->Surface()); }

    // The sprite frame's area of the window, Width x Height.
    TRefImage FrameArea(int Width = 32, int Height = 40) const
    {
        return RefCrop(Client(), Form->State.Layout.FrameLeft, Form->State.Layout.FrameTop, Width, Height);
    }

    std::vector<std::string> Errors;
    TPcg32 Random; // a fresh program generator for every test
    std::unique_ptr<TForm1> Form;

private:
    TTempDir folder_;
    std::filesystem::path previousFolder_;
    TRandomSource* previousRandom_ = nullptr;
};
