#pragma once

// What the commands and the start-up use of the interactive layer: the script host and the view's
// managers of annotations and form widgets (each belongs to its view).
#include <cstdint>

namespace Zelk::App {

class JsHost
{
public:
    virtual ~JsHost() = default;
    // Builds the shared script templates once at start-up.
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
};

class GUIAnnotationsManager
{
public:
    virtual ~GUIAnnotationsManager() = default;
    // Deletes the annotation on which the user last opened a context menu (undoably) when there is
    // one and the document is loaded; whether it did.
    virtual bool DeleteContextAnnotation() = 0;
    // Whether the user opened a context menu on an annotation of the kind that is still there:
    // the enabled rule of the entries that act on it.
    virtual bool HasContextAnnotation() const { return false; }
};

class GUITextAnnotationsManager : public GUIAnnotationsManager
{
};

class GUITextMarkupAnnotationsManager : public GUIAnnotationsManager
{
};

class GUIStampAnnotationsManager : public GUIAnnotationsManager
{
};

class GUIInkAnnotationsManager : public GUIAnnotationsManager
{
};

class GUILinkAnnotationManager : public GUIAnnotationsManager
{
public:
    // The link dialog for the context link; its page is flagged modified on OK. -1 without a
    // loaded document or context link, else 0.
    virtual int32_t EditContextLink() = 0;
};

class GUIWidgetAnnotationsManager
{
public:
    virtual ~GUIWidgetAnnotationsManager() = default;
    virtual bool IsFieldHighlightOn() const = 0;
    // Inverts the highlight flag, gives it to every widget of the view and repaints.
    virtual void ToggleFieldHighlight() = 0;
};

} // namespace Zelk::App
