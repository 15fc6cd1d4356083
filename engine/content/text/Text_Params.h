#pragma once

// The text state of a run of text. CZelk_Font is the font of a text state, a value: the font's
// resource name in the resource dictionary in use (such as F1), its size, and the font resource,
// shared with the resource dictionary and the other text states that use it. CText_Params is the
// whole text state, also a value (each text run holds a copy), and writes itself back into a
// content stream as the text-state operators that differ from the state already in force.
#include <cstdint>
#include <memory>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

class FontResource;
class GraphicsStateStack;
class PageRepository;

class CZelk_Font
{
public:
    // No name, size 0, no font.
    CZelk_Font() = default;
    // The name and size of a Tf operation, no font resource yet (the content loader finds it by
    // the name). Any other operation raises COperation_Exception 58.
    explicit CZelk_Font(const PDFOperator& operation);
    // The name and the font, size 0.
    static CZelk_Font ConstructFromResource(const CAString& name, std::shared_ptr<FontResource> font)
    {
        CZelk_Font result;
        result.m_name = name;
        result.m_font = std::move(font);
        return result;
    }

    const CAString& GetName() const { return m_name; }
    float GetSize() const { return m_size; }
    const std::shared_ptr<FontResource>& GetFont() const { return m_font; }
    void SetName(const CAString& name) { m_name = name; }
    void SetSize(float size) { m_size = size; }
    // A new font is the font itself, no stand-in.
    void SetFont(std::shared_ptr<FontResource> font)
    {
        m_font = std::move(font);
        m_standsFor = CAString();
    }
    // The record's font draws in place of the font of the name, which could not be used: the
    // record is written back under that name, its entry kept as read, where the resources as
    // read have one.
    void StandFor(const CAString& name) { m_standsFor = name; }

    // Appends a Tf with the font's name in the resource dictionary being written (a font not yet
    // in it is entered under a new name, which this record then keeps) and the size. A record
    // without a font resource keeps its name: its Tf names the font as the content did. Errors of
    // the resource dictionary pass to the caller. A stand-in writes the name it stands for, when
    // the resources as read have that name.
    void WriteOperator(OperatorList& operators, PageRepository& resources);

    // Same name bytes, same size and the very same font resource.
    bool IsSameFont(const CZelk_Font& other) const
    {
        return m_size == other.m_size && m_name == other.m_name && m_font == other.m_font &&
               m_standsFor == other.m_standsFor;
    }

private:
    CAString m_name;
    float m_size = 0.0f;
    std::shared_ptr<FontResource> m_font;
    CAString m_standsFor;
};

class CText_Params
{
public:
    // The state at the start of a text object: Tc 0, Tw 0, Tz 100, TL 0, no font, Tr 0, Ts 0.
    CText_Params() = default;

    float GetCharacterSpacing() const { return m_characterSpacing; }
    float GetWordSpacing() const { return m_wordSpacing; }
    float GetHorizontalScaling() const { return m_horizontalScaling; }
    float GetLeading() const { return m_leading; }
    const CZelk_Font& GetFont() const { return m_font; }
    CZelk_Font& GetFont() { return m_font; }
    int32_t GetRenderingMode() const { return m_renderingMode; }
    float GetRise() const { return m_rise; }
    // Carried and copied with every text state; never written as an operator.
    bool GetFlag() const { return m_flag; }

    void SetCharacterSpacing(float value) { m_characterSpacing = value; }
    void SetWordSpacing(float value) { m_wordSpacing = value; }
    void SetHorizontalScaling(float percent) { m_horizontalScaling = percent; }
    void SetLeading(float value) { m_leading = value; }
    void SetFont(const CZelk_Font& font) { m_font = font; }
    void SetRenderingMode(int32_t mode) { m_renderingMode = mode; }
    void SetRise(float value) { m_rise = value; }
    void SetFlag(bool flag) { m_flag = flag; }

    // Appends to the operator list the text-state operators that bring the stream written so far
    // to newState, and records newState as the state in force. The state in force is the text
    // state of the stack's top entry, which is taken off; without one (an empty stack, or an entry
    // without a text state) every value that is not the default is written, Tf always (but for a
    // state that never had a font, such as one at a form's Do before any Tf). With one,
    // only what differs, compared exactly: Tf (size, name bytes or font resource), Tc, Tw, Tz,
    // TL, Tr, Ts, in that order. Then the taken entry's graphics state returns to the stack with
    // a copy of newState, whose font name is now the one the resource dictionary uses.
    static void WriteOperators(PageRepository& resources, CText_Params& newState, OperatorList& operators,
                               GraphicsStateStack& stack);

private:
    // Appends the operators of the values that differ from the previous state, or from the
    // defaults (with Tf always) when there is none.
    void AppendChanges(const CText_Params* previous, PageRepository& resources, OperatorList& operators);

    float m_characterSpacing = 0.0f;
    float m_wordSpacing = 0.0f;
    float m_horizontalScaling = 100.0f;
    float m_leading = 0.0f;
    CZelk_Font m_font;
    int32_t m_renderingMode = 0;
    float m_rise = 0.0f;
    bool m_flag = true;
};

} // namespace Zelk
