#include "TickReplay.h"

#include "TCanvas.h"

void TReplayStart::Capture(
    const TBitmap& Sprite, const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout)
{
    sprite_.Assign(Sprite);
    TakeFrame(FrameBuffer, Window, Layout);
    random_.reset();
    if (const TPcg32* generator = CurrentPcg32())
        random_ = *generator;
    captured_ = true;
}

void TReplayStart::TakeFrame(const TBitmap& FrameBuffer, const TBitmap& Window, const TPreviewLayout& Layout)
{
    frameBuffer_.Assign(FrameBuffer);
    TakeWindowArea(Window, Layout);
}

void TReplayStart::TakeWindowArea(const TBitmap& Window, const TPreviewLayout& Layout)
{
    if (windowArea_.Width() != frameBuffer_.Width() || windowArea_.Height() != frameBuffer_.Height())
        windowArea_.SetSize(frameBuffer_.Width(), frameBuffer_.Height());
    windowArea_.Canvas()->Draw(-Layout.FrameLeft, -Layout.FrameTop, &Window);
}

void TReplayStart::Restore(TBitmap& Sprite, TBitmap& FrameBuffer, TBitmap& WindowArea) const
{
    Sprite.Assign(sprite_);
    FrameBuffer.Assign(frameBuffer_);
    WindowArea.Assign(windowArea_);
    TPcg32* generator = CurrentPcg32();
    if (random_ && generator)
        *generator = *random_;
}
