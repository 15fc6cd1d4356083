/*
 * Decides whether content tied to optional content groups is drawn. The constructor reduces the
 * default configuration to a set of hidden object numbers, and the queries only read that set.
 * IsHidden asks IsShown, which looks up a group directly and judges a membership dictionary by its
 * visibility expression or, failing that, by its policy. Whatever cannot be read travels up as an
 * empty optional and ends as not hidden.
 */
#include "engine/content/resources/OptionalContent.h"

#include <memory>
#include <vector>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// Deeper nesting than this is taken for a cycle: visibility expressions of real documents are a
// level or two deep.
constexpr int32_t kDeepestNesting = 32;

// The object a value stands for: a reference is loaded (and held in holder); null when the file
// has no such object or it cannot be read.
const PDFObject* Resolved(const PDFObject* value, CPDF_File& file, std::shared_ptr<PDFObject>& holder)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        try {
            holder = file.LoadObjByRef(*reference);
        } catch (...) {
            // Any failure to load becomes null, so a damaged object counts as unreadable and does
            // not stop the caller.
            return nullptr;
        }
        return holder.get();
    }
    return value;
}

bool IsName(const PDFObject* value, const char* name)
{
    const auto* asName = ObjectCast<PDFObjectName>(value);
    return asName && asName->GetName().EqualsText(name);
}

// The object numbers of the references in an array (a single reference counts as an array of one).
std::vector<uint32_t> ReferencedNumbers(const PDFObject* value, CPDF_File& file)
{
    std::vector<uint32_t> numbers;
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        std::shared_ptr<PDFObject> holder;
        // Only loading tells whether the reference names an array or a group. If 12 0 R is a
        // group, or cannot be loaded, the result is 12 itself; if it is an array, the result is
        // the numbers inside it.
        if (!ObjectCast<PDFObjectArray>(Resolved(value, file, holder))) {
            numbers.push_back(reference->GetObjectNumber());
            return numbers;
        }
        for (const auto& element : *ObjectCast<PDFObjectArray>(holder.get()))
            if (const auto* inner = ObjectCast<PDFObjectReference>(element.get()))
                numbers.push_back(inner->GetObjectNumber());
        return numbers;
    }
    // Elements that are not references are passed over, as they have no object number to compare.
    if (const auto* array = ObjectCast<PDFObjectArray>(value))
        for (const auto& element : *array)
            if (const auto* inner = ObjectCast<PDFObjectReference>(element.get()))
                numbers.push_back(inner->GetObjectNumber());
    return numbers;
}

} // namespace

OptionalContent::OptionalContent(const PDFObject* properties, CPDF_File& file)
{
    std::shared_ptr<PDFObject> heldProperties;
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(Resolved(properties, file, heldProperties));
    if (!dictionary)
        return;
    std::shared_ptr<PDFObject> heldConfiguration;
    const auto* configuration =
        ObjectCast<PDFObjectDictionary>(Resolved(dictionary->Get("D"), file, heldConfiguration));
    if (!configuration)
        return;
    // BaseState OFF turns every group off but those ON names; ON and Unchanged leave them on.
    if (IsName(configuration->Get("BaseState"), "OFF")) {
        // Hiding comes first and the ON names are taken out after it: OCGs 5, 6, 7 with ON 6
        // leaves 5 and 7 hidden. The OFF array is not read in this case.
        for (const uint32_t number : ReferencedNumbers(dictionary->Get("OCGs"), file))
            m_hidden.insert(number);
        for (const uint32_t number : ReferencedNumbers(configuration->Get("ON"), file))
            m_hidden.erase(number);
        return;
    }
    for (const uint32_t number : ReferencedNumbers(configuration->Get("OFF"), file))
        m_hidden.insert(number);
}

bool OptionalContent::IsHidden(const PDFObject* value, CPDF_File& file) const
{
    if (!value)
        return false;
    // No answer counts as visible; only a definite "not shown" hides the content.
    const std::optional<bool> shown = IsShown(value, file, 0);
    return shown.has_value() && !*shown;
}

std::optional<bool> OptionalContent::IsShown(const PDFObject* value, CPDF_File& file, int32_t depth) const
{
    if (depth > kDeepestNesting)
        return std::nullopt;
    std::shared_ptr<PDFObject> holder;
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(Resolved(value, file, holder));
    if (!dictionary)
        return std::nullopt;
    // Any dictionary not typed OCMD is taken for a group. One written directly has no object
    // number, so the configuration cannot name it and it is shown.
    if (!IsName(dictionary->Get("Type"), "OCMD")) {
        // A group: by its object number.
        const auto* reference = ObjectCast<PDFObjectReference>(value);
        return !reference || m_hidden.count(reference->GetObjectNumber()) == 0;
    }
    // A membership dictionary: its visibility expression first, else its groups under its policy.
    if (const PDFObject* expression = dictionary->Get("VE"))
        if (const std::optional<bool> shown = IsExpressionShown(expression, file, depth + 1))
            return shown;
    std::vector<bool> states;
    for (const uint32_t number : ReferencedNumbers(dictionary->Get("OCGs"), file))
        states.push_back(m_hidden.count(number) == 0);
    if (states.empty())
        return true;
    const PDFObject* policy = dictionary->Get("P");
    // The four policies come down to this one question. With one group on and one off, AllOn and
    // AllOff give false, while AnyOff and the default give true.
    const auto anyIs = [&](bool state) {
        for (const bool each : states)
            if (each == state)
                return true;
        return false;
    };
    if (IsName(policy, "AllOn"))
        return !anyIs(false);
    if (IsName(policy, "AnyOff"))
        return anyIs(false);
    if (IsName(policy, "AllOff"))
        return !anyIs(true);
    // AnyOn, which is also the PDF default, so a missing or unknown policy ends here too.
    return anyIs(true);
}

// Evaluates an array of an operator followed by its operands, each a group or a nested array. With
// group 5 shown and group 6 hidden, [And 5 [Not 6]] gives true: Not turns the hidden 6 into true,
// and And finds no false operand.
std::optional<bool> OptionalContent::IsExpressionShown(const PDFObject* value, CPDF_File& file,
                                                       int32_t depth) const
{
    if (depth > kDeepestNesting)
        return std::nullopt;
    std::shared_ptr<PDFObject> holder;
    const PDFObject* resolved = Resolved(value, file, holder);
    const auto* array = ObjectCast<PDFObjectArray>(resolved);
    // A reference that does not lead to an array is looked up by number alone, whatever its object
    // holds.
    if (!array) {
        // An operand that is a group.
        if (const auto* reference = ObjectCast<PDFObjectReference>(value))
            return m_hidden.count(reference->GetObjectNumber()) == 0;
        return std::nullopt;
    }
    // At least one operand is required, which keeps operands.front() valid below.
    if (array->Count() < 2)
        return std::nullopt;
    const PDFObject* op = array->At(0);
    std::vector<bool> operands;
    for (int32_t i = 1; i < array->Count(); ++i) {
        const std::optional<bool> shown = IsExpressionShown(array->At(i), file, depth + 1);
        // One unreadable operand voids the whole expression, even where the others would settle an
        // And or Or, and IsShown then turns to the policy.
        if (!shown)
            return std::nullopt;
        operands.push_back(*shown);
    }
    if (IsName(op, "Not"))
        return !operands.front();
    if (IsName(op, "And")) {
        for (const bool each : operands)
            if (!each)
                return false;
        return true;
    }
    if (IsName(op, "Or")) {
        for (const bool each : operands)
            if (each)
                return true;
        return false;
    }
    // An unknown operator gives no answer, so it is neither shown nor hidden by this expression.
    return std::nullopt;
}

} // namespace Zelk
