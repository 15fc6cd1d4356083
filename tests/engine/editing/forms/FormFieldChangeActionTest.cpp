// A committed field value, undone and done again through the field.
#include <gtest/gtest.h>

#include "engine/editing/forms/FormFieldChangeAction.h"
#include "engine/interactive/forms/FormField.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;

namespace {

// A field that keeps the value it is given and the widget it came from.
class ValueField : public FormField
{
public:
    ValueField() : FormField(nullptr, nullptr) {}
    void SetValueFrom(const CUString& value, WidgetAnnotation* source) override
    {
        m_value = value;
        ++calls;
        fromWidget = fromWidget || source != nullptr;
    }
    CUString GetValue() const override { return m_value; }

    int calls = 0;
    bool fromWidget = false;

private:
    CUString m_value;
};

} // namespace

TEST(FormFieldChangeAction, SetsTheValueThroughTheField)
{
    auto field = std::make_shared<ValueField>();
    field->SetValueFrom(CUString(u"old"), nullptr);
    const auto locations = ZelkTest::ExpectUndoRoundTrips(
        nullptr,
        [&]() -> std::unique_ptr<RollableAction> {
            // As a widget commits: the old value read, the new one set, the action pushed.
            const CUString old = field->GetValue();
            field->SetValueFrom(CUString(u"new \u00e9"), nullptr);
            return std::make_unique<FormFieldChangeAction>(field, CUString(u"new \u00e9"), old, 3);
        },
        {{"value", [&] { return field->GetValue().ToUtf8(); }}});
    EXPECT_FALSE(field->fromWidget);
    EXPECT_GT(field->calls, 10);
    // The recorded page without a point.
    EXPECT_EQ(locations.afterUndo.page, 3);
    EXPECT_FALSE(locations.afterUndo.HasPoint());
    EXPECT_EQ(locations.afterRedo.page, 3);
    EXPECT_FALSE(locations.afterRedo.HasPoint());
}
