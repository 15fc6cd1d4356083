/*
 * Carries out the entries of a signature widget's context menu, each as one call that runs to its
 * end and keeps no state between calls. SignedValidatorOf is the gate for the entries that read a
 * signature: a null from it becomes the NotSigned fault. WriteSignedVersion makes the signed
 * revision a file, which CompareWithSignedVersion opens as a second document and sets against the
 * current one; DescribeChanges then only turns that result into text. Deleting takes another way:
 * it checks with IsPresentIn that the widget is still on its page, then runs a FieldPresenceAction
 * and hands it to the history.
 */
#include "app/view/core/SignatureMenuCommands.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

#include "app/commands/core/services/PDFDocument.h"
#include "app/operations/core/SignatureStatusModel.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "app/view/core/FieldPresenceAction.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

namespace {

namespace fs = std::filesystem;

// UI texts of the menu's messages.
constexpr uint32_t kNotSignedText = 60450;
constexpr uint32_t kUnreadableText = 60451;
constexpr uint32_t kCannotWriteText = 60452;
constexpr uint32_t kCannotOpenText = 60453;
constexpr uint32_t kPageCountText = 60454;
constexpr uint32_t kResizedPagesText = 60455;
constexpr uint32_t kAnnotatedPagesText = 60456;
constexpr uint32_t kChangedFieldsText = 60457;
constexpr uint32_t kUnsavedEditsText = 60458;
constexpr uint32_t kNoDifferenceText = 60459;
// The status texts of the signature properties.
constexpr uint32_t kAlteredText = 5946;
constexpr uint32_t kNotAlteredText = 5947;
constexpr uint32_t kSignedByCaption = 5950;
constexpr uint32_t kDateCaption = 5951;
constexpr uint32_t kReasonCaption = 5952;
constexpr uint32_t kLocationCaption = 4902;
// A list of names or pages names this many and then "...".
constexpr size_t kListedAtMost = 10;

// Null both for a widget without a field and for one whose field is of another kind, since the
// cast of a null pointer is null too.
std::shared_ptr<SignatureFormField> SignatureFieldOf(const SignatureWidgetAnnotation& widget)
{
    return std::dynamic_pointer_cast<SignatureFormField>(widget.GetField());
}

// The rectangle is taken by value so that its corners can be put in order without touching the
// widget's own. Without that, a rectangle stored as x1 = 50, x2 = 10 would hold no point at all.
bool RectHolds(Rectangle rect, const Point& point)
{
    rect.Normalize();
    return point.x >= rect.x1 && point.x <= rect.x2 && point.y >= rect.y1 && point.y <= rect.y2;
}

// "Caption value", the value "Unknown" when empty.
std::u16string ValueLine(uint32_t caption, const std::u16string& value)
{
    return App::LoadLocalizedString(caption) + u" " +
           (value.empty() ? App::LoadLocalizedString(App::SignatureStatusModel::kUnknownText) : value);
}

// When the document was signed, as the widget shows it: the signature's M, else the signed time.
std::u16string SigningTimeOf(SignatureValidator& validator, const SignatureFormField& field)
{
    const SignatureData data = field.GetSignatureData();
    if (!data.GetM().IsEmpty())
        return SignatureWidgetAnnotation::FormatSigningTime(data.GetM()).Str();
    // Only a signature without an M entry gets here. With no time from the validator either, the
    // empty result makes ValueLine show "Unknown".
    const std::optional<std::time_t> time = validator.GetSigningTime();
    if (!time)
        return {};
    std::tm local{};
    localtime_r(&*time, &local);
    // The format gives 16 characters for a four-digit year, as in "2024.03.09 14:05", so 32 leaves
    // room for the ending zero. The time is in the time zone of the machine, not of the signer.
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M", &local);
    return CUString::FromUtf8(text).Str();
}

// A list for a message: the items joined by ", ", cut after kListedAtMost.
template <class Item, class Show> std::u16string Listed(const std::vector<Item>& items, Show show)
{
    // Ten items are listed in full; with eleven, the first ten are followed by ", ...". An empty
    // list gives an empty text, so callers test for that before they build a line around it.
    std::u16string text;
    for (size_t i = 0; i < items.size() && i < kListedAtMost; ++i)
        text += (i ? u", " : u"") + show(items[i]);
    if (items.size() > kListedAtMost)
        text += u", ...";
    return text;
}

// The kind and place of each annotation of the page that is shown, in a fixed order.
using AnnotationMark = std::tuple<int32_t, long, long, long, long>;

// Two pages are compared by these marks, so what is left out here goes unnoticed there: an
// annotation whose text or colour alone changed has the same mark. Coordinates are rounded to
// whole units, so that 100.2 and 100.4 count as the same place.
std::vector<AnnotationMark> AnnotationMarks(BasePage& page)
{
    std::vector<AnnotationMark> marks;
    const auto add = [&marks](const Annotation& annotation) {
        if (annotation.IsDeleted())
            return;
        Rectangle r = annotation.GetRect();
        r.Normalize();
        marks.emplace_back(annotation.GetType(), std::lround(r.x1), std::lround(r.y1), std::lround(r.x2),
                           std::lround(r.y2));
    };
    AnnotationsManager& store = page.GetAnnotationsManager();
    for (const auto& markup : store.GetMarkupAnnotations())
        add(*markup);
    for (const auto& link : store.GetLinkAnnotations())
        add(*link);
    for (const auto& widget : store.GetWidgetAnnotations())
        add(*widget);
    // Sorting makes the order of the annotations in the stores irrelevant. Equal marks are kept,
    // so a second annotation of the same kind at the same place still makes the lists differ.
    std::sort(marks.begin(), marks.end());
    return marks;
}

// The fields without kids, by full name as shown: their values (a signature field: whether signed).
void CollectFieldValues(const FormField& field, std::map<std::u16string, std::u16string>& values)
{
    // Only the ends of the field tree get an entry; a field with kids is passed through, and a
    // value set on it directly is not recorded. Two ends with the same full name share one entry,
    // the later one's value.
    if (!field.GetKids().empty()) {
        for (const auto& kid : field.GetKids())
            CollectFieldValues(*kid, values);
        return;
    }
    if (field.GetKind() == FormField::kSignature) {
        const auto* signature = dynamic_cast<const SignatureFormField*>(&field);
        // The word is a mark for the comparison and is never shown, as only names reach the
        // message. A field signed in both versions therefore counts as unchanged, whoever signed
        // it.
        values[field.GetDisplayName().Str()] = signature && signature->IsSigned() ? u"signed" : u"";
        return;
    }
    values[field.GetDisplayName().Str()] = field.GetValue().Str();
}

// A document without a form gives an empty map, so that in the comparison all fields of the other
// version count as added or removed.
std::map<std::u16string, std::u16string> FieldValues(Document& document)
{
    std::map<std::u16string, std::u16string> values;
    if (AcroForm* form = document.GetAcroForm())
        for (const auto& root : form->GetRootFields())
            CollectFieldValues(*root, values);
    return values;
}

// Removes the file when it goes out of scope.
struct RemovedFile
{
    // The overload with an error code is used because a destructor must not throw; a file that is
    // already gone or cannot be removed is passed over.
    ~RemovedFile()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    fs::path path;
};

} // namespace

std::shared_ptr<SignatureWidgetAnnotation> FindSignatureWidget(BasePage& page, const Point& point)
{
    const auto& widgets = page.GetAnnotationsManager().GetWidgetAnnotations();
    // The walk goes from the end of the store, so where two signature widgets overlap, the one
    // stored later is taken. Widgets of other fields fail the cast and are skipped, even when they
    // lie over the signature.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        auto signature = std::dynamic_pointer_cast<SignatureWidgetAnnotation>(*it);
        if (signature && signature->IsVisible() && !signature->IsDeleted() &&
            RectHolds(signature->GetRect(), point))
            return signature;
    }
    return nullptr;
}

bool ContextSignature::IsPresentIn(Document& document) const
{
    // The order matters: the widget is tested before it is used, and the index is held against the
    // present page count before the page is asked for, as pages may have been removed since the
    // menu opened.
    if (!widget || widget->IsDeleted() || !widget->GetField() || pageIndex < 0 ||
        pageIndex >= document.GetPageCount())
        return false;
    Page* page = document.GetPage(pageIndex);
    if (!page)
        return false;
    const auto& widgets = page->GetAnnotationsManager().GetWidgetAnnotations();
    // Compares the pointers, not the contents: a new widget with the same field and rectangle does
    // not count as the one the menu was opened on.
    return std::find(widgets.begin(), widgets.end(), widget) != widgets.end();
}

uint32_t FaultTextId(SignatureFault fault)
{
    // There is no default label, so a compiler can warn when a new fault is added without a text.
    // The return after the switch serves values outside the enumeration.
    switch (fault) {
    case SignatureFault::None:
        return 0;
    case SignatureFault::NotSigned:
        return kNotSignedText;
    case SignatureFault::Unreadable:
        return kUnreadableText;
    case SignatureFault::CannotWrite:
        return kCannotWriteText;
    case SignatureFault::CannotOpen:
        return kCannotOpenText;
    }
    return 0;
}

SignatureValidator* SignedValidatorOf(const SignatureWidgetAnnotation& widget)
{
    const std::shared_ptr<SignatureFormField> field = SignatureFieldOf(widget);
    return field && field->IsSigned() ? field->GetSignatureValidator() : nullptr;
}

SignatureStatusText DescribeSignatureStatus(const SignatureWidgetAnnotation& widget)
{
    SignatureStatusText result;
    SignatureValidator* validator = SignedValidatorOf(widget);
    if (!validator) {
        result.fault = SignatureFault::NotSigned;
        return result;
    }
    // Refresh runs here on each call, and the status, the signer and the reason below all come
    // from this one result, so they agree with each other.
    const App::SignatureStatusView view = App::SignatureStatusModel(validator).Refresh();
    result.status = view.status;
    const bool invalid = view.status == SignatureValidator::kInvalid;
    // An invalid signature's other two lines only say "Unknown".
    for (int i = 0; i < (invalid ? 1 : 3); ++i)
        result.text += (i ? u"\n" : u"") + App::LoadLocalizedString(view.lines[i]);
    // Together with the line break that starts the next part, this makes the empty line between
    // status and details.
    result.text += u"\n";
    const std::shared_ptr<SignatureFormField> field = SignatureFieldOf(widget);
    // The field cannot be null here, as the validator was reached through it. For an invalid
    // signature the time and place are not even read: the empty strings come out as "Unknown" in
    // ValueLine, so unverified values are not shown as facts.
    const std::u16string when = invalid ? std::u16string() : SigningTimeOf(*validator, *field);
    const std::u16string where = invalid ? std::u16string() : field->GetSignatureData().GetLocation().Str();
    result.text += u"\n" + ValueLine(kSignedByCaption, view.signedBy) + u"\n" +
                   ValueLine(kDateCaption, when) + u"\n" + ValueLine(kReasonCaption, view.reason) + u"\n" +
                   ValueLine(kLocationCaption, where);
    return result;
}

SignedVersionFile WriteSignedVersion(const SignatureWidgetAnnotation& widget)
{
    SignedVersionFile result;
    SignatureValidator* validator = SignedValidatorOf(widget);
    if (!validator) {
        result.fault = SignatureFault::NotSigned;
        return result;
    }
    // The revision is 0 when the byte range fails its checks against the file.
    if (validator->GetRevision().first <= 0) {
        result.fault = SignatureFault::Unreadable;
        return result;
    }
    // An empty path is the only sign of a failed write. On success the file stays on disk after
    // this call, and removing it is up to whoever asked for it.
    result.path = App::SignatureStatusModel(validator).SaveSignedVersion();
    if (result.path.empty()) {
        result.fault = SignatureFault::CannotWrite;
        return result;
    }
    // A version to look at: a save of it goes elsewhere.
    std::error_code ignored;
    // A failure to set the permissions is ignored on purpose: the file is complete by now and can
    // be read all the same.
    fs::permissions(result.path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ignored);
    return result;
}

// The first two conditions can hold while all pages and fields are equal, for example after a
// revision was appended that changed none of them. The fault is not looked at, so callers test it
// first.
bool SignedVersionChanges::HasDifferences() const
{
    return fileChanged || unsavedEdits || signedPages != currentPages || !resizedPages.empty() ||
           !annotatedPages.empty() || !changedFields.empty();
}

SignedVersionChanges CompareWithSignedVersion(App::PDFDocument& document,
                                              const SignatureWidgetAnnotation& widget)
{
    SignedVersionChanges changes;
    Document* current = document.IsLoaded() ? document.GetEngineDocument() : nullptr;
    const SignedVersionFile file = WriteSignedVersion(widget);
    if (file.fault != SignatureFault::None || !current) {
        changes.fault = file.fault != SignatureFault::None ? file.fault : SignatureFault::NotSigned;
        return changes;
    }
    // Declared before the document that opens the file: locals are destroyed in reverse order, so
    // the document is gone before its file is removed. This also covers the early returns below.
    const RemovedFile removed{fs::path(file.path)};
    Document signedVersion;
    // Loading can fail in two ways, by returning false or by throwing; both become the same fault,
    // so that no exception reaches the menu.
    try {
        if (!signedVersion.Load(CUString::FromUtf8(file.path), {})) {
            changes.fault = SignatureFault::CannotOpen;
            return changes;
        }
    } catch (const CZelk_Exception&) {
        changes.fault = SignatureFault::CannotOpen;
        return changes;
    }

    // The validator needs no null test, as WriteSignedVersion has just succeeded with the one of
    // the same widget.
    changes.fileChanged = SignedValidatorOf(widget)->HasDataAfterSignedRange();
    changes.unsavedEdits = document.IsModified();
    changes.signedPages = signedVersion.GetPageCount();
    changes.currentPages = current->GetPageCount();
    try {
        // Pages are paired by index, not by identity. If a page was put in front of 5 signed ones,
        // 5 pairs are compared, each signed page with the one now at its number, so many may be
        // listed as changed. Pages beyond the shorter document show only in the page counts.
        for (int32_t index = 0; index < std::min(changes.signedPages, changes.currentPages); ++index) {
            Page* before = signedVersion.GetPage(index);
            Page* now = current->GetPage(index);
            if (!before || !now)
                continue;
            Rectangle boxBefore = before->GetPageBox();
            Rectangle boxNow = now->GetPageBox();
            boxBefore.Normalize();
            boxNow.Normalize();
            const auto rounded = [](const Rectangle& r) {
                return std::make_tuple(std::lround(r.x1), std::lround(r.y1), std::lround(r.x2),
                                       std::lround(r.y2));
            };
            // Boxes are compared in whole units, so a width written as 595.28 in one version and
            // 595 in the other is no change of size.
            if (rounded(boxBefore) != rounded(boxNow) || before->GetRotation() != now->GetRotation())
                changes.resizedPages.push_back(index + 1);
            if (AnnotationMarks(*before) != AnnotationMarks(*now))
                changes.annotatedPages.push_back(index + 1);
        }
    } catch (const CZelk_Exception&) {
        // A page of either that cannot be read is compared no further.
    }

    // The fields are compared even when the page loop ended early, and what that loop found until
    // then is kept.
    const auto valuesBefore = FieldValues(signedVersion);
    const auto valuesNow = FieldValues(*current);
    for (const auto& [name, value] : valuesBefore) {
        const auto found = valuesNow.find(name);
        if (found == valuesNow.end() || found->second != value)
            changes.changedFields.push_back(name);
    }
    // The first pass covers fields removed or changed, this one only those the signed version
    // lacks, so no name is listed twice. With A=1, B=2 before and A=1, B=3, C=4 now, the passes
    // add B, then C.
    for (const auto& [name, value] : valuesNow)
        if (!valuesBefore.contains(name))
            changes.changedFields.push_back(name);
    std::sort(changes.changedFields.begin(), changes.changedFields.end());
    return changes;
}

std::u16string DescribeChanges(const SignedVersionChanges& changes)
{
    if (changes.fault != SignatureFault::None)
        return App::LoadLocalizedString(FaultTextId(changes.fault));
    std::u16string text = App::LoadLocalizedString(changes.HasDifferences() ? kAlteredText : kNotAlteredText);
    // The break goes in front of each line, so the text never ends with an empty one.
    const auto line = [&text](const std::u16string& more) { text += u"\n" + more; };
    const auto number = [](int32_t page) { return CUString::FromUtf8(std::to_string(page)).Str(); };
    if (changes.signedPages != changes.currentPages)
        line(App::FormatPrintfText(App::LoadLocalizedString(kPageCountText), int64_t{changes.signedPages},
                                   int64_t{changes.currentPages}));
    if (!changes.resizedPages.empty())
        line(App::FormatPrintfText(App::LoadLocalizedString(kResizedPagesText),
                                   std::u16string_view(Listed(changes.resizedPages, number))));
    if (!changes.annotatedPages.empty())
        line(App::FormatPrintfText(App::LoadLocalizedString(kAnnotatedPagesText),
                                   std::u16string_view(Listed(changes.annotatedPages, number))));
    if (!changes.changedFields.empty())
        line(App::FormatPrintfText(
            App::LoadLocalizedString(kChangedFieldsText),
            std::u16string_view(
                Listed(changes.changedFields, [](const std::u16string& name) { return name; }))));
    if (changes.unsavedEdits)
        line(App::LoadLocalizedString(kUnsavedEditsText));
    // Leaves out fileChanged and unsavedEdits on purpose of meaning: this line speaks of pages,
    // annotations and fields alone and can stand under the "altered" heading.
    if (changes.signedPages == changes.currentPages && changes.resizedPages.empty() &&
        changes.annotatedPages.empty() && changes.changedFields.empty())
        line(App::LoadLocalizedString(kNoDifferenceText));
    return text;
}

bool DeleteSignatureField(App::PDFDocument& document, const ContextSignature& signature, UndoHistory* history)
{
    Document* engine = document.IsLoaded() ? document.GetEngineDocument() : nullptr;
    AcroForm* form = engine ? engine->GetAcroForm() : nullptr;
    // Past this test the widget and its field are known to be non-null, which the code below
    // relies on.
    if (!form || !signature.IsPresentIn(*engine))
        return false;
    const std::shared_ptr<FormField> field = signature.widget->GetField();
    // Every widget of the field goes with it, each on the page that holds it.
    std::vector<FieldPresenceAction::PlacedWidget> widgets;
    for (const std::shared_ptr<WidgetAnnotation>& widget : field->GetWidgets()) {
        // The page of the clicked widget is already known; for the field's other widgets the pages
        // are searched until one holds them. A widget found on no page is still passed on, with
        // index -1.
        int32_t pageIndex = widget == signature.widget ? signature.pageIndex : -1;
        for (int32_t index = 0; pageIndex < 0 && index < engine->GetPageCount(); ++index) {
            Page* page = engine->GetPage(index);
            if (!page)
                continue;
            const auto& onPage = page->GetAnnotationsManager().GetWidgetAnnotations();
            if (std::find(onPage.begin(), onPage.end(), widget) != onPage.end())
                pageIndex = index;
        }
        widgets.emplace_back(widget, pageIndex);
    }
    // A kid field leaves its parent, and a parent it leaves empty goes too, as a root field leaves
    // the form.
    auto action = std::make_unique<FieldPresenceAction>(*form, field, std::move(widgets),
                                                        FieldPresenceAction::PlaceOf(*form, field), false);
    // Do has to come before Push, because the pointer is empty once it is moved into the history.
    // The action is built earlier still, since PlaceOf looks up the field's place while it is in
    // the form. Without a history the action ends with this call and cannot be undone.
    action->Do(engine);
    if (history)
        history->Push(std::move(action));
    document.SetModifiedFlag(true);
    return true;
}

} // namespace Zelk::Gui
