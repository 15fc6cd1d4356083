#pragma once

// The image, resolution, clip, crop and text recognition commands. Each class is registered in the
// command table; its constructor names the commands that depend on it, which its Execute refreshes
// afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class InsertImageAction : public Action
{
public:
    InsertImageAction();
};

class CopyOriginalImageAction : public Action
{
public:
    CopyOriginalImageAction();
};

class CustomResolutionAction : public Action
{
public:
    CustomResolutionAction();
};

class PrintResolutionAction : public Action
{
public:
    PrintResolutionAction();
};

class OfficeResolutionAction : public Action
{
public:
    OfficeResolutionAction();
};

class WebResolutionAction : public Action
{
public:
    WebResolutionAction();
};

class ClippAction : public Action
{
public:
    ClippAction();
};

class CropAction : public Action
{
public:
    CropAction();
};

// Recognises the text of the selected image in the recognize dialog, when copying is allowed.
class RecognizeAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App
