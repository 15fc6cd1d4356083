// The Values dialog's records and the button icon dialog's choices, without a window.
#include <gtest/gtest.h>

#include "app/panes/core/ButtonIconChoices.h"
#include "app/panes/core/ValueListModel.h"

using namespace Zelk::App;

namespace {

std::vector<std::u16string> Names(const ValueListModel& model, const std::vector<uint32_t>& ids)
{
    std::vector<std::u16string> names;
    for (uint32_t id : ids)
        for (const auto& record : model.GetRecords())
            if (record.id == id)
                names.push_back(record.name);
    return names;
}

TEST(ValueListModel, RecordsLoadAddAndWriteBackInTheOrderAdded)
{
    ValueListModel model;
    model.Load({{u"fr", u"French"}, {u"de", u""}, {u"en", u"English"}});
    ASSERT_EQ(model.GetRecords().size(), 3u);
    // An option without display text shows its name as its value.
    EXPECT_EQ(model.GetRecords()[1].value, u"de");
    EXPECT_FALSE(model.Add(u""));
    EXPECT_EQ(model.GetRecords().size(), 3u);
    ASSERT_TRUE(model.Add(u"it"));
    EXPECT_EQ(model.GetRecords().back().value, u"it");

    // A sort shows another order; what is written back keeps the order added.
    EXPECT_EQ(Names(model, model.SortedIds(0, true)),
              (std::vector<std::u16string>{u"de", u"en", u"fr", u"it"}));
    EXPECT_EQ(Names(model, model.SortedIds(1, false)),
              (std::vector<std::u16string>{u"it", u"de", u"fr", u"en"}));
    const std::vector<ValueListModel::Option> written = model.ToOptions();
    const std::vector<ValueListModel::Option> expected{
        {u"fr", u"French"}, {u"de", u"de"}, {u"en", u"English"}, {u"it", u"it"}};
    EXPECT_EQ(written, expected);
}

TEST(ValueListModel, DeleteRemovesTheSelectedRecordsAndEditsFollowTheirIds)
{
    ValueListModel model;
    model.Load({{u"a", u"A"}, {u"b", u"B"}, {u"c", u"C"}, {u"d", u"D"}});
    const uint32_t b = model.GetRecords()[1].id;
    const uint32_t c = model.GetRecords()[2].id;
    const uint32_t d = model.GetRecords()[3].id;
    // Two selected rows, one id no longer there: the rest stays in order.
    model.Remove({d, b, 999});
    EXPECT_EQ(model.ToOptions(), (std::vector<ValueListModel::Option>{{u"a", u"A"}, {u"c", u"C"}}));
    EXPECT_TRUE(model.SetValue(c, u"Sea"));
    EXPECT_TRUE(model.SetName(c, u"s"));
    EXPECT_FALSE(model.SetName(b, u"gone"));
    EXPECT_EQ(model.ToOptions().back(), (ValueListModel::Option{u"s", u"Sea"}));
    // A new record never takes a removed one's id.
    ASSERT_TRUE(model.Add(u"e"));
    EXPECT_NE(model.GetRecords().back().id, b);
    EXPECT_NE(model.GetRecords().back().id, d);
    model.RemoveAll();
    EXPECT_TRUE(model.ToOptions().empty());
}

TEST(ButtonIconChoices, TheWidgetsValuesChooseTheEntriesAndTheEntriesTheValues)
{
    // TP: the four sides by their entries, anything else "Back".
    const std::vector<std::pair<int32_t, int>> layouts{{0, 0}, {1, 0}, {2, 3}, {3, 4},
                                                       {4, 1}, {5, 2}, {6, 0}, {9, 0}};
    for (const auto& [position, index] : layouts)
        EXPECT_EQ(ButtonIconChoices::LayoutIndex(position), index) << position;
    EXPECT_EQ(ButtonIconChoices::Layouts()[0].text, 7724u);
    EXPECT_EQ(ButtonIconChoices::Layouts()[0].value, 6);

    const std::vector<std::pair<int32_t, int>> whens{{'A', 0}, {'N', 1},  {'B', 2},
                                                     {'S', 3}, {'X', -1}, {0, -1}};
    for (const auto& [value, index] : whens)
        EXPECT_EQ(ButtonIconChoices::ChoiceIndex(ButtonIconChoices::ScaleWhens(), value), index) << value;
    EXPECT_EQ(ButtonIconChoices::ChoiceIndex(ButtonIconChoices::ScaleTypes(), 'P'), 0);
    EXPECT_EQ(ButtonIconChoices::ChoiceIndex(ButtonIconChoices::ScaleTypes(), 'A'), 1);
    EXPECT_EQ(ButtonIconChoices::ChoiceIndex(ButtonIconChoices::ScaleTypes(), 'N'), -1);

    // No choice and an unchanged value write nothing; a change writes the entry's value.
    EXPECT_EQ(ButtonIconChoices::ValueToWrite(ButtonIconChoices::ScaleWhens(), -1, 'A'), std::nullopt);
    EXPECT_EQ(ButtonIconChoices::ValueToWrite(ButtonIconChoices::ScaleWhens(), 0, 'A'), std::nullopt);
    EXPECT_EQ(ButtonIconChoices::ValueToWrite(ButtonIconChoices::ScaleWhens(), 3, 'A'), 'S');
    EXPECT_EQ(ButtonIconChoices::ValueToWrite(ButtonIconChoices::Layouts(), 0, 1), 6);
    EXPECT_EQ(ButtonIconChoices::ValueToWrite(ButtonIconChoices::ScaleTypes(), 2, 'P'), std::nullopt);
}

} // namespace
