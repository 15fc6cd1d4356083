// zelktool fill IN OUT NAME=VALUE... [--fdf FILE] [--password PW]
//
// Opens IN as the program does (every page and its widgets loaded), imports the FDF file as the
// import-data action does (in the file's order; a name no field has, and a signature or push
// button it names: a warning on standard error, skipped), then each NAME=VALUE, split at the first
// "=": NAME a field's full name as shown (the partial names read as text strings, joined by "."),
// VALUE UTF-8. Each value is set as typed into the field (every widget shows it, its appearance
// rebuilt; a list box or combo box takes an option's export value or display text, and any other
// value with a warning; a list box that takes several selections takes every VALUE its NAME is
// given with, as the pairs of a form submission carry them), and the document is saved to OUT.
// Prints the full name of each field set, one per line, once OUT is written; values are never
// printed.
// Exit status: 0 filled; 1 "error: ..." on standard error, OUT as it was (IN refused, no field of
// a name, a field of a kind that cannot be filled yet, FILE no FDF file, the save failed); 2 wrong
// arguments (no pair and no --fdf, a pair without "=").
#include "tools/zelktool/FillCommand.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/forms/FdfDocument.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ButtonFormField.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/objects/base/Exceptions.h"
#include "tools/zelktool/CommandDocument.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char* const kFillUsage = "usage: zelktool fill IN OUT NAME=VALUE... [--fdf FILE] [--password PW]\n";

struct FillArguments
{
    std::string in;
    std::string out;
    std::string password;
    std::optional<std::string> fdf;
    // The pairs in command-line order.
    std::vector<std::pair<std::string, std::string>> values;
};

// Reads the command line; false after a message on standard error.
bool Parse(int argc, char** argv, FillArguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kFillUsage;
        return false;
    };
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password" || arg == "--fdf") {
            if (i + 1 >= argc)
                return fail(std::string(arg) + " needs a value");
            (arg == "--password" ? args.password : args.fdf.emplace()) = argv[++i];
        } else if (arg.substr(0, 2) == "--") {
            return fail("unknown option '" + std::string(arg) + "'");
        } else if (positional.size() < 2) {
            positional.emplace_back(arg);
        } else {
            const size_t equals = arg.find('=');
            if (equals == std::string_view::npos)
                return fail("'" + std::string(arg) + "' is no NAME=VALUE pair");
            args.values.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
        }
    }
    if (positional.size() != 2)
        return fail("fill needs IN and OUT");
    if (args.values.empty() && !args.fdf)
        return fail("fill needs NAME=VALUE pairs or --fdf FILE");
    args.in = positional[0];
    args.out = positional[1];
    return true;
}

// Sets the value of one kind of field, as typed, so that every widget shows it; the refusal, when
// the field cannot take the value, leaves the field as it was.
// Every kind but a list box taking several selections gets one value.
using Filler = std::optional<std::string> (*)(FormField& field, const std::vector<CUString>& values);

std::optional<std::string> FillText(FormField& field, const std::vector<CUString>& values)
{
    field.SetValueFrom(values.front(), nullptr);
    return std::nullopt;
}

// A list box or combo box takes an option's export value, or its display text (which sets that
// option's export value); any other value is set as given, with a warning: an editable combo box
// shows it, the others show nothing selected. Several values select several options.
std::optional<std::string> FillChoice(FormField& field, const std::vector<CUString>& values)
{
    auto* choice = dynamic_cast<ChoiceFormField*>(&field);
    if (!choice)
        return "field \"" + field.GetDisplayName().ToUtf8() + "\" cannot be filled (choice)";
    std::vector<CUString> exportValues;
    for (const CUString& value : values) {
        std::optional<CUString> exportValue;
        for (int32_t i = 0; i < choice->GetOptionCount() && !exportValue; ++i)
            if (choice->GetOption(i).first == value)
                exportValue = value;
        for (int32_t i = 0; i < choice->GetOptionCount() && !exportValue; ++i)
            if (choice->GetOption(i).second == value)
                exportValue = choice->GetOption(i).first;
        if (!exportValue)
            std::cerr << "warning: \"" << value.ToUtf8() << "\" is none of the options of \""
                      << field.GetDisplayName().ToUtf8() << "\"\n";
        exportValues.push_back(exportValue.value_or(value));
    }
    choice->SetValuesFrom(exportValues, nullptr);
    return std::nullopt;
}

// A check box or radio group takes one of its widgets' on-state names, or "Off"; a push button
// holds no value.
std::optional<std::string> FillButton(FormField& field, const std::vector<CUString>& values)
{
    auto* button = dynamic_cast<ButtonFormField*>(&field);
    if (!button)
        return "field \"" + field.GetDisplayName().ToUtf8() + "\" cannot be filled (button)";
    return button->SetValueByStateName(values.front());
}

// The filler of the field's kind; null, with the kind's name, for a kind that cannot be filled.
Filler FillerOf(const FormField& field, std::string& kindName)
{
    switch (field.GetKind()) {
    case FormField::kText:
        return FillText;
    case FormField::kChoice:
        return FillChoice;
    case FormField::kButton:
        return FillButton;
    case FormField::kSignature:
        kindName = "signature";
        return nullptr;
    default:
        kindName = "group";
        return nullptr;
    }
}

// Sets the field of the name; false after the error on standard error.
bool Fill(const std::shared_ptr<FormField>& field, const CUString& name, const std::vector<CUString>& values,
          std::vector<std::string>& filled)
{
    if (!field) {
        std::cerr << "error: no field named \"" << name.ToUtf8() << "\"\n";
        return false;
    }
    std::string kindName;
    const Filler fill = FillerOf(*field, kindName);
    if (!fill) {
        std::cerr << "error: field \"" << name.ToUtf8() << "\" cannot be filled (" << kindName << ")\n";
        return false;
    }
    if (const std::optional<std::string> refusal = fill(*field, values)) {
        std::cerr << "error: " << *refusal << "\n";
        return false;
    }
    filled.push_back(field->GetDisplayName().ToUtf8());
    return true;
}

} // namespace

int RunFill(int argc, char** argv)
{
    FillArguments args;
    if (!Parse(argc, argv, args))
        return kExitUsage;
    std::unique_ptr<FdfDocument> fdf;
    if (args.fdf) {
        fdf = FdfDocument::Open(CUString::FromUtf8(*args.fdf));
        if (!fdf) {
            std::cerr << "error: " << *args.fdf << " is not an FDF file\n";
            return kExitRefused;
        }
    }
    PasswordDocument document(args.password);
    if (!LoadDocument(document, args.in))
        return kExitRefused;
    // Every page is loaded, so that every widget joins its field before a value is set.
    for (int32_t index = 0; index < document.GetPageCount(); ++index)
        document.GetPage(index);
    AcroForm* form = document.GetAcroForm();

    std::vector<std::string> filled;
    if (fdf) {
        FdfImportReport report;
        if (form) {
            report = form->ImportFdf(*fdf);
        } else {
            for (const FdfField& field : fdf->GetFields())
                report.skipped.push_back(field.name);
        }
        for (const CUString& name : report.skipped) {
            if (form && form->FindShownField(name))
                std::cerr << "warning: field \"" << name.ToUtf8() << "\" holds no value to set\n";
            else
                std::cerr << "warning: no field named \"" << name.ToUtf8() << "\"\n";
        }
        for (const CUString& name : report.imported)
            filled.push_back(name.ToUtf8());
    }
    for (size_t i = 0; i < args.values.size(); ++i) {
        const CUString name = CUString::FromUtf8(args.values[i].first);
        const std::shared_ptr<FormField> field = form ? form->FindShownField(name) : nullptr;
        std::vector<CUString> values{CUString::FromUtf8(args.values[i].second)};
        const auto* choice = dynamic_cast<const ChoiceFormField*>(field.get());
        if (choice && choice->IsMultiSelect()) {
            // Set once, where the name comes first, with every value it is given.
            bool earlier = false;
            for (size_t j = 0; j < i; ++j)
                earlier = earlier || args.values[j].first == args.values[i].first;
            if (earlier)
                continue;
            for (size_t j = i + 1; j < args.values.size(); ++j)
                if (args.values[j].first == args.values[i].first)
                    values.push_back(CUString::FromUtf8(args.values[j].second));
        }
        if (!Fill(field, name, values, filled))
            return kExitRefused;
    }

    if (!SaveDocument(document, args.out))
        return kExitRefused;
    for (const std::string& name : filled)
        std::cout << name << "\n";
    return 0;
}

} // namespace ZelkTool
