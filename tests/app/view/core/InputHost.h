#pragma once

// The view's keys and right press over an edited document of the view tests (its application
// document, history, caret and header/footer manager).
#include "tests/app/view/core/EditedDocument.h"
#include "tests/support/view/ViewInputHost.h"

namespace ZelkTest {

class InputHost final : public ViewInputHost
{
public:
    InputHost(EditedDocument& edited, ClientSize client, float zoom = 100.0f)
        : ViewInputHost(edited.app, edited.document, edited.editing->GetCaret(), client, zoom)
    {
    }
};

} // namespace ZelkTest
