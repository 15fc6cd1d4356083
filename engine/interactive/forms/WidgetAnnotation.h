#pragma once

// WidgetAnnotation: what the field tree knows of a widget annotation until the widget classes
// come: the annotation's object in the file, its modified flag and, weakly, the field it shows.
// A field and the page's annotation store hold a widget together by shared pointer.
#include <memory>
#include <optional>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class FormField;

class WidgetAnnotation
{
public:
    // A new widget: no object yet.
    WidgetAnnotation() = default;
    // The widget of an annotation dictionary of the file.
    explicit WidgetAnnotation(const PDFObjectReference& reference) : m_reference(reference) {}
    virtual ~WidgetAnnotation() = default;

    // The annotation's object; null before the widget was first written.
    const PDFObjectReference* GetReference() const { return m_reference ? &*m_reference : nullptr; }
    void SetReference(const PDFObjectReference& reference) { m_reference = reference; }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    std::shared_ptr<FormField> GetField() const { return m_field.lock(); }
    void SetField(const std::shared_ptr<FormField>& field) { m_field = field; }

private:
    std::optional<PDFObjectReference> m_reference;
    bool m_modified = false;
    std::weak_ptr<FormField> m_field;
};

} // namespace Zelk
