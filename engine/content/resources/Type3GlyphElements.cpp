#include "engine/content/resources/Type3GlyphElements.h"

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/operators/Content_Stream.h"

namespace Zelk {

Type3GlyphElements::Type3GlyphElements(const PDFObject& content, PageRepository& resources, CPDF_File& file)
{
    OperatorList operators;
    // The content is the file's object; reading it may only drop the stream's decoded copy.
    CPDF_Content_Stream::Read(const_cast<PDFObject&>(content), file, operators);
    int32_t index = 0;
    m_elements.LoadContent(operators, resources, file, index);
}

void Type3GlyphElements::Draw(Canvas& canvas, const Matrix& fontMatrix)
{
    canvas.MatrixRef() = fontMatrix * canvas.GetMatrix();
    DrawContext context{&canvas};
    context.stop = canvas.GetStopFlag();
    m_elements.Draw(context);
}

Type3GlyphLoader EngineType3GlyphLoader()
{
    return [](const PDFObject& content, PageRepository& resources,
              CPDF_File& file) -> std::unique_ptr<Type3GlyphProcedure> {
        return std::make_unique<Type3GlyphElements>(content, resources, file);
    };
}

} // namespace Zelk
