#include "app/commands/core/commands/TextCommands.h"

#include "app/commands/core/ActionControl.h"
#include "app/commands/core/CommandTable.h"

namespace Zelk::App {

void FontAttributesAction::ToggleChecked()
{
    m_checked = !m_checked;
    Notify(m_checked ? &ActionControl::Check : &ActionControl::Uncheck);
}

FontFaceAction::FontFaceAction()
{
    AddChildCommands(*this,
                     {2339, 2340, 2331, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 57603, 57643, 57644});
}

BoldAction::BoldAction()
{
    AddChildCommands(*this, {2331, 2340, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 57603, 57643, 57644});
}

ItalicizeAction::ItalicizeAction()
{
    AddChildCommands(*this, {2331, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 2339, 57603, 57643, 57644});
}

TextColorAction::TextColorAction()
{
    AddChildCommands(*this, {2331, 2339, 2340, 2333, 2334, 2332, 2336, 2337, 2338, 57603, 57643, 57644});
}

TextSizeAction::TextSizeAction()
{
    AddChildCommands(*this, {2331, 2333, 2334, 2335, 2336, 2337, 2338, 2339, 2340, 57603, 57643, 57644});
}

CopyTextAsTableAction::CopyTextAsTableAction()
{
    AddChildCommands(*this, {57637, 2450});
}

MergeTextBlocksAction::MergeTextBlocksAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

SplitTextBlockAction::SplitTextBlockAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

} // namespace Zelk::App
