#include "engine/content/resources/Type3GlyphElements.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/ContentNesting.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

Type3GlyphElements::Type3GlyphElements(const PDFObject& content, PageRepository& resources, CPDF_File& file)
{
    // A glyph whose content cannot be decoded is empty, damaged operators are left out of it,
    // and one whose content fails to load keeps the elements loaded before the error: one broken
    // glyph must not stop the page that selects its font from loading.
    OperatorList operators;
    try {
        // The content is the file's object; reading it may only drop the stream's decoded copy.
        CPDF_Content_Stream::Read(const_cast<PDFObject&>(content), file, operators);
    } catch (const CZelk_Exception&) {
    }
    m_uncoloured = !operators.IsEmpty() && operators[0] && operators[0]->GetType() == EPOP_d1;
    try {
        int32_t index = 0;
        // A colour of its own per load, told apart by identity from every colour the content sets.
        GraphicsState initial(*resources.GetRepository());
        m_unsetFill = initial.fillColor;
        m_unsetStroke = initial.strokeColor;
        m_elements.LoadContent(std::move(operators), resources, file, index, &initial);
    } catch (const CZelk_Exception&) {
    }
}

void Type3GlyphElements::Draw(Canvas& canvas, const Matrix& fontMatrix, const DrawContext* outer)
{
    // A glyph that shows itself (through its font, another Type 3 font, a form or a pattern) is
    // not drawn at the inner level.
    const ContentNesting nesting(ContentNesting::Stage::Drawing, reinterpret_cast<uintptr_t>(this));
    if (!nesting.Entered())
        return;
    canvas.MatrixRef() = fontMatrix * canvas.GetMatrix();
    DrawContext context{&canvas};
    context.stop = canvas.GetStopFlag();
    // The glyph colour of the text that shows the glyph, or of a glyph this one is drawn inside;
    // a coloured glyph starts from the text's colours.
    if (outer) {
        context.glyphColor = outer->glyphColor;
        context.textFill = outer->textFill;
        context.textStroke = outer->textStroke;
        context.unsetFill = m_unsetFill.get();
        context.unsetStroke = m_unsetStroke.get();
    }
    m_elements.Draw(context);
}

Type3GlyphLoader EngineType3GlyphLoader()
{
    return [](const PDFObject& content, PageRepository& resources,
              CPDF_File& file) -> std::unique_ptr<Type3GlyphProcedure> {
        return std::make_unique<Type3GlyphElements>(content, resources, file);
    };
}

Type3ResourcesMaker EngineType3ResourcesMaker()
{
    return [](ResourceContext& context, PDFObject* value) {
        auto resources = std::make_shared<PageRepository>(&Repository::Of(context));
        resources->Load(value);
        return resources;
    };
}

} // namespace Zelk
