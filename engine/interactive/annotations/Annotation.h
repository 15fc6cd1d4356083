#pragma once

// Annotation: the base of every annotation the engine keeps for a page (notes, text markup,
// links, popups, widgets, stamps, ink). It holds what all of them share: the rectangle and the
// matrix that maps the unit square onto it, the common keys (Rect, Contents, NM, M, F, C,
// Border, AS, AP), the appearances with the one selected for the current mode, and the drawing
// of that appearance. It reads those keys from an annotation dictionary and writes them into a
// new one; each subclass adds its own keys and writes the dictionary into the file.
//
// Ownership: annotations are held by shared pointer (the page's store, the GUI, undo actions);
// the document is borrowed and outlives them; appearance elements and colours are shared. A
// loaded annotation keeps a copy of its dictionary, so that a rewrite carries the keys the model
// does not (P, StructParent, OC, IC, ...) unchanged. Used by one thread at a time.
#include <cstdint>
#include <memory>

#include "engine/interactive/annotations/AppearanceDictionary.h"
#include "engine/interactive/annotations/BorderProps.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Canvas;
class Color;
class Document;
class PDFDate;
class PDFObject;
class PDFObjectArray;
class PDFObjectDictionary;
class PDFObjectReference;
class RasterImage;

class Annotation
{
public:
    // The type codes, fixed at construction.
    enum Type : int32_t
    {
        kText = 0,
        kTextMarkup = 1,
        kLink = 2,
        kPopup = 3,
        kWidget = 4,
        kStamp = 5,
        kInk = 6,
    };
    // The bits of F the engine tests.
    static constexpr int32_t kFlagHidden = 0x2;
    static constexpr int32_t kFlagNoView = 0x20;
    // The appearance modes.
    static constexpr int32_t kModeNormal = 0;
    static constexpr int32_t kModeRollover = 1;
    static constexpr int32_t kModeDown = 2;
    // The H codes of the annotations that show being pressed: links use None to Push, widgets
    // Toggle as well.
    enum HighlightMode : int32_t
    {
        kHighlightNone = 0,
        kHighlightInvert = 1,
        kHighlightOutline = 2,
        kHighlightPush = 3,
        kHighlightToggle = 4,
    };

    // An empty annotation: Rect all zero, no texts, no date, F 0, no appearances, a border of
    // width 1 without dashes, no colour, mode 0, neither modified nor deleted.
    Annotation(int32_t type, Document& document);
    virtual ~Annotation();
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

    // Reads the common keys of the dictionary; the reference (may be null) is where it lives in
    // the file. False, with nothing else read, when Rect is absent or no array (a reference
    // included). A Rect array of other than four numbers raises COperand_Exception 56; errors of
    // the object layer pass on. Keys of an unexpected type are ignored. Without M the date
    // becomes the time of loading. Leaves the annotation unmodified.
    virtual bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference);
    // A new dictionary, owned by the caller: the loaded dictionary's keys (none for a new
    // annotation) with the common keys written over them: Rect; Contents and NM as text strings
    // when not empty; M when there is a date; F when not 0; C when there is a colour; AS when not
    // empty; AP when it has an N entry (else the AP read, when that has one); Border as
    // [0 0 width] or [0 0 width [dashes]], in whole numbers truncated toward zero. A common key
    // that has nothing to write is removed.
    std::unique_ptr<PDFObjectDictionary> Save();
    // A loaded annotation without an appearance to draw gets the one other readers draw for it,
    // made from its own entries (GeneratedAppearance), as its current appearance: drawn, never
    // written (its appearance dictionary stays as read). Whether it has one now.
    bool UseGeneratedAppearance();
    // Writes the annotation's dictionary into the file when it has no reference yet (as a new
    // object) or is modified (over its object); appends its reference to the array when one is
    // given. The second argument is what the subclass relates the annotation to (the parent of a
    // popup, the annotation a markup replies to). Returns a copy of the reference where the
    // subclass says so.
    virtual std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                            const PDFObject* related) = 0;

    // The element of the current appearance (may be null).
    virtual std::shared_ptr<RasterImage> GetAppearanceStream() const { return m_appearance; }
    virtual int32_t GetAppearanceMode() const { return m_appearanceMode; }
    // Stores the mode and selects its appearance for AS: normal for 0; rollover for 1 and down
    // for 2, each falling back to normal; any other mode keeps the current appearance.
    virtual void SetAppearanceMode(int32_t mode);
    virtual float GetBorderWidth() const { return m_border->width; }
    // Stores the rectangle as given (not reordered), recomputes the matrix, marks modified.
    virtual void SetRect(const Rectangle& rect);
    // C becomes the DeviceRGB colour of a packed value: red in the low byte, then green, then
    // blue. Marks modified.
    virtual void SetColor(uint32_t colorRef);
    // Draws the current appearance fitted onto Rect: the form's box (after its own matrix) is
    // scaled and moved onto the rectangle. A hidden annotation drawn because showHidden is set is
    // drawn at half opacity. Nothing without an appearance, or when the box or the rectangle has
    // no area.
    virtual void Draw(Canvas& canvas, bool showHidden);

    int32_t GetType() const { return m_type; }
    bool IsDeleted() const { return m_deleted; }
    void SetDeleted(bool deleted) { m_deleted = deleted; }
    bool IsModified() const { return m_modified; }
    int32_t GetFlags() const { return m_flags; }
    // Marks modified only when the value changes.
    void SetFlags(int32_t flags);
    // Neither Hidden nor NoView is set.
    bool IsVisible() const { return (m_flags & (kFlagHidden | kFlagNoView)) == 0 && !m_offByOptionalContent; }
    // Whether its OC entry names optional content that the document's configuration hides.
    bool IsOffByOptionalContent() const { return m_offByOptionalContent; }
    // true clears Hidden and NoView, false sets Hidden; does not mark modified.
    void SetVisible(bool visible);
    const Rectangle& GetRect() const { return m_rect; }
    const Matrix& GetMatrix() const { return m_matrix; }
    const CUString& GetContents() const { return m_contents; }
    void SetContents(const CUString& contents);
    const CUString& GetName() const { return m_name; }
    void SetName(const CUString& name);
    CAString GetAppearanceState() const { return m_appearanceState; }
    // Does not mark modified and does not select another appearance: SetAppearanceMode does.
    void SetAppearanceState(const CAString& state) { m_appearanceState = state; }
    std::shared_ptr<Color> GetColor() const { return m_color; }
    std::shared_ptr<PDFDate> GetModificationDate() const { return m_modificationDate; }
    // Copies the date into the held one (made when none is held); marks modified.
    void SetModificationDate(const PDFDate& date);
    std::shared_ptr<BorderProps> GetBorder() const { return m_border; }
    AppearanceDictionary& GetAppearances() { return m_appearances; }
    const AppearanceDictionary& GetAppearances() const { return m_appearances; }
    // Where the dictionary lives in the file; null before the first save of a new annotation.
    const PDFObjectReference* GetReference() const { return m_reference.get(); }
    // Draws through Draw unless the annotation is hidden or not viewed and showHidden is false.
    void DrawIfVisible(Canvas& canvas, bool showHidden);

protected:
    Document& GetDocument() const { return m_document; }
    // The dictionary as loaded (null for a new annotation), for subclasses that read more keys.
    const PDFObjectDictionary* GetLoadedDictionary() const { return m_loaded.get(); }
    void SetModified(bool modified) { m_modified = modified; }
    void SetReference(const PDFObjectReference& reference);
    // Draws the current appearance where its element's matrix places it; a hidden annotation
    // drawn because showHidden is set at half opacity.
    void DrawPlacedAppearance(Canvas& canvas, bool showHidden);
    // Makes the element the current appearance whatever AS says (the built-in note icons).
    void SelectAppearance(std::shared_ptr<RasterImage> element) { m_appearance = std::move(element); }
    // Puts the dictionary into the file: over the object of the reference when there is one,
    // else as a new object whose reference becomes the annotation's.
    void WriteDictionary(std::unique_ptr<PDFObjectDictionary> dictionary);
    // Reads a Border value (a reference is loaded first) into a new BorderProps.
    void LoadBorder(const PDFObject& value);
    // The code of an H value, a name of the codes up to last; -1 for anything else (a string or a
    // reference included).
    static int32_t ReadHighlightMode(const PDFObject* value, int32_t last);
    // The H name of a code up to last; null for any other code.
    static const char* HighlightModeName(int32_t mode, int32_t last);

private:
    // The AP entry as read (a clone) when it is, or refers to, a dictionary with N; else null.
    std::unique_ptr<PDFObject> ReadAppearanceWithNormal() const;
    void UpdateMatrix();

    std::unique_ptr<PDFObjectReference> m_reference;
    Document& m_document;
    Matrix m_matrix;
    int32_t m_type;
    bool m_modified = false;
    bool m_deleted = false;
    Rectangle m_rect = Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    CUString m_contents;
    CUString m_name;
    std::shared_ptr<PDFDate> m_modificationDate;
    int32_t m_flags = 0;
    bool m_offByOptionalContent = false;
    AppearanceDictionary m_appearances;
    CAString m_appearanceState;
    std::shared_ptr<BorderProps> m_border = std::make_shared<BorderProps>();
    std::shared_ptr<Color> m_color;
    std::shared_ptr<RasterImage> m_appearance;
    int32_t m_appearanceMode = kModeNormal;
    std::unique_ptr<PDFObjectDictionary> m_loaded;
};

} // namespace Zelk
