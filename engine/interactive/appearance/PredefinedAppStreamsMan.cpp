/*
 * Turns the engine's compiled-in appearance streams into form XObjects built over one document's
 * resource cache. Initialize has to come first: until then a request for a form gives null, while
 * the static accessors to the raw streams work without it. A stamp or icon request goes through
 * KeptOrBuilt, which looks in the slot, builds outside the lock and publishes the result; the
 * signature emblem bypasses the slots. Building starts in LoadStampContent, which decodes one
 * stream and loads it into a form. Stamps place that form directly, while the icons and the emblem
 * wrap it in two more.
 */
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"

#include <string>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The values run left, top, right, bottom, with the lower-left corner at the origin: a stream 120
// wide and 40 high gives (0, 40, 120, 0).
Rectangle BoxOf(const BuiltInStream& stream)
{
    return Rectangle::ConstructFromValues(0.0f, stream.height, stream.width, 0.0f);
}

} // namespace

PredefinedAppStreamsMan::PredefinedAppStreamsMan() = default;

PredefinedAppStreamsMan::~PredefinedAppStreamsMan() = default;

void PredefinedAppStreamsMan::Initialize(Repository& repository)
{
    m_repository = &repository;
}

// Two threads that both find the slot empty may both build; the second to publish finds the slot
// filled, drops its own form and returns the first one's, so callers share one element. When build
// throws, the slot stays empty and a later request builds again. m_repository is read without the
// lock, so Initialize has to be finished before other threads ask.
template <typename Build>
std::shared_ptr<RasterImage> PredefinedAppStreamsMan::KeptOrBuilt(std::shared_ptr<RasterImage>& slot,
                                                                  Build build)
{
    if (!m_repository)
        return nullptr;
    {
        std::lock_guard lock(m_keptLock);
        if (slot)
            return slot;
    }
    // Building reads through the document's file and caches: no lock of ours is held meanwhile,
    // so that a caller holding the document's lock cannot wait on one that waits for it.
    std::shared_ptr<RasterImage> built = build();
    std::lock_guard lock(m_keptLock);
    if (!slot)
        slot = std::move(built);
    return slot;
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::GetStampForm(int32_t index)
{
    // Checked here because BuiltInStamp answers an index out of range with stamp 0 and m_stamps
    // has no slot for one: 17 is the last index taken, -1 and 18 give null.
    if (index < 0 || index >= kStampCount)
        return nullptr;
    return KeptOrBuilt(m_stamps[static_cast<size_t>(index)], [&] { return BuildStampForm(index); });
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::GetIconFormA()
{
    return KeptOrBuilt(m_iconA, [&] { return BuildNestedForms(BuiltInNoteIconA(), 0.0f); });
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::GetIconFormB()
{
    return KeptOrBuilt(m_iconB, [&] { return BuildNestedForms(BuiltInNoteIconB(), 0.0f); });
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::GetSignatureForm()
{
    if (!m_repository)
        return nullptr;
    // The emblem sits 30 units up in the middle form, its upper part outside that form's box.
    return BuildNestedForms(BuiltInSignature(), 30.0f);
}

// Without a file the form still gets its box and resources, with an empty sequence as content.
// Resources and content are moved into the form last, because loading the operators still needs
// both.
std::shared_ptr<XObjectForm> PredefinedAppStreamsMan::LoadStampContent(const BuiltInStream& stream)
{
    auto form = std::make_shared<XObjectForm>();
    form->SetBox(BoxOf(stream));
    auto resources = std::make_shared<PageRepository>(m_repository);
    auto content = std::make_shared<PageElementSequence>();
    if (CPDF_File* file = m_repository->GetFile()) {
        // The bytes are the program's own, never encrypted: they are decoded, not decrypted.
        PDFObjectStream compressed(std::string(reinterpret_cast<const char*>(stream.data), stream.size),
                                   FilterType::FlateDecode);
        compressed.SetDataState(StreamDataState::Decrypted);
        OperatorList operators;
        CPDF_Content_Stream::ReadStream(*file, compressed, operators);
        int32_t index = 0;
        content->LoadContent(operators, *resources, *file, index);
    }
    form->SetResources(std::move(resources));
    form->SetContent(std::move(content));
    return form;
}

std::shared_ptr<RasterImage> PredefinedAppStreamsMan::BuildStampForm(int32_t index)
{
    std::shared_ptr<XObjectForm> form = LoadStampContent(BuiltInStamp(index));
    return std::make_shared<RasterImage>(CAString(), std::move(form), GraphicsState(*m_repository));
}

// The first pass places the stream's form in the middle form, raised by offsetY; the second places
// the middle form, unshifted, in the outer one. With an offset of 30, a point at height 10 of the
// emblem lies at height 40 in the middle form and in the outer one.
std::shared_ptr<RasterImage> PredefinedAppStreamsMan::BuildNestedForms(const BuiltInStream& stream,
                                                                       float offsetY)
{
    std::shared_ptr<XObjectForm> inner = LoadStampContent(stream);
    for (int32_t level = 0; level < 2; ++level) {
        auto outer = std::make_shared<XObjectForm>();
        outer->SetBox(BoxOf(stream));
        auto resources = std::make_shared<PageRepository>(m_repository);
        // Taken before inner is moved into the element below, which leaves inner null. The name
        // comes from the resources this same outer form receives, since a form's content looks its
        // names up in its own resources.
        const CAString name = resources->GetName(inner);
        GraphicsState state(*m_repository);
        if (level == 0)
            state.ctm.Translate(0.0f, offsetY, false);
        auto content = std::make_shared<PageElementSequence>();
        content->Add(std::make_unique<RasterImage>(name, std::move(inner), state));
        outer->SetResources(std::move(resources));
        outer->SetContent(std::move(content));
        inner = std::move(outer);
    }
    return std::make_shared<RasterImage>(CAString(), std::move(inner), GraphicsState(*m_repository));
}

// The compressed byte count, to be used with GetStampStreamData; the inflated size is
// contentLength. Index 18 is answered here with stamp 0's count, where GetStampForm gives null.
int32_t PredefinedAppStreamsMan::GetStampStreamLength(int32_t index)
{
    return static_cast<int32_t>(BuiltInStamp(index).size);
}

const uint8_t* PredefinedAppStreamsMan::GetStampStreamData(int32_t index)
{
    return BuiltInStamp(index).data;
}

Rectangle PredefinedAppStreamsMan::GetStampStreamBBox(int32_t index)
{
    return BoxOf(BuiltInStamp(index));
}

int32_t PredefinedAppStreamsMan::GetIconAStreamLength()
{
    return static_cast<int32_t>(BuiltInNoteIconA().size);
}

const uint8_t* PredefinedAppStreamsMan::GetIconAStreamData()
{
    return BuiltInNoteIconA().data;
}

Rectangle PredefinedAppStreamsMan::GetIconAStreamBBox()
{
    return BoxOf(BuiltInNoteIconA());
}

int32_t PredefinedAppStreamsMan::GetIconBStreamLength()
{
    return static_cast<int32_t>(BuiltInNoteIconB().size);
}

const uint8_t* PredefinedAppStreamsMan::GetIconBStreamData()
{
    return BuiltInNoteIconB().data;
}

Rectangle PredefinedAppStreamsMan::GetIconBStreamBBox()
{
    return BoxOf(BuiltInNoteIconB());
}

int32_t PredefinedAppStreamsMan::GetSignatureStreamLength()
{
    return static_cast<int32_t>(BuiltInSignature().size);
}

const uint8_t* PredefinedAppStreamsMan::GetSignatureStreamData()
{
    return BuiltInSignature().data;
}

Rectangle PredefinedAppStreamsMan::GetSignatureStreamBBox()
{
    return BoxOf(BuiltInSignature());
}

} // namespace Zelk
