#pragma once

// PredefinedAppStreamsMan: the built-in appearance forms (stamps and icons) of one document,
// built on demand over the document's resource cache. Until the annotation layer draws them,
// every built-in form is empty: asking for one gives null. The document owns it; the resource
// cache is borrowed.
#include <cstdint>
#include <memory>

namespace Zelk {

class Repository;
class XObject;

class PredefinedAppStreamsMan
{
public:
    explicit PredefinedAppStreamsMan(Repository* repository) : m_repository(repository) {}

    // The number of built-in stamps (indexes 0 to 17).
    static constexpr int32_t kStampCount = 18;

    // The form of a built-in stamp, or of the two icons; null while none is built.
    std::shared_ptr<XObject> BuildStampForm(int32_t) { return nullptr; }
    std::shared_ptr<XObject> BuildIconFormA() { return nullptr; }
    std::shared_ptr<XObject> BuildIconFormB() { return nullptr; }

    Repository* GetRepository() const { return m_repository; }

private:
    Repository* m_repository;
};

} // namespace Zelk
