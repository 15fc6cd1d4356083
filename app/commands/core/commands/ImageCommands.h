#pragma once

// The image, resolution, clip, crop and text recognition commands. Each class is registered in the
// command table; its constructor names the commands that depend on it, which its Execute refreshes
// afterwards. They work on the active view's selected image (its graphic-object transformer) and
// its interaction mode.
#include <string_view>

#include "app/commands/core/Action.h"

namespace Zelk {
class Image;
}

namespace Zelk::App {

// The types the insert-image dialog offers, in the toolkit's filter form.
inline constexpr std::string_view kInsertImageFilter =
    "All images (*.bmp;*.jpg;*.jpeg;*.png;*.gif)|*.bmp;*.jpg;*.jpeg;*.png;*.gif|"
    "Bitmap image (*.bmp)|*.bmp|JPEG image (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF image (*.gif)|*.gif|"
    "PNG image (*.png)|*.png";

// The horizontal resolution of the picture in whole dots per inch, halves away from zero: what
// the resolution commands compare with their presets.
long ImageResolutionOf(const Zelk::Image& picture);

class InsertImageAction : public Action
{
public:
    InsertImageAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class CopyOriginalImageAction : public Action
{
public:
    CopyOriginalImageAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class CustomResolutionAction : public Action
{
public:
    CustomResolutionAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// The resolution presets: they only ever lower the selected image's resolution to their own, are
// checked while the image has exactly it and enabled while it has more.
class ResolutionPresetAction : public Action
{
public:
    explicit ResolutionPresetAction(int32_t dotsPerInch) : m_dotsPerInch(dotsPerInch) {}
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;

private:
    int32_t m_dotsPerInch;
};

class PrintResolutionAction : public ResolutionPresetAction
{
public:
    PrintResolutionAction();
};

class OfficeResolutionAction : public ResolutionPresetAction
{
public:
    OfficeResolutionAction();
};

class WebResolutionAction : public ResolutionPresetAction
{
public:
    WebResolutionAction();
};

class ClippAction : public Action
{
public:
    ClippAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class CropAction : public Action
{
public:
    CropAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// Recognises the text of the selected image in the recognize dialog, when copying is allowed.
class RecognizeAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App
