#pragma once

// PredefinedAppStreamsMan: the built-in appearances of one document (BuiltInStreams.h) as form
// XObjects of the document: the 18 stamps and the two note icons, each built when first asked
// for and kept (a document without stamps or notes never builds them), and the signature emblem,
// built anew for every request so that each signature appearance can add to its own forms. Hands them out as
// elements that place the form (RasterImage, without a name). The document owns the manager and its resource
// cache outlives it; the elements are shared with the annotations that use them, and outlive the manager
// where they are in use.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/interactive/appearance/BuiltInStreams.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class RasterImage;
class Repository;
class XObjectForm;

class PredefinedAppStreamsMan
{
public:
    static constexpr int32_t kStampCount = kBuiltInStampCount;

    // Nothing built, no resource cache.
    PredefinedAppStreamsMan();
    virtual ~PredefinedAppStreamsMan();
    PredefinedAppStreamsMan(const PredefinedAppStreamsMan&) = delete;
    PredefinedAppStreamsMan& operator=(const PredefinedAppStreamsMan&) = delete;

    // Keeps the cache the forms are built over. Nothing is built yet: errors of decoding, reading
    // or loading a form's content pass to the caller that first asks for it.
    void Initialize(Repository& repository);
    Repository* GetRepository() const { return m_repository; }

    // The stamp's element; null for an index without a stamp or before Initialize. Any thread may
    // ask: a form is built outside every lock and the first one published is the one all get.
    std::shared_ptr<RasterImage> GetStampForm(int32_t index);
    // The note icons: A the down appearance of a note, B the normal one. Each is three nested
    // forms of the icon's box, the outer naming the inner by its resource name. Null before
    // Initialize.
    std::shared_ptr<RasterImage> GetIconFormA();
    std::shared_ptr<RasterImage> GetIconFormB();
    // The signature emblem built anew (three nested forms, the emblem 30 units up in the middle
    // one); each call gives forms of its own. Null before Initialize.
    std::shared_ptr<RasterImage> GetSignatureForm();

    // The table: compressed bytes, their count and the box of each built-in stream. A stamp
    // index outside 1 to 17 gives stamp 0's.
    static int32_t GetStampStreamLength(int32_t index);
    static const uint8_t* GetStampStreamData(int32_t index);
    static Rectangle GetStampStreamBBox(int32_t index);
    static int32_t GetIconAStreamLength();
    static const uint8_t* GetIconAStreamData();
    static Rectangle GetIconAStreamBBox();
    static int32_t GetIconBStreamLength();
    static const uint8_t* GetIconBStreamData();
    static Rectangle GetIconBStreamBBox();
    static int32_t GetSignatureStreamLength();
    static const uint8_t* GetSignatureStreamData();
    static Rectangle GetSignatureStreamBBox();

private:
    // A new form of the stream's box over the document's resources, its content the stream's.
    std::shared_ptr<XObjectForm> LoadStampContent(const BuiltInStream& stream);
    std::shared_ptr<RasterImage> BuildStampForm(int32_t index);
    // The form kept in slot, built by build first when the slot is empty.
    template <typename Build>
    std::shared_ptr<RasterImage> KeptOrBuilt(std::shared_ptr<RasterImage>& slot, Build build);
    // The stream's form placed in a form of the same box, itself placed in a third; the inner
    // placement raised by offsetY. The element places the outermost.
    std::shared_ptr<RasterImage> BuildNestedForms(const BuiltInStream& stream, float offsetY);

    Repository* m_repository = nullptr;
    // Guards the kept forms below; held only to look at or publish one, never while building.
    std::mutex m_keptLock;
    std::array<std::shared_ptr<RasterImage>, kStampCount> m_stamps;
    std::shared_ptr<RasterImage> m_iconB;
    std::shared_ptr<RasterImage> m_iconA;
};

} // namespace Zelk
