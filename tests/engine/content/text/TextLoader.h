#pragma once

// For the text tests: the element tests' loader taught the text operators, so that runs and text
// objects are built from real content the way a content loader builds them (BT opens a text
// object with the clip list in force, each Tj, ', " and TJ string becomes a run through the run
// constructors, ET appends the object and, in a clipping render mode, adds its text clip to a
// fresh copy of the clip list). Type 3 glyph procedures are loaded by the same loader
// (UseTestGlyphLoader) and drawn as element trees under the font matrix.
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/PhraseClip.h"
#include "engine/content/operators/Content_Stream.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/text/TextObject.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/elements/ElementLoader.h"

namespace ZelkTest {

class TextLoader : public ElementLoader
{
public:
    using ElementLoader::ElementLoader;

    // The text state in force (for building runs by hand after loading).
    const Zelk::CText_Params& TextState() const { return m_textState; }

protected:
    void Step(const Zelk::PDFOperator& op, std::vector<Zelk::PageElementSequence*>& open) override
    {
        using namespace Zelk;
        switch (op.GetType()) {
        case EPOP_BT:
            m_textMatrix.SetIdentity();
            m_lineMatrix.SetIdentity();
            m_text = std::make_unique<TextObject>(m_state.clipList);
            m_text->SetClipping((m_textState.GetRenderingMode() & 4) != 0);
            return;
        case EPOP_ET:
            EndText(open);
            return;
        case EPOP_Tc:
            m_textState.SetCharacterSpacing(static_cast<const CPOP_Float_Base&>(op).GetValue());
            return;
        case EPOP_Tw:
            m_textState.SetWordSpacing(static_cast<const CPOP_Float_Base&>(op).GetValue());
            return;
        case EPOP_Tz:
            m_textState.SetHorizontalScaling(static_cast<const CPOP_Float_Base&>(op).GetValue());
            return;
        case EPOP_TL:
            m_textState.SetLeading(static_cast<const CPOP_Float_Base&>(op).GetValue());
            return;
        case EPOP_Ts:
            m_textState.SetRise(static_cast<const CPOP_Float_Base&>(op).GetValue());
            return;
        case EPOP_Tr:
            m_textState.SetRenderingMode(static_cast<const CPOP_Tr&>(op).GetMode());
            if (m_text && m_text->IsEmpty())
                m_text->SetClipping((m_textState.GetRenderingMode() & 4) != 0);
            return;
        case EPOP_Tf: {
            CZelk_Font font(op);
            auto resource =
                std::dynamic_pointer_cast<FontResource>(m_resources.GetResource(font.GetName(), ERK_Font));
            if (auto type3 = std::dynamic_pointer_cast<CFont_Resource_Type3>(resource))
                type3->BuildGlyphProcs(&m_resources, *m_resources.GetRepository()->GetFile());
            font.SetFont(std::move(resource));
            m_textState.SetFont(font);
            return;
        }
        case EPOP_Td:
        case EPOP_TD: {
            const auto& move = static_cast<const CPOP_Pair_Base&>(op);
            if (op.GetType() == EPOP_TD)
                m_textState.SetLeading(-move.GetY());
            NextLine(move.GetX(), move.GetY());
            return;
        }
        case EPOP_T_star:
            NextLine(0.0f, -m_textState.GetLeading());
            return;
        case EPOP_Tm: {
            const auto& v = static_cast<const CPOP_Tm&>(op).GetValues();
            m_lineMatrix.SetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
            m_textMatrix = m_lineMatrix;
            return;
        }
        case EPOP_double_quotes: {
            const auto& quote = static_cast<const CPOP_double_quotes&>(op);
            m_textState.SetWordSpacing(quote.GetWordSpacing());
            m_textState.SetCharacterSpacing(quote.GetCharacterSpacing());
            NextLine(0.0f, -m_textState.GetLeading());
            Show(op);
            return;
        }
        case EPOP_quote:
            NextLine(0.0f, -m_textState.GetLeading());
            Show(op);
            return;
        case EPOP_Tj:
            Show(op);
            return;
        case EPOP_TJ:
            if (!m_text)
                throw std::runtime_error("TJ outside BT");
            for (auto& run : CPhrase::GetPhrases(op, m_text.get(), m_textMatrix, m_textState, m_state))
                m_text->Add(std::move(run));
            return;
        case EPOP_d0:
        case EPOP_d1:
            return;
        default:
            ElementLoader::Step(op, open);
        }
    }

private:
    void NextLine(float tx, float ty)
    {
        m_lineMatrix.Translate(tx, ty, true);
        m_textMatrix = m_lineMatrix;
    }

    void Show(const Zelk::PDFOperator& op)
    {
        if (!m_text)
            throw std::runtime_error("text shown outside BT");
        m_text->Add(std::make_unique<Zelk::CPhrase>(m_state, m_text.get(), op, m_textMatrix, m_textState));
    }

    void EndText(std::vector<Zelk::PageElementSequence*>& open)
    {
        using namespace Zelk;
        if (!m_text)
            throw std::runtime_error("ET without BT");
        std::unique_ptr<TextObject> text = std::move(m_text);
        if (text->IsEmpty())
            return;
        if (text->IsClipping()) {
            auto list = ClipList::Copy(m_state.clipList.get());
            list->Add(std::make_shared<CPhrase_Clip_Object>(text.get()));
            m_state.clipList = std::move(list);
        }
        open.back()->Add(std::move(text));
    }

    Zelk::CText_Params m_textState;
    Zelk::Matrix m_textMatrix;
    Zelk::Matrix m_lineMatrix;
    std::unique_ptr<Zelk::TextObject> m_text;
};

// Called whenever a test glyph procedure draws (empty: nothing), so that a test can watch the
// glyphs drawn one by one.
inline std::function<void()>& GlyphDrawnHook()
{
    static std::function<void()> hook;
    return hook;
}

// A Type 3 glyph as an element tree drawn under the font matrix.
class TestGlyphProcedure : public Zelk::Type3GlyphProcedure
{
public:
    TestGlyphProcedure(const Zelk::PDFObject& content, Zelk::PageRepository& resources, Zelk::CPDF_File& file)
    {
        Zelk::OperatorList operators;
        if (content.GetType() == Zelk::EPOT_Stream)
            Zelk::CPDF_Content_Stream::ReadStream(
                file, const_cast<Zelk::PDFObjectStream&>(static_cast<const Zelk::PDFObjectStream&>(content)),
                operators);
        TextLoader(resources).Load(operators, m_glyph);
    }

    void Draw(Zelk::Canvas& canvas, const Zelk::Matrix& fontMatrix) override
    {
        Zelk::Matrix::Multiply(fontMatrix, canvas.MatrixRef(), canvas.MatrixRef());
        Zelk::DrawContext context{&canvas};
        context.stop = canvas.GetStopFlag();
        m_glyph.Draw(context);
        if (GlyphDrawnHook())
            GlyphDrawnHook()();
    }

private:
    Zelk::PageElementSequence m_glyph;
};

// Registers the test loader of glyph procedures (the content loader's stand-in) for the process.
inline void UseTestGlyphLoader()
{
    Zelk::RegisterType3GlyphLoader(
        [](const Zelk::PDFObject& content, Zelk::PageRepository& resources, Zelk::CPDF_File& file) {
            return std::make_unique<TestGlyphProcedure>(content, resources, file);
        });
}

} // namespace ZelkTest
