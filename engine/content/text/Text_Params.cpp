/*
 * Reads a font selection from a Tf operator and writes text state back as the operators that
 * changed. WriteOperators takes the top entry off the stack, has AppendChanges compare the new
 * state with the entry's text state, then pushes the new one in its place. The font writes its own
 * Tf, since its name may have to come from the resources.
 */
#include "engine/content/text/Text_Params.h"

#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

CZelk_Font::CZelk_Font(const PDFOperator& operation)
{
    // The kind must be checked before the static_cast below, which verifies nothing itself.
    if (operation.GetType() != EPOP_Tf)
        ThrowDecorated<COperation_Exception>(kErrorOperationKind, "CZelk_Font constructing");
    const auto& tf = static_cast<const CPOP_Tf&>(operation);
    m_name = tf.GetFontName();
    m_size = tf.GetSize();
}

void CZelk_Font::WriteOperator(OperatorList& operators, PageRepository& resources)
{
    // When the resources keep the name as read, that name is written and m_name stays unchanged.
    if (!m_standsFor.IsEmpty() && resources.KeepAsRead(m_standsFor, ERK_Font)) {
        operators.Add(std::make_unique<CPOP_Tf>(m_standsFor, m_size));
        return;
    }
    // A font the content named but the resources could not give keeps the name it was read
    // under, so the written stream still refers to what the source referred to.
    if (m_font) {
        CAString name = resources.GetName(m_font);
        if (!name.IsEmpty())
            m_name = std::move(name);
    }
    operators.Add(std::make_unique<CPOP_Tf>(m_name, m_size));
}

void CText_Params::AppendChanges(const CText_Params* previous, PageRepository& resources,
                                 OperatorList& operators)
{
    // Without a previous state the spacing, scaling and other values are compared with a
    // default-constructed state, so those at their defaults write nothing; a font is then written
    // regardless.
    const CText_Params defaults;
    const CText_Params& base = previous ? *previous : defaults;
    // A state that never had a font (the one at a form's Do before any Tf) selects none.
    const bool fontless = m_font.GetName().IsEmpty() && !m_font.GetFont();
    if (!fontless && (!previous || !m_font.IsSameFont(previous->m_font)))
        m_font.WriteOperator(operators, resources);
    // Returning to a default is a change too: after a spacing of 2, a new 0 is written.
    if (m_characterSpacing != base.m_characterSpacing)
        operators.Add(std::make_unique<CPOP_Tc>(m_characterSpacing));
    if (m_wordSpacing != base.m_wordSpacing)
        operators.Add(std::make_unique<CPOP_Tw>(m_wordSpacing));
    if (m_horizontalScaling != base.m_horizontalScaling)
        operators.Add(std::make_unique<CPOP_Tz>(m_horizontalScaling));
    if (m_leading != base.m_leading)
        operators.Add(std::make_unique<CPOP_TL>(m_leading));
    if (m_renderingMode != base.m_renderingMode)
        operators.Add(std::make_unique<CPOP_Tr>(m_renderingMode));
    if (m_rise != base.m_rise)
        operators.Add(std::make_unique<CPOP_Ts>(m_rise));
}

void CText_Params::WriteOperators(PageRepository& resources, CText_Params& newState, OperatorList& operators,
                                  GraphicsStateStack& stack)
{
    SavedGraphicsState entry;
    stack.Pop(entry);
    newState.AppendChanges(entry.textState.get(), resources, operators);
    // Pushed with the entry's own graphics state, so only the text state changes and the push
    // balances the pop.
    stack.Push(entry.state.get(), &newState);
}

} // namespace Zelk
