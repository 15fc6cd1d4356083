// The value list dialog of a combo box on a virtual screen, used as a person would through the
// form properties' edit of the options: a name typed and added, a row selected and deleted with
// the Delete key, Close; the field holds the rows in the order they were added, and one undo of
// the record brings the old options back.
#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/panes/ValueListDlg.h"
#include "app/panes/core/FormPropertiesModel.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/panes/core/FormPropertiesFixture.h"
#include "tests/support/EventPump.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

Gui::ValueListDlg* ShownValueList()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Gui::ValueListDlg*>(window); dialog && dialog->IsShownOnScreen())
            return dialog;
    return nullptr;
}

void Click(wxWindow& window)
{
    wxUIActionSimulator person;
    const wxRect rect = window.GetScreenRect();
    person.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    Pump(3);
    person.MouseClick();
    Pump(3);
}

// The export values of the field's options, each followed by ";".
std::string Options(const ChoiceFormField& field)
{
    std::string text;
    for (int32_t i = 0; i < field.GetOptionCount(); ++i)
        text += field.GetOption(i).first.ToUtf8() + ";";
    return text;
}

} // namespace

TEST(ValueListWindow, RowsAddedAndDeletedBecomeTheOptionsInOrderAndOneUndoTakesThemBack)
{
    ScratchFolder folder("value-list-window");
    const std::filesystem::path source = folder.Path() / "form.pdf";
    std::ofstream(source, std::ios::binary) << FormPropertiesBytes();
    Document document;
    ASSERT_TRUE(document.Load(CUString::FromUtf8(source.string()), DocumentInfoDefaults{}));
    document.GetPage(0)->Load(document.GetAcroForm());
    const std::shared_ptr<FormField> found = document.GetAcroForm()->FindField("pick");
    ASSERT_NE(found, nullptr);
    auto& field = static_cast<ChoiceFormField&>(*found);
    ASSERT_EQ(Options(field), "a;b;");

    UndoHistory record;
    App::FormPropertiesModel::Context context;
    context.document = &document;
    context.record = &record;
    context.text = [](int32_t) { return std::u16string(); };
    App::FormPropertiesModel model(found->GetFirstWidget(), App::FormPropertiesModel::kComboBox, context);

    // The person's work runs inside the dialog's own loop.
    bool typed = false;
    bool added = false;
    bool deleted = false;
    bool shot = false;
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(PumpUntil([] { return ShownValueList() != nullptr; }, std::chrono::seconds(10)));
        Gui::ValueListDlg& dialog = *ShownValueList();
        wxUIActionSimulator person;
        Click(*dialog.GetNameEdit());
        person.Text("cee");
        typed = PumpUntil([&] { return dialog.GetNameEdit()->GetValue() == "cee"; }, std::chrono::seconds(5));
        Click(*dialog.FindWindow(Gui::ValueListDlg::kAddId));
        added = PumpUntil([&] { return dialog.GetList()->GetItemCount() == 3; }, std::chrono::seconds(5));
        // The first row selected, as a click on it does, then the Delete key.
        dialog.GetList()->SelectRow(0);
        dialog.GetList()->SetFocus();
        Pump(3);
        person.Char(WXK_DELETE);
        deleted = PumpUntil([&] { return dialog.GetList()->GetItemCount() == 2; }, std::chrono::seconds(5));
        shot = ShootScreen(dialog.GetScreenRect(), "value-list").IsOk();
        Click(*dialog.FindWindow(Gui::ValueListDlg::kCloseId));
    });
    model.EditOptions([&] {
        Gui::ValueListDlg dialog(nullptr, field, found->GetFirstWidget());
        dialog.ShowModal();
    });
    EXPECT_TRUE(typed);
    EXPECT_TRUE(added);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(shot);

    // "a" deleted, "b" kept with its shown text, "cee" added after it.
    EXPECT_EQ(Options(field), "b;cee;");
    EXPECT_EQ(field.GetOption(0).second.ToUtf8(), "Bee");
    EXPECT_EQ(field.GetOption(1).second.ToUtf8(), "cee");
    ASSERT_TRUE(record.CanUndo());
    record.Undo(&document);
    EXPECT_EQ(Options(field), "a;b;");
    record.Redo(&document);
    EXPECT_EQ(Options(field), "b;cee;");
}
