#pragma once

// WidgetAnnotation: the annotation of Subtype Widget, the on-page part of a form field. It adds to
// the annotation base the widget's own keys (H, MK with its icon fit, A, AA, BS, Parent), the
// weak link to the field it shows, the text attributes and default appearance string its text is
// drawn with, and the undo and redo stacks of the edits made inside it.
//
// Ownership: held by shared pointer by the page's annotation store and by its field; the field is
// pointed to weakly; the document and its catalog are borrowed and outlive the widget; colours,
// icons, action trees and the border style are shared with whoever edits them. A loaded widget is
// rewritten from a copy of its dictionary, so keys it does not model (P, StructParent, DA, Q, the
// field keys of a widget merged with its field) stay as they were.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/text/TextAttributes.h"
#include "engine/interactive/annotations/Annotation.h"
#include "engine/interactive/widgets/CommandInterface.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class BorderStyle;
class CPDF_Root;
class ColorSpace;
class CText_Params;
class PageElement;
class PageElementSequence;
class FormField;
class GraphicsState;
class PageRepository;
class PDFActionTree;
class RasterImage;
class XObjectForm;

// The trigger chains of a widget's AA, in the order they are read and written: E X D U Fo Bl PO
// PC PV PI.
struct WidgetAdditionalActions
{
    enum Trigger : int32_t
    {
        kEnter = 0,
        kExit,
        kDown,
        kUp,
        kFocus,
        kBlur,
        kPageOpen,
        kPageClose,
        kPageVisible,
        kPageInvisible,
        kTriggerCount,
    };
    static constexpr const char* kKeys[kTriggerCount] = {"E",  "X",  "D",  "U",  "Fo",
                                                         "Bl", "PO", "PC", "PV", "PI"};

    std::array<std::shared_ptr<PDFActionTree>, kTriggerCount> triggers;
};

class WidgetAnnotation : public Annotation, public virtual CommandInterface
{
public:
    // The icon kinds of GetIcon and SetIcon: MK I, RI, IX.
    enum IconKind : int32_t
    {
        kIconNormal = 0,
        kIconRollover = 1,
        kIconDown = 2,
    };

    // Highlight Invert, rotation 0, no colours, captions or icons, icon fit SW N, S P, A 0.5 0.5,
    // text position 0, empty action trees bound to the catalog, no border style, no field, empty
    // text attributes and default appearance, format pending.
    WidgetAnnotation(Document& document, CPDF_Root& catalog);
    ~WidgetAnnotation() override;

    // The common keys, then H, MK, A, AA and BS. False when the base refuses the dictionary or MK
    // is no dictionary (a reference is loaded first). An AA entry that is neither a dictionary nor
    // a reference raises CDocument_Exception 21 with an empty message. Values of an unexpected
    // type elsewhere keep their defaults. Leaves the widget unmodified.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // Writes the widget, modified or not, over its object or as a new one: the loaded dictionary's
    // keys with the common keys, Subtype Widget, H unless Invert, MK when it holds anything, A,
    // AA and BS written over them; Parent when the bound field is another object (the field is
    // marked modified and given an object when it has none). Appends the reference to the array
    // when one is given and returns a copy of it. The modified flag stays as it is.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* related) override;
    // The current appearance as the base draws it; then, when the widget is pressed (the down
    // mode) with highlight Invert and hidden widgets are not being shown, its Rect inverted on
    // the canvas.
    void Draw(Canvas& canvas, bool showHidden) override;
    // Frames the widget's Rect with a pen of width 0 (the thinnest the canvas draws): in BC, else
    // C, else black, all opaque; pressed with highlight Outline, in that colour's complement.
    void DrawOutline(Canvas& canvas);
    // Rebuilds the normal appearance for the widget's state. This one, for widgets no field kind
    // draws, puts the frame into the form stored under AS (a new one when there is none): over
    // what the form holds, replacing the frame an earlier call added.
    virtual void BuildAppearance();

    // Out becomes a new element (no resource name) placing a form of box [0 0 W H] (the Rect's
    // size) that holds the frame and nothing else. The existing element's form, when one is
    // given, is reused with new empty content and its resources kept; otherwise a new form gets
    // resources of its own whose names not found there are looked up in the form's DR.
    void CreateAppearanceForm(std::shared_ptr<RasterImage>& out,
                              const std::shared_ptr<RasterImage>& existing);
    // Appends the frame to the form's content: the background in BG and the border in BC (both,
    // either or, without colours, nothing at all), of the border style's width and style (or the
    // Border's width and dashes), the two shaded bands of the beveled and inset styles, the line
    // under an underlined widget.
    void DrawBackgroundAndBorder(const std::shared_ptr<XObjectForm>& form);

    // The field shown; null when unbound or when the field is gone.
    std::shared_ptr<FormField> GetField() const { return m_field.lock(); }
    // Binds the widget to the field (weakly); nothing else changes.
    void SetField(const std::shared_ptr<FormField>& field) { m_field = field; }
    // Where the widget lives in the file (the field tree and the store set it for new widgets).
    using Annotation::SetReference;
    // Sets or clears the modified flag and nothing else.
    using Annotation::SetModified;

    std::shared_ptr<PDFActionTree> GetAction() const { return m_action; }
    const WidgetAdditionalActions& GetAdditionalActions() const { return m_additionalActions; }

    // The appearance setters store the value, drop the appearance, rebuild it and mark the widget
    // modified; those that say so do nothing when the value is unchanged.
    int32_t GetHighlight() const { return m_highlight; }
    // Nothing when unchanged.
    void SetHighlight(int32_t mode);
    // MK R, the counterclockwise turn of what the widget shows, in degrees.
    int32_t GetRotation() const { return m_rotation; }
    // The box the built appearances draw in: the Rect's size, width and height swapped for R 90
    // and 270 (an R that is no multiple of 90 counts as 0).
    Extent AppearanceSize() const;
    // The matrix of a built appearance's form: turns that box by R so that it covers the Rect's
    // size from the origin.
    Matrix AppearanceMatrix() const;
    // From a built appearance's space to the page: AppearanceMatrix, then to the Rect.
    Matrix AppearanceToPage() const;
    std::shared_ptr<Color> GetBorderColor() const { return m_borderColor; }
    void SetBorderColor(std::shared_ptr<Color> color);
    std::shared_ptr<Color> GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(std::shared_ptr<Color> color);
    const CUString& GetCaption() const { return m_normalCaption; }
    const CUString& GetRolloverCaption() const { return m_rolloverCaption; }
    const CUString& GetDownCaption() const { return m_downCaption; }
    void SetCaption(const CUString& caption);
    // I for any kind other than the three.
    std::shared_ptr<XObjectForm> GetIcon(int32_t kind) const;
    // Ignores other kinds; nothing when the same form is already held.
    void SetIcon(int32_t kind, std::shared_ptr<XObjectForm> icon);
    // The IF SW and S character codes ('A', 'B', 'S', 'N'; 'A', 'P') and MK TP; the setters do
    // nothing when unchanged.
    int32_t GetIconScaleWhen() const { return m_scaleWhen; }
    void SetIconScaleWhen(int32_t when);
    int32_t GetIconScaleType() const { return m_scaleType; }
    void SetIconScaleType(int32_t type);
    float GetIconPositionX() const { return m_iconPosition[0]; }
    float GetIconPositionY() const { return m_iconPosition[1]; }
    bool GetFitBounds() const { return m_fitBounds; }
    int32_t GetTextPosition() const { return m_textPosition; }
    void SetTextPosition(int32_t position);
    // BS W when a border style is held, else the Border width.
    float GetBorderWidth() const override;
    // Without a border style the Border width takes the value; with one, W does unless the value
    // is negative. Rebuilds when the value differs from the width before.
    void SetBorderWidth(float width);
    // The border style's S; without one, dashed when the Border has dashes, else solid.
    int32_t GetBorderStyle() const;
    // Makes a border style (of the Border width) when none is held and sets its S; rebuilds when
    // the kind differs from the one before.
    void SetBorderStyle(int32_t kind);
    std::shared_ptr<BorderStyle> GetBorderStyleRecord() const { return m_borderStyle; }
    TextAttributes GetTextAttributes() const { return m_textAttributes; }
    // An empty record does nothing; another is stored, the appearance rebuilt and the widget
    // marked modified.
    void SetTextAttributes(const TextAttributes& attributes);
    const CAString& GetDefaultAppearance() const { return m_defaultAppearance; }
    bool IsFormatPending() const { return m_formatPending; }
    void SetFormatPending(bool pending) { m_formatPending = pending; }

    // Fills the graphics and text state from a DA string: DA followed by " BT (!)Tj ET" is read
    // with the form's resources (the form's DR when the form has none) and the first run of the
    // first text object is the source. A DA that paints something first is read past. Without a
    // run the list's ZelkListException is raised and both records stay as they were; errors of
    // reading the content pass on.
    void ParseDefaultAppearance(const CAString& da, GraphicsState& state, CText_Params& textState,
                                const std::shared_ptr<XObjectForm>& form);
    // Lets the text attributes override the two records (a font set by name or style is entered
    // in the form's resources in place of their fonts; a font of DR the resources lack is copied
    // in) and rewrites the default appearance string when anything was applied.
    void ApplyTextAttributes(GraphicsState& state, CText_Params& textState,
                             const std::shared_ptr<XObjectForm>& form);
    // The content operators that establish the two records from the defaults, naming colour
    // spaces and fonts in the form's resources.
    CAString WriteDefaultAppearance(const GraphicsState& state, const CText_Params& textState,
                                    const std::shared_ptr<XObjectForm>& form);

    // The field's flags through the widget; the field must be bound. The setters mark the field
    // (and its chain) and the widget modified.
    bool IsReadOnly() const;
    void SetReadOnly(bool on);
    bool IsRequired() const;
    void SetRequired(bool on);
    bool IsNoExport() const;
    void SetNoExport(bool on);

protected:
    CPDF_Root& GetCatalog() const { return m_catalog; }
    // The appearance becomes none and the widget modified.
    void DropAppearance();
    // Holds the border style as given, for a builder that sets it while it builds.
    void SetBorderStyleRecord(std::shared_ptr<BorderStyle> style) { m_borderStyle = std::move(style); }

private:
    void Rebuild();
    // The resources DA is read and written with: the form's, else the form's DR, else new empty
    // ones of the document (null without a repository).
    std::shared_ptr<PageRepository> ResourcesFor(const std::shared_ptr<XObjectForm>& form);
    std::shared_ptr<PageRepository> GetDefaultResources();
    // The DeviceGray space of the bands: the one of the field's form DR, else the document's own.
    std::shared_ptr<ColorSpace> GrayForBands() const;
    // New empty resources whose names not found there are looked up in the field's form DR.
    std::shared_ptr<PageRepository> ResourcesOfNewForm() const;
    // Takes the frame the base builder last added out of the content, when it is still there
    // whole; whether it was.
    bool RemoveBaseFrame(const std::shared_ptr<PageElementSequence>& content);
    // The form of the current appearance, for the base builder; made when the state has none.
    std::shared_ptr<XObjectForm> FormForState();
    bool FieldFlag(uint32_t flag) const;
    void SetFieldFlag(uint32_t flag, bool on);
    void LoadAppearanceCharacteristics(const PDFObjectDictionary& characteristics);
    void LoadIconFit(const PDFObject& value);
    std::unique_ptr<PDFObjectDictionary> SaveAppearanceCharacteristics();

    int32_t m_highlight = kHighlightInvert;
    int32_t m_rotation = 0;
    std::shared_ptr<Color> m_borderColor;
    std::shared_ptr<Color> m_backgroundColor;
    CUString m_normalCaption;
    CUString m_rolloverCaption;
    CUString m_downCaption;
    std::shared_ptr<XObjectForm> m_icons[3];
    int32_t m_scaleWhen = 'N';
    int32_t m_scaleType = 'P';
    float m_iconPosition[2] = {0.5f, 0.5f};
    bool m_fitBounds = false;
    int32_t m_textPosition = 0;
    std::shared_ptr<PDFActionTree> m_action;
    WidgetAdditionalActions m_additionalActions;
    std::shared_ptr<BorderStyle> m_borderStyle;
    std::weak_ptr<FormField> m_field;
    CPDF_Root& m_catalog;
    TextAttributes m_textAttributes;
    CAString m_defaultAppearance;
    bool m_formatPending = true;
    // The content the base builder last put a frame into and the elements of that frame, so that
    // the next call replaces the frame instead of stacking another (compared by identity only).
    std::weak_ptr<PageElementSequence> m_baseFrameContent;
    std::vector<const PageElement*> m_baseFrame;
};

} // namespace Zelk
